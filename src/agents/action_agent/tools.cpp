#include "agents/action_agent/tools.hpp"

#include "host/executor.hpp"

namespace orvalle::action_agent {

Map failure(const Value& error) { return {{"success", false}, {"error", error}}; }

Task<Value> run_code(host::Agent self, Value language, Value code) {
  const Value executor = self.executor();
  if (!executor) co_return failure("execution engine not initialized");
  const Value run = co_await host::execute_code(executor, language, code);

  const Map result;
  for (const char* name : {"success", "stdout", "stderr", "error", "exit_code", "execution_time"}) {
    result.set(name, run.attr(name));
  }
  result.set("language", language);
  result.set("llm_message", run.call("to_llm_message"));
  co_return result;
}

Task<Value> invoke_skill(host::Agent self, Value skill_name, Value params) {
  const Value skills = self.skills();
  if (!skills) co_return failure("skill system not initialized");
  const Value result = co_await skills.call("execute", skill_name, spread(params));
  co_return result.call("to_dict");
}

Task<Value> execute_direct(Value self, host::AgentContext context) {
  const Value code = context.input("code");
  if (!code) co_return failure("Code not provided");
  co_return co_await self.call("_run_code", context.input("language", "python"), code);
}

Task<Value> call_skill_direct(Value self, host::AgentContext context) {
  const Value name = context.input("skill_name");
  if (!name) co_return failure("skill name not specified");
  co_return co_await self.call("_invoke_skill", name, context.input("skill_params", Map()));
}

}  // namespace orvalle::action_agent
