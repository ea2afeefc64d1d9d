#include "core/flow_runner/schedule.hpp"

#include "host/alarms.hpp"
#include "host/logger.hpp"
#include "support/errors.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr const char* kDefaultTime = "09:00";

Text alarm_id_of(const Value& workflow_id) { return format("wf_timer_{}", workflow_id); }

Value timer_accessor() {
  return import_from("core.workflow_timer", "get_workflow_timer_scheduler");
}

Text describe(const Value& config) {
  const Text mode = config.get("mode").as<Text>();
  if (mode == "interval") return format("interval::{}", config.get("interval_seconds", 3600));

  const auto field = [&](const char* key, const char* fallback) {
    return ":" + config.get(key).or_else(fallback).as<Text>();
  };
  const Text timed = mode + field("time", kDefaultTime);
  if (mode.starts_with("weekly")) return timed + field("weekdays", "");
  if (mode.starts_with("monthly")) return timed + field("month_days", "");
  return timed;
}

void require_whole_numbers(const Value& config) {
  for (const char* key : {"interval_seconds", "max_triggers"}) {
    builtin("int")(config.get(key).or_else(0));
  }
}

}  // namespace

ScheduleChange::ScheduleChange(const Map& fields, const Value& workflow_id)
    : workflow_id_(workflow_id),
      config_(fields.pop("schedule_config")),
      active_(config_ && config_.get("mode", "off") != "off") {
  if (config_.is_none()) return;
  fields.set("schedule", active_ ? describe(config_) : Text());
  fields.set("alarm_id", active_ ? alarm_id_of(workflow_id) : Text());
  if (active_) require_whole_numbers(config_);
}

void ScheduleChange::apply(const Engine& engine, const Value& agent) const {
  if (active_) {
    engine.call("_setup_workflow_schedule", agent, workflow_id_, config_);
  } else if (!config_.is_none()) {
    engine.call("_remove_workflow_schedule", agent, workflow_id_);
  }
}

void setup_schedule(const Engine& self, const Value& agent, const Value& workflow_id,
                    const Value& config) {
  const Value get_timer = timer_accessor();
  require_whole_numbers(config);
  self.call("_remove_workflow_schedule", agent, workflow_id);
  get_timer().call("schedule_workflow", agent, workflow_id, config);
  host::logger().info("Set independent timer for workflow [%s]: mode=%s, time=%s", workflow_id,
                      config.get("mode", "once"), config.get("time", kDefaultTime));
}

void remove_schedule(const Engine& self, const Value& agent, const Value& workflow_id) {
  const Value get_timer = timer_accessor();
  ignore_errors([&] {  // the schedule may also exist as a reminder alarm
    const Text alarm_id = alarm_id_of(workflow_id);
    host::Alarms::cancel(alarm_id);
    self.storage().delete_alarm(agent, alarm_id);
  });
  get_timer().call("_clear_workflow_timer", agent, workflow_id);
  host::logger().info("Removed scheduled trigger for workflow [%s]", workflow_id);
}

}  // namespace orvalle::flow_runner
