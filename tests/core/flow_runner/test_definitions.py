import re
import sys
from datetime import datetime, timedelta

import pytest

from aiskills.alarm_skill import AlarmScheduler
from core.flow_runner import WorkflowEngine
from core.workflow_timer import get_workflow_timer_scheduler

DAILY = {"mode": "daily"}


def timers():
    return get_workflow_timer_scheduler().appointments


def test_creation_completes_the_callers_own_map(engine):
    data = {"note": "kept", "id": "mine", "agentid": "other", "description": "d"}
    assert engine.create_workflow("7", data) is data
    assert re.fullmatch(r"wf_\d{10}_\w{6}", data["id"])
    assert list(data.items()) == [
        *{"note": "kept", "id": data["id"], "agentid": "7", "description": "d"}.items(),
        *{"name": "Untitled Workflow", "steps": [], "variables": {}, "enabled": True}.items(),
        *{"schedule": "", "alarm_id": "", "created_at": data["updated_at"]}.items(),
        *{"updated_at": data["created_at"], "last_status": "", "last_run_at": None}.items(),
        ("run_count", 0),
    ]
    assert WorkflowEngine().list_workflows() == [data] and engine.list_workflows("8") == []
    assert vars(WorkflowEngine(storage=[])) == {"_storage": []}


@pytest.mark.parametrize(
    "config, schedule",
    [
        ({"mode": "interval"}, "interval::3600"),
        ({"mode": "interval", "interval_seconds": "900"}, "interval::900"),
        ({"mode": "weekly", "time": "", "weekdays": "1,3,5"}, "weekly:09:00:1,3,5"),
        ({"mode": "weekly"}, "weekly:09:00:"),
        ({"mode": "weekdays", "time": "07:30", "weekdays": "1"}, "weekdays:07:30"),
        ({"mode": "monthly_last", "month_days": "1,15"}, "monthly_last:09:00:1,15"),
        ({"mode": "off"}, ""),
        ({"time": "10:00"}, ""),
        ({}, ""),
    ],
)
def test_a_schedule_replaces_the_earlier_one(engine, store, config, schedule):
    workflow, changes = store(schedule_config=DAILY), {"schedule_config": config}
    stored = engine.update_workflow("7", workflow, changes)
    assert (stored["schedule"], stored["alarm_id"]) == (
        schedule,
        schedule and f"wf_timer_{workflow}",
    )
    assert [timer.rule["mode"] for timer in timers().values()] == [config.get("mode")] * bool(
        schedule
    )
    assert "schedule_config" not in stored and changes == {"schedule_config": config}


@pytest.mark.parametrize(
    "config, error",
    [
        ({"mode": "interval", "interval_seconds": "abc"}, ValueError),
        ({"mode": "daily", "max_triggers": "2.5"}, ValueError),
        ({"mode": "weekly", "weekdays": [1]}, TypeError),
        ({"mode": None}, TypeError),
    ],
)
def test_a_bad_schedule_changes_nothing(engine, store, config, error):
    workflow = store(schedule_config=DAILY)
    before = engine.list_workflows(), dict(timers())
    with pytest.raises(error):
        store(schedule_config=config)
    with pytest.raises(error):
        engine.update_workflow("7", workflow, {"name": "new", "schedule_config": config})
    assert (engine.list_workflows(), timers()) == before


async def test_the_timer_starts_runs_until_the_workflow_is_deleted(engine, store, caplog):
    workflow = store(("shell", {"command": "echo {{trigger_source}}"}), schedule_config=DAILY)
    alarm_id = f"wf_timer_{workflow}"
    AlarmScheduler.get_instance().book(alarm_id, None, 0, mode="daily", target_time="09:00")
    engine._storage.alarm_save("7", {"alarm_id": alarm_id})
    assert engine.update_workflow("7", workflow, {"name": "N"})["schedule"] == "daily:09:00"
    engine.toggle_workflow("7", workflow, False)

    await get_workflow_timer_scheduler().run_due(datetime.now() + timedelta(days=1))
    assert [run["steps_log"][0]["result"] for run in engine.list_runs("7")] == ["timer"]

    assert [engine.delete_workflow("7", workflow) for _ in range(2)] == [True, False]
    assert caplog.messages.count(f"Deleted workflow [{workflow}]") == 1
    assert not timers() and not AlarmScheduler.get_instance().appointments
    assert engine._storage.alarm_list("7") == engine.list_runs("7") == []


