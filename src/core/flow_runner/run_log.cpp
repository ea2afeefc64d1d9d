#include "core/flow_runner/run_log.hpp"

#include "support/errors.hpp"

namespace orvalle::flow_runner {
namespace {

thread_local const RunLog* lent = nullptr;

// Whether "%d" takes the id, as it takes a float by its integer part. No text is taken, not even
// one of digits.
bool prints_as_decimal(const Value& step_id) {
  if (step_id.is_int()) return true;
  if (step_id.is<Text>()) return false;
  try {
    Text("%d").call("__mod__", tuple_of(step_id));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

std::optional<Text> RunLog::censored(const Text& pattern, const Value& arguments) const {
  const Text line = pattern.call("__mod__", arguments).as<Text>();
  const Text hidden = mask_.hide(line);
  if (hidden == line) return std::nullopt;
  return hidden;
}

LentLog::LentLog(const Value& context) : log_(context), earlier_(std::exchange(lent, &log_)) {}
LentLog::~LentLog() { lent = earlier_; }
RunLog LentLog::current() { return lent ? *lent : RunLog(None); }

Text format_for_id(const Text& pattern, const Value& step_id) {
  return prints_as_decimal(step_id) ? pattern : pattern.replace("%d", "%s");
}

}  // namespace orvalle::flow_runner
