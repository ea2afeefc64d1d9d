// The host's reminder alarms, `aiskills.alarm_skill`, which is imported at each use.
#pragma once

#include "support/containers.hpp"

namespace orvalle::host {

// When an alarm goes off. What does not apply to the mode is None.
struct Recurrence {
  Value mode;
  Value time;  // "HH:MM"
  Value weekdays;
  Value month_days;
  std::optional<std::int64_t> interval_seconds;
};

class Alarms {
 public:
  Alarms();  // ImportError when the host has no alarms

  Value parse_weekdays(const Value& text) const { return parse_weekdays_(text); }
  Value parse_month_days(const Value& text) const { return parse_month_days_(text); }
  Value next_occurrence(const Recurrence& recurrence) const;  // a datetime, or None

  void arm(const Value& agent, const Map& alarm) const;
  static void cancel(const Value& alarm_id);

 private:
  Value scheduler_class_;
  Value next_occurrence_;
  Value parse_weekdays_;
  Value parse_month_days_;
};

}  // namespace orvalle::host
