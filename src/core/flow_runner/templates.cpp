#include "core/flow_runner/templates.hpp"

#include <algorithm>

#include "core/flow_runner/run_log.hpp"
#include "host/utils.hpp"
#include "support/errors.hpp"
#include "support/unicode.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr std::size_t kBraces = 2;

// The stretch [start, stop) of a text: a placeholder's key, or a part of one.
struct Key {
  const Text* source;
  std::size_t start;
  std::size_t stop;

  Text text() const { return source->slice(start, stop); }

  Key trimmed() const {
    const CodePoints points = source->code_points();
    Key key = *this;
    while (key.start < key.stop && unicode::is_space(points[key.start])) ++key.start;
    while (key.start < key.stop && unicode::is_space(points[key.stop - 1])) --key.stop;
    return key;
  }

  // The parts before and after the first dot.
  std::optional<std::pair<Key, Key>> split() const {
    const std::size_t dot = source->code_points().visit([&](auto units) -> std::size_t {
      return std::find(units.begin() + start, units.begin() + stop, '.') - units.begin();
    });
    if (dot == stop) return std::nullopt;
    return {{{source, start, dot}, {source, dot + 1, stop}}};
  }

  bool operator==(std::string_view word) const {
    return stop - start == word.size() && source->code_points().visit([&](auto units) {
      return std::equal(word.begin(), word.end(), units.begin() + start,
                        [](char32_t a, char32_t b) { return a == b; });
    });
  }

  // Python's int(), without the detour through a new string for a few plain digits.
  Value to_int() const {
    const CodePoints points = source->code_points();
    std::int64_t number = 0;
    std::size_t at = start;
    for (; at < stop && at < start + 9 && unicode::is_ascii_digit(points[at]); ++at) {
      number = number * 10 + (points[at] - '0');
    }
    return at == stop && at > start ? Value(number) : builtin("int")(text());
  }
};

// What stands between the braces of the first placeholder at or after `from`.
std::optional<Key> next_placeholder(const Text& text, std::size_t from) {
  return text.code_points().visit([&](auto units) -> std::optional<Key> {
    const auto doubled = [&](std::size_t at, char32_t brace) {
      return units[at] == brace && units[at + 1] == brace;
    };
    for (std::size_t at = from; at + 1 < units.size(); ++at) {
      if (!doubled(at, '{')) continue;
      const std::size_t start = at + kBraces;
      for (at = start; at + 1 < units.size() && units[at] != '\n'; ++at) {
        if (doubled(at, '}')) return Key{&text, start, at};
      }
    }
    return std::nullopt;
  });
}

class Renderer {
 public:
  explicit Renderer(const Value& context) : context_(context) {}

  Text render(const Text& text) {
    std::optional<Key> key = next_placeholder(text, 0);
    if (!key) return text;
    output_.clear();
    std::size_t copied = 0;
    do {
      output_.append(text, copied, key->start - kBraces);
      insert(key->trimmed());
      copied = key->stop + kBraces;
      key = next_placeholder(text, copied);
    } while (key);
    output_.append(text, copied, text.size());
    return output_.build();
  }

  Map render_map(const Value& params) {
    const RecursionGuard depth;
    const Map rendered;
    for (const auto& [name, value] : params.items()) {
      if (value.is<Map>()) {
        rendered.set(name, render_map(value));
      } else if (value.is<List>()) {
        rendered.set(name, render_list(value));
      } else {
        rendered.set(name, render_item(value));
      }
    }
    return rendered;
  }

 private:
  Value render_item(const Value& item) { return item.is<Text>() ? render(item.as<Text>()) : item; }

  List render_list(const Value& items) {
    const List rendered;
    for (const Value& item : List::from(items)) rendered.append(render_item(item));
    return rendered;
  }

  void insert(const Key& key) {
    try {
      if (const Value value = resolve(key); !value.is_none()) output_ += value.str();
    } catch (const Exception& error) {
      const Value forgiven = tuple_of(builtin("KeyError"), builtin("ValueError"),
                                      builtin("IndexError"), builtin("TypeError"));
      if (!error.matches(forgiven)) throw;
      RunLog(context_).debug("Template rendering failed '%s': %s", key.text(), error);
    }
  }

  // None stands for nothing to insert.
  Value resolve(const Key& key) {
    if (const auto parts = key.split()) {
      const auto& [family, name] = *parts;
      if (family == "steps") return step_field(name);
      if (family == "variables") return section(variables_, "variables").get(name.text());
      if (family == "secrets") return secret(name.text());
    }
    if (key == "now") return host::timestamp();
    const Text name = key.text();
    return context_.contains(name) ? context_[name].str() : None;
  }

  Value step_field(const Key& path) {
    const auto parts = path.split();
    if (!parts) return None;
    const auto& [number, field] = *parts;
    const Value position = number.to_int();
    return section(results_, "steps_results").get(position, absent_).get(field.text());
  }

  Value secret(const Text& name) {
    Value value = section(secrets_, "secrets").get(name);
    if (!value) {
      RunLog(context_).warning("Template references secret {{secrets.%s}} but not found (agent=%s)",
                               name, context_.get("agentid", ""));
    }
    return value;
  }

  const Value& section(Value& cached, const char* name) const {
    if (cached.is_none()) cached = context_.get(name, absent_);
    return cached;
  }

  const Value& context_;
  const Map absent_;
  Value results_;
  Value variables_;
  Value secrets_;
  TextBuilder output_;
};

}  // namespace

Value render_template(const Engine&, const Value& text, const Value& context) {
  return text ? Renderer(context).render(text.as<Text>()) : text;
}

Map render_params(const Engine&, const Value& params, const Value& context) {
  return Renderer(context).render_map(params);
}

}  // namespace orvalle::flow_runner
