#include "core/flow_runner/steps/skill.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/step.hpp"
#include "core/flow_runner/steps/parameters.hpp"

namespace orvalle::flow_runner {

Task<Value> skill_step(Engine, Map params, Value context) {
  const Value name = required(params, "name", "skill step missing name parameter (skill name)");
  const Value registry = context.get("skill_registry");
  if (registry.is_none()) {
    throw RuntimeError(
        "SkillRegistry unavailable, cannot execute skill step.Please use shell step instead.");
  }
  const Map arguments = Map::from(params);
  arguments.erase("name");

  RunLog(context).info("Directly calling skill: %s (params: %s)", name, List::from(arguments));
  const Value result = co_await registry.call(
      "execute", name, "_agent_path"_a = context.get("agentid", ""), spread(arguments));
  if (!result.attr("success")) {
    throw RuntimeError(format("Skill {} execution failed: {}", name, result.attr("error")));
  }
  co_return result.attr("output").or_else(result.attr("message")).or_else(kNoOutput);
}

}  // namespace orvalle::flow_runner
