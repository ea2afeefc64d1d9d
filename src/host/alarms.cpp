#include "host/alarms.hpp"

namespace orvalle::host {
namespace {

Value member(const char* name) { return import_from("aiskills.alarm_skill", name); }

}  // namespace

Alarms::Alarms()
    : scheduler_class_(member("AlarmScheduler")),
      next_occurrence_(member("_next_occurrence")),
      parse_weekdays_(member("_parse_weekdays")),
      parse_month_days_(member("_parse_month_days")) {}

Value Alarms::next_occurrence(const Recurrence& recurrence) const {
  return next_occurrence_("mode"_a = recurrence.mode, "target_time"_a = recurrence.time,
                          "weekdays"_a = recurrence.weekdays,
                          "month_days"_a = recurrence.month_days,
                          "interval_seconds"_a = recurrence.interval_seconds);
}

void Alarms::arm(const Value& agent, const Map& alarm) const {
  scheduler_class_.call("get_instance").call("schedule", agent, alarm);
}

void Alarms::cancel(const Value& alarm_id) {
  member("AlarmScheduler").call("get_instance").call("cancel", alarm_id);
}

}  // namespace orvalle::host
