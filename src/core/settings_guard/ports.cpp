#include "core/settings_guard/ports.hpp"

#include <cmath>

#include "core/settings_guard/place.hpp"
#include "core/settings_guard/validation.hpp"
#include "core/settings_guard/word_breaks.hpp"
#include "support/module.hpp"
#include "support/recursion.hpp"
#include "support/unicode.hpp"

namespace orvalle::settings_guard {
namespace {

struct Field {
  const char* section;
  const char* key;
};

constexpr Field kKnownFields[] = {
    {"web", "port"}, {"web", "ssl_port"}, {"api_server", "port"}, {"server", "port"}};

// A capital begins a word after a small letter (http|Port), and after a run of capitals when a
// small letter follows it (HTTP|Port).
bool begins_camel_word(const CodePoints& characters, std::size_t at) {
  if (at == 0 || !unicode::is_upper(characters[at])) return false;
  const char32_t before = characters[at - 1];
  if (unicode::is_lower(before)) return true;
  return unicode::is_upper(before) && at + 1 < characters.size() &&
         unicode::is_lower(characters[at + 1]);
}

// Of two letters, the second begins a word where the script changes as Unicode's word boundaries
// have it, or where a camel-case word begins.
bool begins_word(const CodePoints& characters, std::size_t at) {
  if (at == 0 || !unicode::is_alpha(characters[at - 1])) return false;
  return !letters_join(characters[at - 1], characters[at]) || begins_camel_word(characters, at);
}

// Words end at whatever is not a letter, and where one of two letters begins a word.
bool is_port_key(const Text& key) {
  const CodePoints characters = key.code_points();
  std::u32string word;
  const auto is_port = [&] { return word == U"port" || word == U"ports"; };
  for (std::size_t at = 0; at < characters.size(); ++at) {
    const char32_t c = characters[at];
    const bool is_letter = unicode::is_alpha(c);
    if (!is_letter || begins_word(characters, at)) {
      if (is_port()) return true;
      word.clear();
    }
    if (is_letter) word += unicode::ascii_lower(c);
  }
  return is_port();
}

// Unlike str(), this does not refuse an integer of thousands of digits. One of 64 bits, as nearly
// every port is, is written without the decimal module.
Text in_decimal(const Value& integer) {
  const auto number = integer.as<std::int64_t>();  // which saturates
  if (number > INT64_MIN && number < INT64_MAX) return format("{}", number);
  return library("decimal").call("Decimal", integer).str();
}

void check_port(const Text& path, const Value& port, const List& errors) {
  if (!is_integer(port)) return errors.append(path + " Must be an integer");
  const Value least = this_module().attr("MIN_PORT");
  const Value most = this_module().attr("MAX_PORT");
  if (port >= least && port <= most) return;
  errors.append(
      format("{} Value {} Exceeds valid port range ({}-{})", path, in_decimal(port), least, most));
}

// NaN and the infinities stay what they are.
Value truncated(const Value& number) {
  return number.is_float() && std::isfinite(number.to_float()) ? builtin("int")(number) : number;
}

// A level of the walk is a map; a list's maps are levels below the map that holds it.
struct PortScan {
  List known_paths;
  List errors;

  Recursion<> visit(const Value& value, const Place& place) const {
    if (!value.is<Map>()) return {};
    return visit_map(value, place);
  }

  Recursion<> visit_map(Value map, Place place) const {
    for (const auto& [key, value] : map.items()) {
      const Place member = place.member(key);
      if (value.is_float() || is_integer(value)) {
        if (key.is<Text>() && is_port_key(key.as<Text>())) check(member.path(), value);
      } else if (value.is<List>()) {
        std::size_t index = 0;
        for (const Value& element : value) {
          co_await visit(element, member.element(index++));
        }
      } else {
        co_await visit(value, member);
      }
    }
  }

  void check(const Text& path, const Value& number) const {
    if (!known_paths.contains(path)) check_port(path, truncated(number), errors);
  }
};

}  // namespace

void check_ports(const Value& self, const Value& config, const List& errors) {
  const List known_fields;
  for (const auto& [section, key] : kKnownFields) {
    known_fields.append(tuple_of(section, key));
    const Value settings = config.get(section);
    const Value port = settings.is<Map>() ? settings.get(key) : None;
    if (!port.is_none()) check_port(format("{}.{}", section, key), port, errors);
  }
  self.call("_scan_ports_recursive", config, Place::kTop, known_fields, errors);
}

void scan_ports(const Value& /*self*/, const Value& value, const Text& path,
                const Value& known_fields, const List& errors) {
  const PortScan scan{.errors = errors};
  for (const Value& field : known_fields) scan.known_paths.append(join(".", field));
  scan.visit(value, Place(path)).run();
}

}  // namespace orvalle::settings_guard
