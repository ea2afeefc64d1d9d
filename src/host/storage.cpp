#include "host/storage.hpp"

#include "support/scope.hpp"

namespace orvalle::host {

Value Storage::open() { return import_from("core.agent_storage", "AgentStorage")(); }

Value Storage::list_workflows(const Value& agent) const {
  return storage_.call("workflow_list", agent);
}

Value Storage::load_workflow(const Value& agent, const Value& id) const {
  return storage_.call("workflow_load", agent, id);
}

void Storage::save_workflow(const Value& agent, const Map& definition) const {
  storage_.call("workflow_save", agent, definition);
}

void Storage::update_workflow(const Value& agent, const Value& id, const Map& changes) const {
  storage_.call("workflow_update", agent, id, changes);
}

Value Storage::delete_workflow(const Value& agent, const Value& id) const {
  return storage_.call("workflow_delete", agent, id);
}

Value Storage::list_runs(const Value& agent, const Value& workflow_id,
                         const Argument& limit) const {
  return storage_.call("workflow_run_list", agent, workflow_id, limit);
}

Value Storage::list_all_runs(const Value& limit) const {
  return storage_.call("workflow_run_list_all", limit);
}

Value Storage::load_run(const Value& run_id) const {
  return storage_.call("workflow_run_load", run_id);
}

void Storage::save_run(const Value& agent, const Map& record) const {
  storage_.call("workflow_run_save", agent, record);
}

void Storage::update_run(const Value& run_id, const Map& changes) const {
  storage_.call("workflow_run_update", run_id, changes);
}

// The storage has no member for this, so it goes to the database, under the storage's own lock.
bool Storage::delete_run(const Value& run_id) const {
  const Value connection = storage_.call("_get_conn");
  const Value cursor = with(storage_.attr("_lock"), [&](const Value&) {
    Value deletion =
        connection.call("execute", "DELETE FROM workflow_runs WHERE run_id = ?", tuple_of(run_id));
    connection.call("commit");
    return deletion;
  });
  return cursor.attr("rowcount") > 0;
}

Value Storage::delete_all_runs() const { return storage_.call("workflow_run_delete_all"); }

void Storage::save_alarm(const Value& agent, const Map& alarm) const {
  storage_.call("alarm_save", agent, alarm);
}

void Storage::delete_alarm(const Value& agent, const Value& alarm_id) const {
  storage_.call("alarm_delete", agent, alarm_id);
}

}  // namespace orvalle::host
