#include "core/flow_runner/run_log.hpp"

namespace orvalle::flow_runner {
namespace {

thread_local const RunLog* lent = nullptr;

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
  return step_id.is_int() ? pattern : pattern.replace("%d", "%s");
}

}  // namespace orvalle::flow_runner
