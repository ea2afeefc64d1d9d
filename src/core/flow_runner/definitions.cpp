#include "core/flow_runner/definitions.hpp"

#include <map>

#include "core/flow_runner/schedule.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"
#include "support/errors.hpp"

namespace orvalle::flow_runner {

Value require_workflow(Value definition, const Value& agent, const Value& id) {
  if (definition.is_none()) throw FileNotFoundError(format("Workflow not found: {}/{}", agent, id));
  return definition;
}

Value list_workflows(const Engine& self, const Value& agent) {
  return self.storage().list_workflows(agent);
}

Value get_workflow(const Engine& self, const Value& agent, const Value& id) {
  return self.storage().load_workflow(agent, id);
}

Map create_workflow(const Engine& self, const Value& agent, const Map& data) {
  const Text now = host::timestamp();
  const Text id = make_id("wf", host::generate_id());
  const Entry defaults[] = {
      {"id", id},           {"name", "Untitled Workflow"},
      {"description", ""},  {"steps", List()},
      {"variables", Map()}, {"enabled", true},
      {"schedule", ""},     {"alarm_id", ""},
      {"created_at", now},  {"updated_at", now},
      {"last_status", ""},  {"last_run_at", None},
      {"run_count", 0},
  };
  for (const auto& [key, value] : defaults) data.call("setdefault", key, value);
  data.set("agentid", agent);
  data.set("id", id);

  const ScheduleChange schedule(data, id);
  self.storage().save_workflow(agent, data);
  schedule.apply(self, agent);
  host::logger().info("Created workflow [%s] %s (agent=%s)", id, data.get("name"), agent);
  return data;
}

Value duplicate_workflow(const Engine& self, const Value& agent, const Value& id,
                         const Value& new_name) {
  const Value original = require_workflow(get_workflow(self, agent, id), agent, id);
  const Map copy{{"name", new_name.or_else(format("{} (Copy)", original.get("name", "")))},
                 {"description", original.get("description", "")},
                 {"enabled", false},
                 {"schedule", original.get("schedule", "")},
                 {"steps", original.get("steps", List())},
                 {"variables", Map::from(original.get("variables").or_else(Map()))}};
  return self.call("create_workflow", agent, copy);
}

Value update_workflow(const Engine& self, const Value& agent, const Value& id, const Value& data) {
  const host::Storage storage = self.storage();
  const Value stored = require_workflow(storage.load_workflow(agent, id), agent, id);
  const Map changes = Map::from(data);
  changes.set("updated_at", host::timestamp());

  const ScheduleChange schedule(changes, id);
  storage.update_workflow(agent, id, changes);
  schedule.apply(self, agent);
  host::logger().info("Updated workflow [%s] %s", id, changes.get("name", stored.get("name", "")));
  return storage.load_workflow(agent, id);
}

Value toggle_workflow(const Engine& self, const Value& agent, const Value& id,
                      std::optional<bool> enabled) {
  const host::Storage storage = self.storage();
  const Value stored = require_workflow(storage.load_workflow(agent, id), agent, id);
  const bool on = enabled.value_or(!stored.get("enabled", true));
  storage.update_workflow(agent, id, {{"enabled", on ? 1 : 0}, {"updated_at", host::timestamp()}});
  return storage.load_workflow(agent, id);
}

// Steps are sorted rather than picked, so that a repeated id can neither drop nor double one.
Value reorder_steps(const Engine& self, const Value& agent, const Value& id,
                    const Value& step_ids) {
  const Value stored = require_workflow(self.call("get_workflow", agent, id), agent, id);
  const Map ranks;
  for (const Value& step_id : step_ids) ranks.call("setdefault", step_id, ranks.size());

  std::multimap<std::size_t, Value> ranked;
  for (const Value& step : stored.get("steps").or_else(List())) {
    ranked.emplace(ranks.get(step["id"], ranks.size()).as<std::size_t>(), step);
  }
  const List steps;
  for (const auto& [rank, step] : ranked) steps.append(step);
  return self.call("update_workflow", agent, id, Map{{"steps", steps}});
}

Value delete_workflow(const Engine& self, const Value& agent, const Value& id) {
  Value deleted = self.storage().delete_workflow(agent, id);
  if (deleted) {
    host::logger().info("Deleted workflow [%s]", id);
    self.call("_remove_workflow_schedule", agent, id);
  }
  return deleted;
}

}  // namespace orvalle::flow_runner
