#include "core/flow_runner/metered_arithmetic.hpp"

#include <algorithm>
#include <memory>

#include "support/errors.hpp"
#include "support/function.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

namespace orvalle::flow_runner {
namespace {

// Sizes count characters. They are doubles so that no product can overflow.
constexpr double kAllowance = 50'000'000;

// Not an identifier, so no expression can name it.
constexpr const char* kMeter = "<meter>";

bool is_string(const Value& value) { return value.is<Text>() || value.is<Bytes>(); }
bool is_sequence(const Value& value) {
  return is_string(value) || value.is<List>() || value.is_tuple();
}

// A container counts as it prints: its items are shared only until "%s" writes them out.
double size_of(const Value& value) { return is_string(value) ? value.size() : value.repr().size(); }

double repeated_size(const Value& sequence, const Value& times) {
  if (!is_sequence(sequence) || !times.is_int()) return 0;
  return size_of(sequence) * std::max<std::int64_t>(times.as<std::int64_t>(), 0);
}

// An estimate from above of `pattern % operand`, whose fields read "%(key)-width.precision".
double formatted_size(const Text& pattern, double operand_size) {
  const CodePoints text = pattern.code_points();
  const auto peek = [&](std::size_t at) { return at < text.size() ? text[at] : U'\0'; };
  double size = text.size();
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%' || peek(++at) == '%') continue;
    if (peek(at) == '(') {
      std::size_t depth = 1;
      for (++at; depth > 0 && at < text.size(); ++at)
        depth += (text[at] == '(') - (text[at] == ')');
    }
    double number = 0;
    for (; at < text.size() && !unicode::is_ascii_letter(text[at]); ++at) {
      if (unicode::is_ascii_digit(text[at])) {
        number = number * 10 + (text[at] - '0');
      } else {
        size += std::exchange(number, 0);
      }
    }
    size += number + operand_size;
  }
  return size;
}

double result_size(const Text& operation, const Value& left, const Value& right) {
  if (operation == "mul") return repeated_size(left, right) + repeated_size(right, left);
  if (operation == "add") {
    return is_sequence(left) && is_sequence(right) ? size_of(left) + size_of(right) : 0;
  }
  if (!is_string(left)) return 0;
  const Value pattern = left.is<Bytes>() ? left.call("decode", "latin-1") : left;
  return formatted_size(pattern.as<Text>(), size_of(right));
}

Value new_meter() {
  auto calculate = [spent = std::make_shared<double>()](const Text& operation, const Value& left,
                                                        const Value& right) {
    *spent += result_size(operation, left, right);
    if (*spent > kAllowance) throw ValueError("Condition expression builds too large a value");
    return library("operator").call(operation, left, right);
  };
  return make_function(kMeter, calculate, "operation"_a, "left"_a, "right"_a);
}

// The function of `operator` for an operation that can make a sequence grow; null for the others.
const char* function_of(const Value& operation) {
  const Text kind = operation.attr("op").type_name();
  if (kind == "Add") return "add";
  if (kind == "Mult") return "mul";
  return kind == "Mod" ? "mod" : nullptr;
}

}  // namespace

Value metered(const Value& operation, const Map& globals) {
  const char* const function = function_of(operation);
  if (!function) return operation;
  if (!globals.contains(kMeter)) globals.set(kMeter, new_meter());

  const Value ast = library("ast");
  const auto node = [&](const char* kind, const auto&... fields) {
    return ast.call(kind, fields..., "lineno"_a = 1, "col_offset"_a = 0);
  };
  const List arguments{node("Constant", function), operation.attr("left"), operation.attr("right")};
  return node("Call", node("Name", kMeter, ast.call("Load")), arguments, List());
}

}  // namespace orvalle::flow_runner
