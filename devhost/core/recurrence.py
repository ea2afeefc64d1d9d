"""Calendar rules, and the timetable that the stand-in's alarms and workflow timer are built on."""

from collections.abc import Awaitable, Callable, Hashable
from dataclasses import dataclass
from datetime import datetime, time, timedelta

DAY_NAMES = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"]


def parse_weekdays(text: str) -> list[int]:
    """ISO day numbers, Monday being 1, from a text such as "1,3" or "mon,wed"."""
    words = {word.strip().lower()[:3] for word in text.split(",")}
    return [day for day, name in enumerate(DAY_NAMES, 1) if words & {name, str(day)}]


def parse_month_days(text: str) -> list[int]:
    words = {word.strip() for word in text.split(",")}
    return [day for day in range(1, 32) if str(day) in words]


def next_occurrence(
    *, mode, target_time, weekdays=None, month_days=None, interval_seconds=None, after=None
) -> datetime | None:
    after = after or datetime.now()
    if mode == "interval":
        return after + timedelta(seconds=interval_seconds)
    try:
        first = datetime.combine(after.date(), time(*map(int, target_time.split(":"))))
    except ValueError:
        return None
    for moment in (first + timedelta(days) for days in range(63)):
        fits = {
            "once": True,
            "daily": True,
            "weekdays": moment.isoweekday() <= 5,
            "weekly": moment.isoweekday() in (weekdays or ()),
            "monthly": moment.day in (month_days or ()),
        }
        if moment > after and fits.get(mode):
            return moment
    return None


@dataclass
class Appointment:
    action: Callable[[], Awaitable]
    rule: dict  # the keywords of next_occurrence
    remaining: float
    due: datetime | None


class Timetable:
    """It has no clock of its own: whoever runs the host awaits `run_due` now and then."""

    def __init__(self) -> None:
        self.appointments: dict[Hashable, Appointment] = {}

    def book(self, key: Hashable, action, max_triggers: int, **rule) -> None:
        remaining = 1 if rule["mode"] == "once" else max_triggers or float("inf")
        self.appointments[key] = Appointment(action, rule, remaining, next_occurrence(**rule))

    def cancel(self, key: Hashable) -> None:
        self.appointments.pop(key, None)

    async def run_due(self, now: datetime) -> None:
        for key, appointment in list(self.appointments.items()):
            if appointment.due and appointment.due <= now:
                appointment.due = next_occurrence(**appointment.rule, after=now)
                appointment.remaining -= 1
                if not appointment.remaining:
                    self.cancel(key)
                await appointment.action()
