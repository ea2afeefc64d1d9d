#include "core/flow_runner/formatted_size.hpp"

#include <cmath>
#include <optional>
#include <string_view>

#include "support/containers.hpp"
#include "support/errors.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

namespace orvalle::flow_runner {
namespace {

// The values that a pattern's fields take: the items of a tuple one by one, any other operand once,
// and for "%(key)" the key's value in a dict.
class Arguments {
 public:
  // A tuple's items as tuple holds them, whatever a subclass's iteration says.
  explicit Arguments(const Value& operand)
      : operand_(operand),
        is_tuple_(operand.is_tuple()),
        items_(is_tuple_ ? builtin("tuple").attr("__iter__")(operand) : tuple_of(operand)) {}

  std::optional<Value> next() {
    if (items_ == std::default_sentinel) return std::nullopt;
    const Value item = *items_;
    ++items_;
    return item;
  }

  // Looked up as Python will look it up, since a mapping may answer through code of its own. None
  // where Python will refuse.
  std::optional<Value> named(const Value& key) const {
    if (is_tuple_ || operand_.is<Text>()) return std::nullopt;
    try {
      return operand_[key];
    } catch (const Exception&) {
      return std::nullopt;
    }
  }

 private:
  Value operand_;
  bool is_tuple_;
  Value::Iterator items_;
};

// The digits before the point of a number as "%d" or "%f" writes it.
std::optional<double> whole_digits(const Value& number) {
  if (number.is_int()) return digit_count(number);
  if (!number.is_float()) return std::nullopt;
  const double magnitude = std::fabs(number.as<double>());
  if (!std::isfinite(magnitude)) return 3;
  return magnitude < 10 ? 1 : std::floor(std::log10(magnitude)) + 1;
}

struct Field {
  char32_t conversion;
  bool is_alternate;  // "#"
  std::optional<double> precision;
};

// What "%s" takes from a value in a bytes pattern: its bytes, or what its __bytes__ gives.
double bytes_size(const Value& value) {
  if (value.is<Bytes>() || value.is<ByteArray>() || !value.type().has_attr("__bytes__")) {
    return static_cast<double>(buffer_size(value).value_or(0));  // none: Python refuses it
  }
  return static_cast<double>(builtin("bytes")(value).as<Bytes>().view().size());
}

// A float's exact decimal value has at most 767 significant digits, so "%g" without "#", which
// drops the zeros after them, writes no more than that whatever its precision.
constexpr double kMostSignificantDigits = 800;

// Without the width. A precision cuts a text short, but the value is printed whole first unless it
// is a text already; it sets the least digits of an integer and the decimals of a float.
double field_size(const Field& field, const Value& value, bool of_bytes, const PrintedSize& sizes,
                  double limit) {
  const auto printed = [&](Form form) { return sizes.of(value, form, limit); };
  const auto cut = [&](double size) { return std::min(size, field.precision.value_or(size)); };
  switch (field.conversion) {
    case 's':
    case 'b':
      if (of_bytes) return cut(bytes_size(value));
      return value.type().same_as(builtin("str")) ? cut(printed(Form::str)) : printed(Form::str);
    case 'r':
      return printed(of_bytes ? Form::ascii : Form::repr);
    case 'a':
      return printed(Form::ascii);
    case 'c':
      return 1;
    case 'd':
    case 'i':
    case 'u':  // a sign
      return std::max(whole_digits(value).value_or(printed(Form::str)),
                      field.precision.value_or(0)) +
             1;
    case 'x':
    case 'X':
    case 'o': {  // a sign and "0x" or "0o"
      if (!value.is_int()) return printed(Form::str);
      const double digits = digit_count(value, field.conversion == 'o' ? 3 : 4);
      return std::max(digits, field.precision.value_or(0)) + 3;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G': {  // a sign, the point, "e+308", and six decimals unless a precision is given
      double decimals = field.precision.value_or(6);
      const bool is_general = field.conversion == 'g' || field.conversion == 'G';
      if (is_general && !field.is_alternate) decimals = std::min(decimals, kMostSignificantDigits);
      return whole_digits(value).value_or(printed(Form::str)) + 8 + decimals;
    }
    default:
      return 0;
  }
}

template <class Unit>
double fields_size(std::span<const Unit> units, const Value& pattern, const Value& operand,
                   const PrintedSize& sizes, double limit) {
  const bool of_bytes = pattern.is<Bytes>();
  Arguments arguments(operand);
  std::size_t at = 0;
  const auto peek = [&] { return at < units.size() ? static_cast<char32_t>(units[at]) : U'\0'; };
  const auto is_one_of = [&](std::u32string_view set) { return set.find(peek()) != set.npos; };
  // A number written out, or "*" for the next value: a width's sign sets the side that it pads,
  // and a negative precision is none.
  const auto number = [&](bool is_width) -> std::optional<double> {
    if (peek() == '*') {
      ++at;
      const std::optional<Value> value = arguments.next();
      if (!value || !value->is_int()) return std::nullopt;
      const auto given = static_cast<double>(value->as<std::int64_t>());
      return is_width ? std::fabs(given) : std::max(given, 0.0);
    }
    double written = 0;
    for (; unicode::is_ascii_digit(peek()); ++at) written = written * 10 + (peek() - '0');
    return written;
  };

  double size = static_cast<double>(units.size());
  while (at < units.size() && size <= limit) {
    if (units[at++] != '%') continue;
    std::optional<Value> named;
    if (peek() == '(') {
      const std::size_t start = ++at;
      for (int depth = 1; depth > 0; ++at) {
        if (at == units.size()) return size;
        depth += (units[at] == '(') - (units[at] == ')');
      }
      const Value key = pattern.slice(start, at - 1);
      named = arguments.named(key);
      if (!named) return size;
    }
    Field field{.conversion = 0, .is_alternate = false, .precision = std::nullopt};
    for (; is_one_of(U"-+ #0"); ++at) field.is_alternate = field.is_alternate || peek() == '#';
    const std::optional<double> width = number(true);
    if (!width) return size;
    if (peek() == '.') {
      ++at;
      field.precision = number(false);
      if (!field.precision) return size;
    }
    if (is_one_of(U"hlL")) ++at;
    if (at == units.size()) return size;
    field.conversion = units[at++];
    if (field.conversion == '%') continue;  // counted with the pattern

    const std::optional<Value> value = named ? named : arguments.next();
    if (!value) return size;
    size += std::max(*width, field_size(field, *value, of_bytes, sizes, limit - size));
  }
  return size;
}

}  // namespace

double formatted_size(const Value& pattern, const Value& operand, const PrintedSize& sizes,
                      double limit) {
  if (pattern.is<Text>()) {
    const Text text = pattern.as<Text>();
    return text.code_points().visit(
        [&](auto units) { return fields_size(units, text, operand, sizes, limit); });
  }
  // Its own bytes, since a subclass may read otherwise; a key in it is looked up as bytes.
  const Bytes bytes = pattern.type().same_as(builtin("bytes")) ? pattern.as<Bytes>()
                      : pattern.is<Bytes>() ? Bytes(pattern.as<Bytes>().view())
                                            : Bytes(pattern.as<ByteArray>().view());
  const Text text = bytes.call("decode", "latin-1").as<Text>();
  return text.code_points().visit(
      [&](auto units) { return fields_size(units, bytes, operand, sizes, limit); });
}

}  // namespace orvalle::flow_runner
