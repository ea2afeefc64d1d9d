#include "core/flow_runner/metered_arithmetic.hpp"

#include <memory>

#include "core/flow_runner/formatted_size.hpp"
#include "support/errors.hpp"
#include "support/function.hpp"
#include "support/text.hpp"

namespace orvalle::flow_runner {
namespace {

// Sizes count characters. They are doubles so that no product can overflow.
constexpr double kAllowance = 50'000'000;

// Not an identifier, so no expression can name it.
constexpr const char* kMeter = "<meter>";

bool is_string(const Value& value) { return value.is<Text>() || value.is<Bytes>(); }
// Their own length, whatever a subclass's len() says.
double length_of(const Value& string) {
  if (string.is<Text>()) return static_cast<double>(string.as<Text>().size());
  return static_cast<double>(string.as<Bytes>().view().size());
}
bool is_sequence(const Value& value) {
  return is_string(value) || value.is<List>() || value.is_tuple();
}
bool are_alike(const Value& left, const Value& right) {
  return (left.is<Text>() && right.is<Text>()) || (left.is<Bytes>() && right.is<Bytes>()) ||
         (left.is<List>() && right.is<List>()) || (left.is_tuple() && right.is_tuple());
}

// What a sequence adds to a result: its characters, or a container's items as "%s" writes them
// out, since they are shared only until then.
double own_size(const Value& sequence, const PrintedSize& sizes, double limit) {
  return is_string(sequence) ? length_of(sequence) : sizes.of_items(sequence, limit);
}

double repeated_size(const Value& sequence, const Value& times, const PrintedSize& sizes,
                     double limit) {
  if (!is_sequence(sequence) || !times.is_int()) return 0;
  const auto count = static_cast<double>(times.as<std::int64_t>());
  return count > 0 ? own_size(sequence, sizes, limit / count) * count : 0;
}

double result_size(const Text& operation, const Value& left, const Value& right,
                   const PrintedSize& sizes, double limit) {
  if (operation == "mul") {
    return repeated_size(left, right, sizes, limit) + repeated_size(right, left, sizes, limit);
  }
  if (operation == "add") {
    if (!are_alike(left, right)) return 0;
    const double first = own_size(left, sizes, limit);
    return first + own_size(right, sizes, limit - first);
  }
  return is_string(left) ? formatted_size(left, right, sizes, limit) : 0;
}

struct Meter {
  PrintedSize sizes;
  double spent = 0;
};

Value new_meter() {
  auto calculate = [meter = std::make_shared<Meter>()](const Text& operation, const Value& left,
                                                       const Value& right) {
    meter->spent += result_size(operation, left, right, meter->sizes, kAllowance - meter->spent);
    if (meter->spent > kAllowance) {
      throw ValueError("Condition expression builds too large a value");
    }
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
