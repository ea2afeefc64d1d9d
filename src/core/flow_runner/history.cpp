#include "core/flow_runner/history.hpp"

#include "host/logger.hpp"

namespace orvalle::flow_runner {

Value list_runs(const Engine& self, const Value& agent, const Value& workflow_id,
                const Value& limit) {
  return self.storage().list_runs(agent, workflow_id, limit);
}

Value list_all_runs(const Engine& self, const Value& limit) {
  return self.storage().list_all_runs(limit);
}

Value delete_all_runs(const Engine& self) { return self.storage().delete_all_runs(); }

Value get_run(const Engine& self, const Value&, const Value& run_id) {
  return self.storage().load_run(run_id);
}

bool delete_run(const Engine& self, const Value&, const Value& run_id) {
  return self.storage().delete_run(run_id);
}

std::size_t cleanup_old_runs(const Engine& self, const Value& agent, const Value& workflow_id,
                             std::int64_t keep_count) {
  const Value runs = self.storage().list_runs(agent, workflow_id, "limit"_a = 99999);
  std::size_t deleted = 0;
  for (const Value& run : runs.slice(keep_count)) {
    if (self.call("delete_run", agent, run["run_id"])) ++deleted;
  }
  if (deleted > 0) {
    host::logger().info("Cleaned up %d old run records (agent=%s, keep=%d)", deleted, agent,
                        keep_count);
  }
  return deleted;
}

Map get_stats(const Engine& self, const Value& agent) {
  const Value workflows = self.call("list_workflows", agent);
  std::size_t enabled = 0;
  std::size_t completed = 0;
  std::size_t failed = 0;
  Value runs = 0;
  for (const Value& workflow : workflows) {
    const Value last_status = workflow.get("last_status");
    if (workflow.get("enabled", true)) ++enabled;
    if (last_status == "completed") ++completed;
    if (last_status == "failed") ++failed;
    runs = runs + workflow.get("run_count", 0);
  }
  const Map stats{{"total_workflows", workflows.size()},
                  {"enabled_workflows", enabled},
                  {"total_runs", runs},
                  {"success_runs", completed},
                  {"failed_runs", failed}};
  if (agent) stats.set("agentid", agent);
  return stats;
}

}  // namespace orvalle::flow_runner