def test_scheduling_needs_no_alarm_module(store, monkeypatch):
    monkeypatch.setitem(sys.modules, "aiskills.alarm_skill", None)
    workflow = store(schedule_config=DAILY)
    assert list(timers()) == [("7", workflow)]


def test_a_duplicate_is_disabled_and_has_no_timer(engine, store):
    workflow = store(
        ("delay", {}), name="A", run_count=4, variables={"x": 1}, schedule_config=DAILY
    )
    copy = engine.duplicate_workflow("7", workflow, "")
    expected = {"name": "A (Copy)", "enabled": False, "schedule": "daily:09:00", "alarm_id": ""}
    assert copy == copy | expected | {"run_count": 0, "variables": {"x": 1}}
    assert copy["steps"] == engine.get_workflow("7", workflow)["steps"] and len(timers()) == 1
    assert engine.duplicate_workflow("7", workflow, "B")["name"] == "B"


def test_toggling_stores_integers(engine, store):
    workflow = store()
    states = [engine.toggle_workflow("7", workflow, on)["enabled"] for on in (None, None, True, 0)]
    assert repr(states) == "[0, 1, 1, 0]"


@pytest.mark.parametrize(
    "wanted, order", [([3, 1], [3, 1, 2]), (["3", 9], [1, 2, 3]), ([2, 3, 2], [2, 3, 1])]
)
def test_reordering_keeps_every_step_once(engine, store, wanted, order):
    steps = engine.reorder_steps("7", store(*[("delay", {})] * 3), wanted)["steps"]
    assert [step["id"] for step in steps] == order


async def test_an_unknown_workflow_is_named(engine, store):
    workflow = store()
    for operation, *arguments in [
        (engine.update_workflow, {}),
        (engine.duplicate_workflow,),
        (engine.toggle_workflow,),
        (engine.reorder_steps, []),
        (engine.run_workflow,),
    ]:
        with pytest.raises(FileNotFoundError, match=f"^Workflow not found: 8/{workflow}$"):
            await operation("8", workflow, *arguments)
    assert engine.get_workflow("8", workflow) is None and engine.list_all_runs() == []


async def test_history_and_statistics(engine, store, caplog):
    busy, failing = store(), store(("nonsense", {}), enabled=0)
    stopping = store(("condition", {"expression": "0"}))
    ids = [(await engine.run_workflow("7", w))["run_id"] for w in [failing, stopping, *[busy] * 53]]
    counts = {"total_workflows": 3, "enabled_workflows": 2, "total_runs": 55}
    assert engine.get_stats() == counts | {"success_runs": 1, "failed_runs": 1}
    assert engine.get_stats("8") == dict.fromkeys(engine.get_stats(), 0) | {"agentid": "8"}
    assert [run["run_id"] for run in engine.list_runs("7")] == ids[:-21:-1]

    assert [engine.cleanup_old_runs("7", busy) for _ in range(2)] == [3, 0]
    assert caplog.messages[-1] == "Cleaned up 3 old run records (agent=7, keep=50)"
    assert [run["run_id"] for run in engine.list_all_runs()][::-1] == ids[:2] + ids[5:]
    assert engine.get_run("anyone", ids[0])["status"] == "failed"
    assert [engine.delete_run("anyone", ids[0]) for _ in range(2)] == [True, False]
    assert WorkflowEngine().delete_all_runs() == 51
