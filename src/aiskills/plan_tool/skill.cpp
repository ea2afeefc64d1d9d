#include "aiskills/plan_tool/skill.hpp"

#include "host/logger.hpp"
#include "support/errors.hpp"

namespace orvalle::plan_tool {

host::SkillInfo skill_info() {
  return {
      .name = "task-plan",
      .description =
          "Task planning management。Complex tasks (more than 3 steps) should create a "
          "plan first，then execute step by step and update status。",
      .category = "planning",
      .parameters = {
          {.name = "action",
           .type = "string",
           .description = "Action type: create=create plan, update=update status, get=query plan, "
                          "clear=clear plan",
           .required = true,
           .choices = {"create", "update", "get", "clear"}},
          {.name = "plan",
           .type = "string",
           .description = "Markdown format task list (Required when creating, e.g.: "
                          "- [ ] Step1\\n- [ ] Step2)",
           .fallback = ""},
          {.name = "task_index",
           .type = "integer",
           .description = "Task index（Required when updating，Starting from 0）",
           .fallback = -1},
          {.name = "completed",
           .type = "boolean",
           .description = "Whether completed（Required when updating）",
           .fallback = true},
      }};
}

void construct(const Value& self, const Map& options) {
  super("TaskPlanSkill", self).call("__init__", spread(options));
  self.set_attr("_current_plan", "");
  self.set_attr("_plan_history", List());
}

Task<Value> execute(Value self, Value action, Value plan, Value task_index, Value completed, Map) {
  try {
    if (action == "create") co_return self.call("_create_plan", plan);
    if (action == "update") co_return self.call("_update_plan", task_index, completed);
    if (action == "get") co_return self.call("_get_plan");
    if (action == "clear") co_return self.call("_clear_plan");
    co_return host::SkillResult::failure(
        format("Unknown action: {}。Supported operations: create, update, get, clear", action));
  } catch (const Exception& error) {
    host::logger().error(format("TaskPlanSkill Execution failed: {}", error));
    co_return host::SkillResult::failure(error.text());
  }
}

}  // namespace orvalle::plan_tool
