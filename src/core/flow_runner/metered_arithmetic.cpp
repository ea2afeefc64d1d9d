#include "core/flow_runner/metered_arithmetic.hpp"

#include <algorithm>
#include <cmath>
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

// The growth of what one expression builds, and the classes that it meters beside texts, lists and
// tuples: found before the expression runs, since nothing can be imported inside it.
class Meter {
 public:
  Meter()
      : operator_(library("operator")),
        deque_(library("collections").attr("deque")),
        array_(library("array").attr("array")) {}

  // The function of `operator` named `operation` on the operands, refused before what it would
  // build goes past the allowance.
  Value apply(const Text& operation, const Value& left, const Value& right) {
    spent_ += result_size(operation, left, right, kAllowance - spent_);
    if (spent_ > kAllowance) throw ValueError("Condition expression builds too large a value");
    return operator_.call(operation, left, right);
  }

 private:
  static bool is_text(const Value& value) { return value.is<Text>(); }
  // The bytes-like values that repeat, join and format as bytes do. A memoryview has none of these
  // operations, but joins bytes and fills their "%s".
  bool is_byte_string(const Value& value) const {
    return value.is<Bytes>() || value.is<ByteArray>() || value.is_instance(array_);
  }
  bool is_deque(const Value& value) const { return value.is_instance(deque_); }
  bool is_container(const Value& value) const {
    return value.is<List>() || value.is_tuple() || is_deque(value);
  }

  // Characters, or bytes, read from the object itself rather than through a len() of its class's.
  static double length_of(const Value& value) {
    if (is_text(value)) return static_cast<double>(value.as<Text>().size());
    return static_cast<double>(buffer_size(value).value_or(0));
  }

  // What a sequence adds to a result: its characters, or a container's items as "%s" writes them
  // out, since they are shared only until then.
  double own_size(const Value& sequence, double limit) const {
    return is_container(sequence) ? sizes_.of_items(sequence, limit) : length_of(sequence);
  }

  // A deque with a maximum length keeps at most that many items of the repetition.
  double repetitions(const Value& sequence, const Value& times) const {
    const auto count = static_cast<double>(times.as<std::int64_t>());
    if (!is_deque(sequence)) return count;
    const Value most = deque_.attr("maxlen").call("__get__", sequence);
    const auto items = deque_.attr("__len__")(sequence).as<double>();
    if (most.is_none() || items == 0) return count;
    return std::min(count, std::ceil(most.as<double>() / items));
  }

  double repeated_size(const Value& sequence, const Value& times, double limit) const {
    const bool repeats = is_text(sequence) || is_container(sequence) || is_byte_string(sequence);
    if (!times.is_int() || !repeats) return 0;
    const double count = repetitions(sequence, times);
    return count > 0 ? own_size(sequence, limit / count) * count : 0;
  }

  // The sums that build a sequence: texts, bytes-like values with any buffer after them, and two
  // lists, tuples or deques.
  bool is_joined(const Value& left, const Value& right) const {
    if (is_text(left)) return is_text(right);
    if (is_byte_string(left)) return buffer_size(right).has_value();
    return (left.is<List>() && right.is<List>()) || (left.is_tuple() && right.is_tuple()) ||
           (is_deque(left) && is_deque(right));
  }

  double result_size(const Text& operation, const Value& left, const Value& right,
                     double limit) const {
    if (operation == "mul") {
      return repeated_size(left, right, limit) + repeated_size(right, left, limit);
    }
    if (operation == "add") {
      if (!is_joined(left, right)) return 0;
      const double first = own_size(left, limit);
      return first + own_size(right, limit - first);
    }
    const bool is_pattern = is_text(left) || left.is<Bytes>() || left.is<ByteArray>();
    return is_pattern ? formatted_size(left, right, sizes_, limit) : 0;
  }

  PrintedSize sizes_;
  Value operator_, deque_, array_;
  double spent_ = 0;
};

Value new_meter() {
  auto calculate = [meter = std::make_shared<Meter>()](const Text& operation, const Value& left,
                                                       const Value& right) {
    return meter->apply(operation, left, right);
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

void give_meter(const Map& globals) { globals.set(kMeter, new_meter()); }

Value metered(const Value& operation) {
  const char* const function = function_of(operation);
  if (!function) return operation;

  const Value ast = library("ast");
  const auto node = [&](const char* kind, const auto&... fields) {
    return ast.call(kind, fields..., "lineno"_a = 1, "col_offset"_a = 0);
  };
  const List arguments{node("Constant", function), operation.attr("left"), operation.attr("right")};
  return node("Call", node("Name", kMeter, ast.call("Load")), arguments, List());
}

}  // namespace orvalle::flow_runner
