"""The host's reminder alarms."""

import functools

from core import recurrence

_next_occurrence = recurrence.next_occurrence
_parse_weekdays = recurrence.parse_weekdays
_parse_month_days = recurrence.parse_month_days


class AlarmScheduler(recurrence.Timetable):
    def __init__(self) -> None:
        super().__init__()
        self.delivered: list[tuple[str, str]] = []  # the agent and the message of each firing

    @staticmethod
    @functools.cache
    def get_instance() -> "AlarmScheduler":
        return AlarmScheduler()

    def schedule(self, agent: str, alarm: dict) -> None:
        async def remind() -> None:
            self.delivered.append((agent, alarm["message"]))

        rule = {key: alarm[key] for key in ("mode", "weekdays", "month_days", "interval_seconds")}
        self.book(
            alarm["alarm_id"], remind, alarm["max_triggers"], target_time=alarm["time"], **rule
        )
