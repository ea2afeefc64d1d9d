#include "core/flow_runner/printed_size.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "support/containers.hpp"
#include "support/errors.hpp"
#include "support/scope.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

namespace orvalle::flow_runner {
namespace {

// Comparisons rather than divisions: a list of numbers may be long.
double decimal_digits(std::uint64_t number) {
  double count = 1;
  for (std::uint64_t power = 10; number >= power && count < 20; power *= 10) ++count;
  return count;
}

// A cycle prints as "[...]", "(...)" or "{...}".
constexpr double kCycle = 5;

// How a character outside a quoted text's own set is escaped: \xhh, \uhhhh or \Uhhhhhhhh.
double escape_width(char32_t c) { return c <= 0xFF ? 4 : c <= 0xFFFF ? 6 : 10; }

double quoted_width(char32_t c, Form form) {
  if (c == '\\' || c == '\t' || c == '\n' || c == '\r') return 2;
  if (c < 0x80) return c < 0x20 || c == 0x7F ? 4 : 1;
  if (form == Form::ascii) return escape_width(c);
  return unicode::is_printable(c) ? 1 : escape_width(c);
}

// repr() and ascii() of a text. Single quotes are used, and escaped, unless only they appear.
double quoted_size(const Text& text, Form form) {
  return text.code_points().visit([form](auto units) {
    double size = 2;
    std::size_t singles = 0;
    bool doubles = false;
    for (const char32_t c : units) {
      singles += c == '\'';
      doubles = doubles || c == '"';
      size += quoted_width(c, form);
    }
    return doubles ? size + static_cast<double>(singles) : size;
  });
}

// repr() of bytes: b'...', with the same choice of quotes.
double quoted_size(const Bytes& bytes) {
  const std::string_view data = bytes.view();
  const bool doubles = data.find('"') != std::string_view::npos;
  const char quote = data.find('\'') != std::string_view::npos && !doubles ? '"' : '\'';
  double size = 3;
  for (const char byte : data) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == quote || c == '\\' || c == '\t' || c == '\n' || c == '\r') {
      size += 2;
    } else {
      size += c < 0x20 || c >= 0x7F ? 4 : 1;
    }
  }
  return size;
}

// The digits of an integer, and whether it is negative: read once, since a list may hold many.
std::pair<double, bool> digits_and_sign(const Value& integer, int bits_per_digit) {
  const auto number = integer.as<std::int64_t>();
  constexpr auto kLow = std::numeric_limits<std::int64_t>::min();
  constexpr auto kHigh = std::numeric_limits<std::int64_t>::max();
  if (number != kLow && number != kHigh) {
    const auto magnitude = static_cast<std::uint64_t>(number < 0 ? -number : number);
    if (!bits_per_digit) return {decimal_digits(magnitude), number < 0};
    const int bits = std::max(1, static_cast<int>(std::bit_width(magnitude)));
    return {(bits + bits_per_digit - 1) / bits_per_digit, number < 0};
  }
  const auto bits = integer.call("bit_length").as<double>();
  if (bits_per_digit) return {std::ceil(bits / bits_per_digit), number < 0};
  return {std::floor(bits * std::log10(2.0)) + 1, number < 0};  // at most one too many
}

}  // namespace

double digit_count(const Value& integer, int bits_per_digit) {
  return digits_and_sign(integer, bits_per_digit).first;
}

PrintedSize::PrintedSize()
    : int_(builtin("int")),
      list_(builtin("list")),
      tuple_(builtin("tuple")),
      dict_(builtin("dict")),
      set_(builtin("set")),
      frozenset_(builtin("frozenset")) {}

double PrintedSize::of(const Value& value, Form form, double limit) const {
  if (value.is<Text>()) {
    return form == Form::str ? value.size() : quoted_size(value.as<Text>(), form);
  }
  if (value.is<Bytes>()) return quoted_size(value.as<Bytes>());
  if (value.is_none()) return 4;
  if (value.is_bool()) return value.as<bool>() ? 4 : 5;
  const Value type = value.type();
  if (type.same_as(int_)) {
    const auto [digits, negative] = digits_and_sign(value, 0);
    return digits + negative;
  }
  if (type.same_as(list_) || type.same_as(tuple_) || type.same_as(dict_) || type.same_as(set_) ||
      type.same_as(frozenset_)) {
    return of_container(value, type, form, limit);
  }
  const Text printed = form == Form::str    ? value.str()
                       : form == Form::repr ? value.repr()
                                            : builtin("ascii")(value).as<Text>();
  return printed.size();
}

double PrintedSize::of_container(const Value& value, const Value& type, Form form,
                                 double limit) const {
  if (std::ranges::any_of(open_, [&](const Value& open) { return open.same_as(value); })) {
    return kCycle;
  }
  const RecursionGuard depth;
  open_.push_back(value);
  const Finally close([&] { open_.pop_back(); });

  const std::size_t count = value.size();
  const double items = of_items(value, type.same_as(dict_), form, limit);
  const double separators = count > 1 ? 2.0 * static_cast<double>(count - 1) : 0;
  if (type.same_as(set_)) return count ? 2 + items + separators : 5;          // {1, 2}, set()
  if (type.same_as(frozenset_)) return count ? 13 + items + separators : 11;  // frozenset({1})
  if (type.same_as(tuple_) && count == 1) return 3 + items;                   // (1,)
  return 2 + items + separators;
}

// The items as a container prints them, with ": " between a key and its value.
double PrintedSize::of_items(const Value& container, bool is_map, Form form, double limit) const {
  const Form inner = form == Form::ascii ? Form::ascii : Form::repr;
  double size = 0;
  if (is_map) {
    for (const auto& [key, value] : container.items()) {
      size += of(key, inner, limit - size) + 2;
      size += of(value, inner, limit - size);
      if (size > limit) break;
    }
    return size;
  }
  for (const Value& item : container) {
    size += of(item, inner, limit - size);
    if (size > limit) break;
  }
  return size;
}

}  // namespace orvalle::flow_runner
