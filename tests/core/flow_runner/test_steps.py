"""The delay, shell, code, skill, HTTP and alarm steps."""

import asyncio
import gc
import logging
import re
import subprocess
import sys
import time
import weakref
from datetime import datetime, timedelta
from pathlib import Path
from unittest.mock import AsyncMock

import pytest

from aiskills.alarm_skill import AlarmScheduler
from aiskills.base import SkillResult
from aiskills.registry import SkillRegistry
from core.executor import ExecutionEngine, ExecutionResult
from tests.peers.http import Reply


async def test_a_delay_is_clamped(step, monkeypatch):
    monkeypatch.setattr(asyncio, "sleep", sleep := AsyncMock())
    for asked, waited in [(0, 0.1), ("nan", 0.1), ("2.5", 2.5), (1, 1.0), (1000, 300.0)]:
        assert await step("delay", seconds=asked) == f"Waited {waited} seconds"
        sleep.assert_awaited_with(waited)


@pytest.mark.parametrize(
    "command, timeout, result",
    [
        (r"printf ' h\377 \n'", 10**30, "h\ufffd"),
        ("true", "60", "(No output)"),
        ("echo", 60.9, ""),
        ("echo warn >&2", 60, "[stderr] warn"),
        (
            "echo out; echo err >&2; exit 2",
            60,
            "failed: Command execution failed (exit 2): out\n[stderr] err\n[exit code: 2]",
        ),
        ("", "abc", "failed: Shell command cannot be empty"),
        ("true", "2.5", "failed: invalid literal for int() with base 10: '2.5'"),
    ],
)
async def test_shell(step, command, timeout, result):
    assert await step("shell", command=command, timeout=timeout) == result


