#include "support/module.hpp"

#include "aiskills/plan_tool/actions.hpp"
#include "aiskills/plan_tool/skill.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::plan_tool;

ORVALLE_MODULE(plan_tool, m) {
  m.doc("The `task-plan` skill: one Markdown checklist, kept in memory, for the task in hand.");
  host::create_logger(m, "orvalle.skills.task_plan");

  host::skill_class(m, "TaskPlanSkill", skill_info())
      .doc("Task plan management tool - For creating, updating and querying task plans")
      .def("__init__", &construct, "**kwargs"_a)
      .def("execute", &execute, "action"_a = "get", "plan"_a = "", "task_index"_a = -1,
           "completed"_a = true, "**kwargs"_a)
      .def("_create_plan", &create_plan, "plan"_a)
      .def("_update_plan", &update_plan, "task_index"_a, "completed"_a)
      .def("_get_plan", &get_plan)
      .def("_clear_plan", &clear_plan)
      .def("get_current_plan", &current_plan)
      .def("set_plan", &set_plan, "plan"_a)
      .method_doc("set_plan", "Set task plan（Migrated from XML parser）")
      .publish();
}
