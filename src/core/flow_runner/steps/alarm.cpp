#include "core/flow_runner/steps/alarm.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "host/alarms.hpp"
#include "support/system.hpp"

namespace orvalle::flow_runner {
namespace {

// The step's parameters. The days are still the user's texts.
struct Reminder {
  Value target;
  Value mode;
  Value time;
  Value label;
  Value message;
  Value weekdays;
  Value month_days;
  std::int64_t interval_seconds;
  std::int64_t max_triggers;
};

Reminder read_reminder(const Map& params, const Value& context) {
  const Text default_label = format("Workflow Alarm: {}", context.get("workflow_name", "Untitled"));
  return {.target = required(params, "target_agentid",
                             "alarm step missing target_agentid parameter (target Agent ID)"),
          .mode = params.get("mode").or_else("once"),
          .time = params.get("time").or_else("09:00"),
          .label = params.get("label").or_else(default_label),
          .message = required(params, "message",
                              "alarm step missing message parameter "
                              "(reminder message, telling target Agent what to do)"),
          .weekdays = params.get("weekdays"),
          .month_days = params.get("month_days"),
          .interval_seconds = whole_number(params.get("interval_seconds").or_else(0)),
          .max_triggers = whole_number(params.get("max_triggers").or_else(0))};
}

host::Recurrence recurrence_of(const Reminder& reminder, const host::Alarms& alarms) {
  host::Recurrence recurrence{.mode = reminder.mode, .time = reminder.time};
  if (reminder.weekdays) recurrence.weekdays = alarms.parse_weekdays(reminder.weekdays);
  if (reminder.month_days) recurrence.month_days = alarms.parse_month_days(reminder.month_days);

  if (reminder.mode == "weekly" && !recurrence.weekdays) {
    throw ValueError("weekly mode requires weekdays parameter (e.g. 'mon,wed,fri')");
  }
  if (reminder.mode == "monthly" && !recurrence.month_days) {
    throw ValueError("monthly mode requires month_days parameter (e.g. '1,15')");
  }
  if (reminder.mode == "interval") {
    if (reminder.interval_seconds < 60) {
      throw ValueError("interval mode interval_seconds minimum is 60 seconds");
    }
    recurrence.interval_seconds = reminder.interval_seconds;
  }
  return recurrence;
}

Map new_alarm(const Reminder& reminder, const host::Recurrence& recurrence, const Value& first) {
  const Value uuid = library("uuid").call("uuid4");
  return {{"alarm_id", make_id("alm", uuid.attr("hex").as<Text>())},
          {"mode", reminder.mode},
          {"time", reminder.time},
          {"label", reminder.label},
          {"message", reminder.message},
          {"weekdays", recurrence.weekdays},
          {"month_days", recurrence.month_days},
          {"interval_seconds", recurrence.interval_seconds},
          {"max_triggers", reminder.max_triggers},
          {"enabled", true},
          {"trigger_count", 0},
          {"last_triggered", None},
          {"next_trigger", first.call("isoformat")},
          {"created_at", iso_time()},
          {"workflow_id", None},
          {"target_agentid", reminder.target}};
}

Text describe(const Reminder& reminder, const Value& first) {
  const Value& mode = reminder.mode;
  if (mode == "once") return format("One-time schedule, will trigger at {:%Y-%m-%d %H:%M}", first);
  if (mode == "daily") return format("Daily at {}", reminder.time);
  if (mode == "weekdays") return format("Weekdays (Mon~Fri) {}", reminder.time);
  if (mode == "weekly") return format("Weekly on {} {}", reminder.weekdays, reminder.time);
  if (mode == "monthly") return format("Monthly on day {} {}", reminder.month_days, reminder.time);
  if (mode == "interval") {
    return format("Every {}s (~{}min)", reminder.interval_seconds, reminder.interval_seconds / 60);
  }
  return mode.str();
}

}  // namespace

Task<Text> alarm_step(Engine self, Map params, Value context) {
  const host::Alarms alarms;
  const Reminder reminder = read_reminder(params, context);
  const host::Recurrence recurrence = recurrence_of(reminder, alarms);
  const Value first = alarms.next_occurrence(recurrence);
  if (first.is_none()) {
    throw ValueError("Cannot calculate next trigger time, please check parameters");
  }

  const Map alarm = new_alarm(reminder, recurrence, first);
  const Value id = alarm["alarm_id"];
  self.storage().save_alarm(reminder.target, alarm);
  alarms.arm(reminder.target, alarm);

  const Text description = describe(reminder, first);
  RunLog(context).info("alarm step: created alarm[%s] for workflow[%s], reminding Agent[%s] (%s)",
                       id, context.get("workflow_id", ""), reminder.target, description);
  co_return format(
      "Alarm set! ID: {}\n"
      "Mode: {}\n"
      "Next trigger: {:%Y-%m-%d %H:%M:%S}\n"
      "Remind target Agent: {}\n"
      "Reminder message: {}",
      id, description, first, reminder.target, reminder.message);
}

}  // namespace orvalle::flow_runner
