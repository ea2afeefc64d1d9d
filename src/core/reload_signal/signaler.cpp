#include "core/reload_signal/signaler.hpp"

#include "support/module.hpp"
#include "support/text.hpp"

namespace orvalle::reload_signal {
namespace {

Map task_stats(const Value& checkpoint, bool paused) {
  return {{"task_id", checkpoint.attr("task_id")},
          {"agent_name", checkpoint.attr("agent_name")},
          {"iteration", checkpoint.attr("iteration")},
          {"paused", paused},
          {"paused_at", checkpoint.attr("paused_at")},
          {"resumed_at", checkpoint.attr("resumed_at")},
          {"reload_type", checkpoint.attr("metadata").get("reload_type", "")}};
}

}  // namespace

void construct(const Signaler& self) {
  const Value asyncio = library("asyncio");
  const Value reload_type = this_module().attr("ReloadType");
  self.set_attr("_reload_requested", asyncio.call("Event"));
  self.set_attr("_reload_done", asyncio.call("Event"));
  self.set_attr("_lock", asyncio.call("Lock"));
  self.set_attr("_active_tasks", Map());
  self.set_attr("_paused_tasks", set_from(List()));
  self.set_attr("_reload_version", 0);
  self.set_attr("_reloading", false);
  self.set_attr("_reload_type", reload_type.attr("CONFIG"));
  self.set_attr("_total_reloads", 0);
  self.set_attr("_total_tasks_paused", 0);
  self.set_attr("_on_reload_callbacks", List());
}

Value reload_version(const Signaler& self) { return self.attr("_reload_version"); }
bool is_reloading(const Signaler& self) { return self.attr("_reloading").as<bool>(); }
std::size_t active_task_count(const Signaler& self) { return self.tasks().size(); }

Map get_stats(const Signaler& self) {
  const List tasks;
  for (const auto& [id, checkpoint] : self.tasks().items()) {
    tasks.append(task_stats(checkpoint, self.paused().contains(id)));
  }
  return {{"reload_version", reload_version(self)},
          {"reload_type", self.kind().str()},
          {"total_reloads", self.attr("_total_reloads")},
          {"active_tasks", active_task_count(self)},
          {"paused_tasks", self.paused().size()},
          {"total_tasks_paused", self.attr("_total_tasks_paused")},
          {"is_reloading", is_reloading(self)},
          {"tasks", tasks}};
}

void on_reload(const Signaler& self, const Value& callback) {
  self.attr("_on_reload_callbacks").call("append", callback);
}

void remove_reload_callback(const Signaler& self, const Value& callback) {
  const Value callbacks = self.attr("_on_reload_callbacks");
  if (callbacks.contains(callback)) callbacks.call("remove", callback);
}

}  // namespace orvalle::reload_signal
