// A workflow's schedule. The caller's configuration map goes unchanged to the host's workflow
// timer, which starts the runs; the definition only keeps a description of it that nobody parses:
//
//   interval::3600    daily:09:00    weekly:08:00:1,3,5    monthly:09:00:1,15
#pragma once

#include "core/flow_runner/engine.hpp"

namespace orvalle::flow_runner {

// What a creation or an update asks of the schedule: nothing, none from now on, or a new one.
class ScheduleChange {
 public:
  // Takes "schedule_config" out of `fields` and writes the "schedule" and "alarm_id" that follow
  // from it. A configuration that no timer could follow throws here, before anything is stored.
  ScheduleChange(const Map& fields, const Value& workflow_id);

  // Makes the timer follow, once the fields are stored.
  void apply(const Engine& engine, const Value& agent) const;

 private:
  Value workflow_id_;
  Value config_;
  bool active_;
};

// Replaces any earlier timer of the workflow.
void setup_schedule(const Engine& self, const Value& agent, const Value& workflow_id,
                    const Value& config);

// Does nothing for a workflow that has no timer.
void remove_schedule(const Engine& self, const Value& agent, const Value& workflow_id);

}  // namespace orvalle::flow_runner
