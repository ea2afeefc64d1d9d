#include "core/reload_signal/task_side.hpp"

#include "host/logger.hpp"
#include "support/asyncio.hpp"
#include "support/system.hpp"

namespace orvalle::reload_signal {
namespace {

constexpr double kWaitSeconds = 30;
constexpr double kFullWaitSeconds = 120;

// Whether the reload was completed in time.
Task<bool> pause_task(Signaler self, Value task_id, Value checkpoint, Text kind) {
  self.paused().call("add", task_id);
  const Finally unmark([&] { self.paused().call("discard", task_id); });
  checkpoint.set_attr("paused_at", local_time());
  self.count("_total_tasks_paused");
  host::logger().info(
      format("[{}] ⏸ Task paused, waiting for {} reload to complete... (agent={}, iteration={})",
             task_id, kind, checkpoint.attr("agent_name"), checkpoint.attr("iteration")));

  const double seconds = kind == "full" ? kFullWaitSeconds : kWaitSeconds;
  try {
    co_await asyncio::wait_for(self.done().call("wait"), seconds);
    co_return true;
  } catch (const TimeoutError&) {
    host::logger().warning(
        format("[{}] ⚠️ Reload wait timed out ({}s), continuing execution", task_id, seconds));
    co_return false;
  }
}

void record_resume(const Signaler& self, const Value& task_id, const Value& checkpoint,
                   const Text& kind) {
  checkpoint.set_attr("resumed_at", local_time());
  checkpoint.set_attr("reload_version", reload_version(self));
  checkpoint.attr("metadata").set("reload_type", kind);
  host::logger().info(
      format("[{}] ▶️ Task resumed, {} updated (version={})", task_id, kind, reload_version(self)));
}

Value no_reload() { return this_module().attr("_NO_RELOAD"); }

}  // namespace

void register_task(const Signaler& self, const Value& task_id, const Value& agent_name) {
  const Value checkpoint =
      this_module().call("TaskCheckpoint", "task_id"_a = task_id, "agent_name"_a = agent_name,
                         "reload_version"_a = reload_version(self));
  self.tasks().set(task_id, checkpoint);
  host::logger().debug(format("Task registered: {} (agent={}, active_tasks={})", task_id,
                              agent_name, active_task_count(self)));
}

void unregister_task(const Signaler& self, const Value& task_id) {
  const Value checkpoint = self.tasks().pop(task_id);
  self.paused().call("discard", task_id);
  if (checkpoint.is_none()) return;
  host::logger().debug(
      format("Task unregistered: {} (active_tasks={})", task_id, active_task_count(self)));
}

Task<Value> check_and_wait(Signaler self, Value task_id) {
  if (!self.requested().call("is_set")) co_return no_reload();
  const Value checkpoint = self.tasks().get(task_id);
  if (checkpoint.is_none()) co_return no_reload();

  const Text kind = self.kind().str();
  const bool completed = co_await pause_task(self, task_id, checkpoint, kind);
  if (!completed) co_return no_reload();
  record_resume(self, task_id, checkpoint, kind);
  co_return tuple_of(true, kind);
}

}  // namespace orvalle::reload_signal
