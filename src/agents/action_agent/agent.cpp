#include "agents/action_agent/agent.hpp"

#include <algorithm>

#include "agents/action_agent/tools.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"
#include "support/errors.hpp"

namespace orvalle::action_agent {
namespace {

Task<Value> dispatch(Value self, Value action, Value context) {
  if (action == "execute") co_return co_await self.call("_execute_direct", context);
  if (action == "call_skill") co_return co_await self.call("_call_skill_direct", context);
  if (action == "auto") co_return co_await self.call("_auto_execute", context);
  co_return Map{{"error", format("Unknown tool operation: {}", action)}};
}

Value log_of(const Value& agent) { return agent.attr("_execution_log"); }

Map log_entry(const Value& action, const Value& result, const host::AgentContext& context) {
  return {{"timestamp", host::timestamp()},
          {"action", action},
          {"success", result.get("success", false)},
          {"task_id", context.task_id()}};
}

}  // namespace

void construct(const Value& self, const Map& keywords) {
  super("ActionAgent", self).call("__init__", spread(keywords));
  self.set_attr("_execution_log", List());
}

Task<Value> process(host::Agent self, host::AgentContext context) {
  const Value action = context.input("tool_action", "auto");
  try {
    const Value result = co_await dispatch(self, action, context);
    context.set_result(kResultKey, result);
    log_of(self).call("append", log_entry(action, result, context));
  } catch (const Exception& error) {
    host::logger().error(format("tool agent execution failed: {}", error));
    context.set_result(kResultKey, failure(format("tool execution Exception: {}", error)));
  }
  co_return context;
}

Value execution_log(const Value& self, std::int64_t limit) {
  return log_of(self).slice(-std::max(limit, -INT64_MAX));  // the least integer has no negative
}

void clear_execution_log(const Value& self) { log_of(self).call("clear"); }

}  // namespace orvalle::action_agent
