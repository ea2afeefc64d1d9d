// The record of one run, kept in step with the storage. It is a map of
//
//   run_id, workflow_id, agentid, status, started_at, finished_at, duration_ms, steps_log
//
// where "steps_log" has an entry for each step that was reached:
//
//   step_id, name, type, status, started_at, finished_at, duration_ms, result, error[, files]
//
// A step's entry is stored as "running" before the step starts and replaced when it ends, so the
// storage always shows how far a run has come.
#pragma once

#include "core/flow_runner/secrets.hpp"
#include "core/flow_runner/step.hpp"

namespace orvalle::flow_runner {

// A reading of both clocks: the host's for the record's texts, the wall clock for its durations.
struct Moment {
  static Moment now();

  Text timestamp;
  double seconds;
};

class RunRecord {
 public:
  // Stores the record of a run that starts now.
  RunRecord(host::Storage storage, const Value& agent, const Value& workflow_id);

  const Text& id() const { return id_; }
  const Text& started_at() const { return start_.timestamp; }
  Map to_python() const { return record_; }

  void skip_step(const Step& step);  // stored with the end of the run
  void begin_step(const Step& step);
  void end_step(const Outcome& outcome, const Moment& end, const List& files,
                const SecretMask& mask);
  bool in_step() const { return current_.has_value(); }

  void finish(const char* status);

 private:
  struct OpenStep {
    Step step;
    Moment start;
  };

  host::Storage storage_;
  Text id_;
  Moment start_;
  List steps_log_;
  Map record_;
  std::optional<OpenStep> current_;
};

}  // namespace orvalle::flow_runner
