#include "aiskills/plan_tool/actions.hpp"

#include "aiskills/plan_tool/checklist.hpp"
#include "host/logger.hpp"

namespace orvalle::plan_tool {
namespace {

using host::SkillResult;

Text trimmed(const Value& plan) { return plan.or_else("").as<Text>().strip(); }

void change_plan(const Value& self, const Text& plan, const Map& history_record) {
  self.set_attr("_current_plan", plan);
  self.attr("_plan_history").call("append", history_record);
}

SkillResult success(const Text& message, const Map& data) {
  return {.success = true, .message = message, .data = data};
}

}  // namespace

SkillResult create_plan(const Value& self, const Value& plan) {
  const Text text = trimmed(plan);
  if (text.empty()) {
    return SkillResult::failure(
        "Creating a plan requires the plan parameter（Markdown format task list）");
  }
  change_plan(self, text, {{"action", "create"}, {"plan", text}});
  const std::size_t count = Checklist(text).size();
  host::logger().info(format("TaskPlan: Created new plan ({} tasks)", count));
  return success(format("Task plan created，total {} tasks", count),
                 {{"plan", text}, {"task_count", count}});
}

SkillResult update_plan(const Value& self, const Value& task_index, const Value& completed) {
  Checklist checklist(current_plan(self));
  if (checklist.size() == 0) {
    return SkillResult::failure(
        "No current task plan，Please use action='create' to create a plan first");
  }
  if (task_index < 0) {
    return SkillResult::failure(
        "Updating task requires the task_index parameter（Index starting from 0）");
  }
  const auto index = task_index.as<std::size_t>();
  if (index >= checklist.size()) {
    return SkillResult::failure(
        format("Task index {} Out of range（total {} tasks）", task_index, checklist.size()));
  }

  const bool done = completed.as<bool>();
  checklist.mark(index, done);
  const Text text = checklist.text();
  change_plan(self, text, {{"action", "update"}, {"index", task_index}, {"completed", completed}});
  const char* status = done ? "Complete" : "Incomplete";
  host::logger().info(format("TaskPlan: Update task {} -> {}", task_index, status));
  return success(format("Task {} Marked as{}", task_index, status),
                 {{"plan", text}, {"updated_index", task_index}, {"completed", completed}});
}

SkillResult get_plan(const Value& self) {
  const Text text = current_plan(self);
  if (text.empty()) return success("No current task plan", {{"plan", ""}, {"task_count", 0}});

  const Checklist checklist(text);
  const std::size_t done = checklist.done_count();
  const Text progress = format("{}/{}", done, checklist.size());
  const Map data{{"plan", text},
                 {"task_count", checklist.size()},
                 {"completed_count", done},
                 {"progress", progress}};
  return success(format("Current plan: {} completed", progress), data);
}

SkillResult clear_plan(const Value& self) {
  change_plan(self, "", {{"action", "clear"}});
  host::logger().info("TaskPlan: Clear task plan");
  return success("Task plan cleared", {{"cleared", true}});
}

Text current_plan(const Value& self) { return self.attr("_current_plan").as<Text>(); }

void set_plan(const Value& self, const Value& plan) {
  self.set_attr("_current_plan", trimmed(plan));
}

}  // namespace orvalle::plan_tool
