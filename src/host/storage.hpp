// The host's agent storage, `core.agent_storage.AgentStorage`: workflow definitions, run records
// and alarms. Every call blocks, and its errors pass through. Records are the host's own maps.
#pragma once

#include "support/containers.hpp"

namespace orvalle::host {

class Storage {
 public:
  explicit Storage(Value storage) : storage_(std::move(storage)) {}
  static Value open();  // a new AgentStorage

  Value list_workflows(const Value& agent) const;                  // of every agent for None
  Value load_workflow(const Value& agent, const Value& id) const;  // None when there is none
  void save_workflow(const Value& agent, const Map& definition) const;
  void update_workflow(const Value& agent, const Value& id, const Map& changes) const;
  Value delete_workflow(const Value& agent, const Value& id) const;  // its runs go with it

  // Lists of runs are newest first.
  Value list_runs(const Value& agent, const Value& workflow_id, const Argument& limit) const;
  Value list_all_runs(const Value& limit) const;
  Value load_run(const Value& run_id) const;
  void save_run(const Value& agent, const Map& record) const;
  void update_run(const Value& run_id, const Map& changes) const;
  bool delete_run(const Value& run_id) const;
  Value delete_all_runs() const;

  void save_alarm(const Value& agent, const Map& alarm) const;
  void delete_alarm(const Value& agent, const Value& alarm_id) const;

 private:
  Value storage_;
};

}  // namespace orvalle::host
