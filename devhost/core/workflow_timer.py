"""The host's workflow timer: starts whole workflows at their scheduled times."""

import functools

from core.recurrence import Timetable, parse_month_days, parse_weekdays


class WorkflowTimerScheduler(Timetable):
    def schedule_workflow(self, agent: str, workflow_id: str, schedule: dict) -> None:
        async def start() -> None:
            from core.flow_runner import WorkflowEngine

            await WorkflowEngine().run_workflow(agent, workflow_id, {"_trigger_source": "timer"})

        self.book(
            (agent, workflow_id),
            start,
            int(schedule.get("max_triggers") or 0),
            mode=schedule["mode"],
            target_time=schedule.get("time") or "09:00",
            weekdays=parse_weekdays(schedule.get("weekdays") or ""),
            month_days=parse_month_days(schedule.get("month_days") or ""),
            interval_seconds=int(schedule.get("interval_seconds") or 3600),
        )

    def _clear_workflow_timer(self, agent: str, workflow_id: str) -> None:
        self.cancel((agent, workflow_id))


@functools.cache
def get_workflow_timer_scheduler() -> WorkflowTimerScheduler:
    return WorkflowTimerScheduler()