def is_running(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().split()[2] != "Z"
    except OSError:
        return False


@pytest.mark.parametrize("cancel", [None, "while running", "while starting"])
async def test_an_interrupted_command_leaves_no_child(step, tmp_path, monkeypatch, cancel):
    file = tmp_path / "pid"
    command = f"sleep 300 & echo $! > {file}.new; mv {file}.new {file}; wait"
    task = asyncio.create_task(step("shell", command=command, timeout=99 if cancel else 2))

    class SlowStart(subprocess.Popen):
        """On a busy loop, the command is well under way before asyncio reports its start."""

        def __init__(self, *arguments, **options):
            super().__init__(*arguments, **options)
            while not file.exists():
                time.sleep(0.02)
            task.cancel()

    if cancel == "while starting":
        monkeypatch.setattr(subprocess, "Popen", SlowStart)
    async with asyncio.timeout(30):
        while not file.exists():
            await asyncio.sleep(0.02)
        if cancel:
            task.cancel()
            with pytest.raises(asyncio.CancelledError):
                await task
        else:
            assert await task == f"failed: Shell command timed out (2s): {command}"
        while is_running(int(file.read_text())):
            await asyncio.sleep(0.02)


@pytest.mark.parametrize(
    "params, result",
    [
        ({"language": " PYTHON ", "code": "print(6 * 7)", "command": "no"}, "42"),
        ({"language": None, "code": "", "command": "echo warn >&2"}, "\n[stderr] warn"),
        ({"code": "echo"}, "(No output)"),
        ({"code": "printf bad >&2; exit 3"}, "failed: Code execution failed (exit 3): bad"),
        (
            {"language": " ", "code": "x"},
            "failed: Code execution failed (exit -1): Unsupported language: ",
        ),
        ({}, "failed: code step missing code parameter (code to execute)"),
    ],
)
async def test_code(step, params, result):
    assert await step("code", {"executor": ExecutionEngine()}, **params) == result


async def test_code_needs_an_executor_and_gives_it_a_time_limit(step):
    assert (await step("code", code="x")).startswith("failed: ExecutionEngine unavailable")
    executor = AsyncMock(**{"execute.return_value": ExecutionResult(True)})
    for params, seconds in [
        ({}, 120),
        ({"timeout": "0"}, 1),
        ({"timeout": 2.9}, 2),
        ({"timeout": 1e30}, 600),
    ]:
        await step("code", {"executor": executor}, code="x", **params)
        executor.execute.assert_awaited_with(language="shell", code="x", timeout=seconds)


async def test_skills_are_called_for_the_runs_own_agent(step):
    skill, registry = AsyncMock(), SkillRegistry()
    skill.name = "probe"
    registry.register(skill)
    context = {"skill_registry": registry, "agentid": "7"}
    for fields, result in [
        ({"success": True, "output": "o", "message": "m"}, "o"),
        ({"success": True, "message": "m"}, "m"),
        ({"success": True}, "(No output)"),
        ({"success": False, "error": "e"}, "failed: Skill probe execution failed: e"),
    ]:
        skill.execute.return_value = SkillResult(**fields)
        assert await step("skill", context, name="probe", who="{{agentid}}") == result
        skill.execute.assert_awaited_with(_agent_path="7", who="7")

    assert "multiple values" in await step("skill", context, name="probe", _agent_path="boss")
    assert "missing name parameter" in await step("skill", context)
    assert "SkillRegistry unavailable" in await step("skill", name="probe")
    assert skill.execute.await_count == 4


@pytest.fixture(params=["aiohttp", "requests"])
def client(request, monkeypatch):
    monkeypatch.setitem(
        sys.modules, {"aiohttp": "requests", "requests": "aiohttp"}[request.param], None
    )
    return request.param


async def test_what_an_api_call_sends(step, http, client):
    api = http({"*": Reply("ok")})
    for params in (
        {},
        {"method": "post", "headers": '{"X-A": "1"}'},
        {"method": "HEAD", "headers": {"X-A": "2"}},
    ):
        await step("api_call", url=api.url, body="a=1", **params)
    assert [(r.method, r.headers["X-A"], r.body) for r in api.requests] == [
        ("GET", None, b""),
        ("POST", "1", b"a=1"),
        ("HEAD", "2", b"a=1" if client == "requests" else b""),
    ]


async def test_what_an_api_call_gives(step, http, client):
    api, as_json = http(), {"Content-Type": "application/json"}
    for api.routes["*"], result in [
        (Reply({"é": 1, "a": [None]}), '{\n  "é": 1,\n  "a": [\n    null\n  ]\n}'),
        (Reply('"ok"', headers=as_json), "ok"),
        (Reply("1e2", headers=as_json), "100.0"),
        (Reply("{broken", 201, as_json), "{broken"),
        (Reply({"error": "x"}, 500), "failed: API call failed (HTTP 500): {'error': 'x'}"),
        (Reply("é" * 2000, 400), "failed: API call failed (HTTP 400): " + "é" * 500),
    ]:
        assert await step("api_call", url=api.url, timeout=600) == result

    api.routes["*"] = Reply("half", headers={"Content-Length": 99})
    assert (await step("api_call", url=api.url)).startswith("failed: ")
    assert await step("api_call", headers="") == "failed: API URL cannot be empty"
    assert "Headers JSON parse failed: Expecting" in await step("api_call", url=api.url, headers="")


REMINDER = {"target_agentid": "9", "message": "Act"}


async def test_an_alarm_is_stored_and_goes_off(engine, step):
    result = await step("alarm", {"workflow_name": "Report"}, **REMINDER, interval_seconds=30)
    (alarm,) = engine._storage.alarm_list("9")
    alarm_id, created, due = (alarm.pop(key) for key in ("alarm_id", "created_at", "next_trigger"))
    assert re.fullmatch(r"alm_\d{10}_[0-9a-f]{6}", alarm_id) and created < due
    assert result == (
        f"Alarm set! ID: {alarm_id}\nMode: One-time schedule, will trigger at {due[:10]} 09:00\n"
        f"Next trigger: {due[:10]} 09:00:00\nRemind target Agent: 9\nReminder message: Act"
    )
    assert alarm == REMINDER | {
        **{"mode": "once", "time": "09:00", "label": "Workflow Alarm: Report", "enabled": True},
        **dict.fromkeys(["max_triggers", "trigger_count"], 0),
        **dict.fromkeys("weekdays month_days interval_seconds last_triggered workflow_id".split()),
    }
    await AlarmScheduler.get_instance().run_due(datetime.now() + timedelta(days=1))
    assert AlarmScheduler.get_instance().delivered == [("9", "Act")]


@pytest.mark.parametrize(
    "params, text",
    [
        ({"mode": "daily", "time": "07:30"}, "Mode: Daily at 07:30\n"),
        ({"mode": "weekdays"}, "Mode: Weekdays (Mon~Fri) 09:00\n"),
        ({"mode": "weekly", "weekdays": "mon,fri"}, "Mode: Weekly on mon,fri 09:00\n"),
        ({"mode": "monthly", "month_days": "1,15"}, "Mode: Monthly on day 1,15 09:00\n"),
        ({"mode": "interval", "interval_seconds": "150"}, "Mode: Every 150s (~2min)\n"),
        ({"target_agentid": "", "message": ""}, "failed: alarm step missing target_agentid"),
        ({"message": ""}, "failed: alarm step missing message"),
        ({"mode": "daily", "interval_seconds": "abc"}, "failed: invalid literal"),
        ({"mode": "weekly", "weekdays": "never"}, "failed: weekly mode requires weekdays"),
        ({"mode": "monthly"}, "failed: monthly mode requires month_days"),
        (
            {"mode": "interval", "interval_seconds": 59},
            "failed: interval mode interval_seconds minimum",
        ),
        ({"mode": "yearly"}, "failed: Cannot calculate next trigger time"),
    ],
)
async def test_alarm_modes(engine, step, params, text):
    assert text in await step("alarm", **REMINDER | params)
    assert len(engine._storage.alarm_list("9")) == text.startswith("Mode")


def test_a_dropped_task_whose_step_waits_in_python_is_collected(engine, caplog):
    finished = []

    async def wait_forever(params, context):
        try:
            await asyncio.get_running_loop().create_future()
        finally:
            finished.append(True)

    engine._step_delay = wait_forever
    loop = asyncio.new_event_loop()
    task = loop.create_task(engine._execute_step({"type": "delay", "params": {}}, {}))
    loop.run_until_complete(asyncio.sleep(0))
    loop.close()
    alive = weakref.ref(task)
    del task
    with caplog.at_level(logging.ERROR, "asyncio"):
        gc.collect()
    assert alive() is None and finished == [True]
    assert "Task was destroyed but it is pending!" in caplog.text


class Answered:
    """A skill's call that waits once, without an event loop, and succeeds with what it was sent."""

    def __await__(self):
        return SkillResult(success=True, output=(yield "asked"))


class WaitingRegistry:
    def execute(self, name, **params):
        return Answered()


async def execute_step_twin(step, context):
    """An async def of the same shape as _execute_step for a skill step."""
    result = await context["skill_registry"].execute(step["params"]["name"])
    return {"result": result.output, "error": None}


@pytest.mark.parametrize("end", ["send", "close"])
def test_a_step_stops_running_before_it_lets_go_of_its_context(engine, end):
    def seen_at_the_end(execute):
        class Token:
            pass

        token, seen = Token(), []
        context = {"skill_registry": WaitingRegistry(), "token": token}
        coroutine = execute({"type": "skill", "params": {"name": "probe"}}, context)

        def look(_):
            seen.append(coroutine.cr_running)
            for act in (
                lambda: coroutine.send(None),
                lambda: coroutine.throw(ValueError),
                coroutine.close,
            ):
                try:
                    seen.append(("returned", act()))
                except BaseException as error:  # noqa: BLE001 - what it raises is the answer
                    seen.append((type(error), str(error)))

        reference = weakref.ref(token, look)
        del token, context
        assert coroutine.send(None) == "asked"
        if end == "close":
            coroutine.close()
        else:
            with pytest.raises(StopIteration) as stop:
                coroutine.send("r")
            assert stop.value.value["result"] == "r"
        assert reference() is None
        return seen

    reused = (RuntimeError, "cannot reuse already awaited coroutine")
    native, python = (seen_at_the_end(f) for f in (engine._execute_step, execute_step_twin))
    assert native == python == [False, reused, reused, ("returned", None)]
