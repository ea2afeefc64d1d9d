#include "core/flow_runner/run_log.hpp"

#include "support/module.hpp"

namespace orvalle::flow_runner {

void RunLog::write(const char* level, const Text& pattern, const Value& arguments) const {
  const Value emit = this_module().attr("logger").attr(level);
  if (!mask_.empty()) {
    const Text line = pattern.call("__mod__", arguments).as<Text>();
    if (const Text hidden = mask_.hide(line); hidden != line) {
      emit(hidden);
      return;
    }
  }
  emit(pattern, spread_positional(arguments));
}

Text format_for_id(const Text& pattern, const Value& step_id) {
  return step_id.is_int() ? pattern : pattern.replace("%d", "%s");
}

}  // namespace orvalle::flow_runner
