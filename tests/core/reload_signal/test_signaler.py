import asyncio
import logging
import re

import pytest

from core.reload_signal import ReloadSignaler, ReloadType, TaskCheckpoint

NO_RELOAD = (False, "")


@pytest.fixture(autouse=True)
async def now(monkeypatch):
    """The loop's clock, which starts at 0 and jumps to the next timer instead of waiting for it."""
    loop, elapsed = asyncio.get_running_loop(), 0.0
    select = loop._selector.select

    def jump(timeout):
        nonlocal elapsed
        assert timeout is not None, "nothing is left that could end this wait"
        elapsed += timeout
        return select(0)

    with monkeypatch.context() as patch:
        patch.setattr(loop._selector, "select", jump)
        patch.setattr(loop, "time", lambda: elapsed)
        yield lambda: round(elapsed, 3)


@pytest.fixture
def signaler(caplog):
    caplog.set_level(logging.DEBUG, "orvalle.broadcast")
    return ReloadSignaler()


def pause_after(signaler, seconds, task_id):
    async def work():
        await asyncio.sleep(seconds)
        return await signaler.check_and_wait(task_id)

    return asyncio.create_task(work())


def lines(caplog):
    return [f"{record.levelname} {record.getMessage()}" for record in caplog.records]


async def test_a_reload_pauses_and_releases_the_tasks(signaler, now, caplog):
    signaler.on_reload(pytest.fail)
    signaler.register("a", "writer")
    signaler.register(task_id="b")
    assert await signaler.check_and_wait("a") == NO_RELOAD
    tasks = [pause_after(signaler, 1, "a"), pause_after(signaler, 1.95, "b")]

    assert (await signaler.request_reload(ReloadType.CODE), now()) == (2, 2.0)
    assert await signaler.check_and_wait("stranger") == NO_RELOAD
    assert (signaler.is_reloading, signaler.get_stats()["paused_tasks"]) == (True, 2)
    await signaler.complete_reload()
    assert ([task.result() for task in tasks], now()) == ([(True, "code")] * 2, 2.3)
    assert await signaler.check_and_wait("a") == NO_RELOAD
    assert signaler._active_tasks["a"].reload_version == signaler.reload_version == 1

    signaler.unregister("b")
    signaler.unregister("b")
    assert re.sub(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", "TIME", str(signaler.get_stats())) == (
        "{'reload_version': 1, 'reload_type': 'code', 'total_reloads': 1, 'active_tasks': 1, "
        "'paused_tasks': 0, 'total_tasks_paused': 2, 'is_reloading': False, 'tasks': ["
        "{'task_id': 'a', 'agent_name': 'writer', 'iteration': 0, 'paused': False, "
        "'paused_at': 'TIME', 'resumed_at': 'TIME', 'reload_type': 'code'}]}"
    )
    assert lines(caplog) == [
        "DEBUG Task registered: a (agent=writer, active_tasks=1)",
        "DEBUG Task registered: b (agent=, active_tasks=2)",
        "INFO 📡 Config reload broadcast: notified 2 active tasks to pause",
        "INFO [a] \u23f8 Task paused, waiting for code reload to complete... (agent=writer, iteration=0)",
        "INFO [b] \u23f8 Task paused, waiting for code reload to complete... (agent=, iteration=0)",
        "INFO [a] \u25b6\ufe0f Task resumed, code updated (version=1)",
        "INFO [b] \u25b6\ufe0f Task resumed, code updated (version=1)",
        "INFO ✅ Config reload broadcast complete (version=1, total_reloads=1)",
        "DEBUG Task unregistered: b (active_tasks=1)",
    ]


async def test_one_reload_at_a_time(signaler, caplog):
    with pytest.raises(ValueError):
        await signaler.request_reload("everything")
    assert await signaler.request_reload() == 0
    signaler.register("late")
    assert await signaler.request_reload(ReloadType.FULL) == 0
    assert (signaler.is_reloading, await signaler.check_and_wait("late")) == (True, NO_RELOAD)
    assert lines(caplog)[::2] == [
        "INFO 📡 Config reload broadcast: no active tasks, proceeding directly",
        "WARNING Reload already in progress (type=config), skipping",
    ]


async def test_the_wait_for_pauses_follows_the_registry_and_is_bounded(signaler, now, caplog):
    loop = asyncio.get_running_loop()
    signaler.register("leaves")
    loop.call_later(1, signaler.register, "joins")
    loop.call_later(2, signaler.unregister, "leaves")
    assert (await signaler.request_reload(), now()) == (1, 10)
    assert (
        lines(caplog)[-1] == "WARNING \u26a0\ufe0f Timed out waiting for tasks to pause: 0/1 paused"
    )

    late = pause_after(signaler, 1, "joins")
    await asyncio.sleep(2)
    await signaler.complete_reload()
    assert late.result() == (True, "config")


@pytest.mark.parametrize("kind, seconds", [("dependency", 30.0), ("full", 120.0), ("config", None)])
async def test_a_task_that_left_its_wait_is_not_paused(signaler, now, caplog, kind, seconds):
    signaler.register("a")
    task = pause_after(signaler, 0, "a")
    await signaler.request_reload(ReloadType(kind))
    if seconds:
        assert (await task, now()) == (NO_RELOAD, seconds)
        warning = (
            f"WARNING [a] \u26a0\ufe0f Reload wait timed out ({seconds}s), continuing execution"
        )
        assert lines(caplog)[-1] == warning
    else:
        task.cancel()
        with pytest.raises(asyncio.CancelledError):
            await task
    await signaler.complete_reload()
    stats = signaler.get_stats()
    assert (stats["paused_tasks"], stats["tasks"][0]["resumed_at"]) == (0, "")

    task, start = pause_after(signaler, 2.95, "a"), now()
    await signaler.request_reload()
    assert now() - start == pytest.approx(3)
    task.cancel()


async def test_cancelling_the_reloader_never_locks_out_the_next(signaler):
    signaler.register("busy")
    with pytest.raises(TimeoutError):
        await asyncio.wait_for(signaler.request_reload(), 1)
    assert (signaler._lock.locked(), signaler.is_reloading) == (False, True)
    with pytest.raises(TimeoutError):
        await asyncio.wait_for(signaler.complete_reload(), 0.1)
    assert await signaler.request_reload() == 1


async def test_registering_again_replaces_the_record_only(signaler):
    signaler.register("a", "old")
    signaler.register("b")
    tasks = [pause_after(signaler, 0, name) for name in "ab"]
    await signaler.request_reload()
    signaler.register("a", "new")
    rows = signaler.get_stats()["tasks"]
    assert [(row["agent_name"], row["paused"]) for row in rows] == [("new", True), ("", True)]
    signaler.unregister("b")
    assert (signaler._paused_tasks, signaler.active_task_count) == ({"a"}, 1)

    await signaler.complete_reload()
    assert [task.result() for task in tasks] == [(True, "config")] * 2
    assert signaler._active_tasks == {"a": TaskCheckpoint(task_id="a", agent_name="new")}


async def test_a_reset_leaves_waiting_tasks_to_their_time_out(signaler, now, caplog):
    signaler.register("a")
    task = pause_after(signaler, 0, "a")
    await signaler.request_reload()
    signaler.force_reset()
    assert lines(caplog)[-1] == "WARNING Broadcaster state force-reset"
    assert (signaler.is_reloading, signaler._paused_tasks) == (False, set())
    assert (await task, await signaler.check_and_wait("a"), now()) == (NO_RELOAD, NO_RELOAD, 30)


def test_callbacks_are_removed_one_at_a_time(signaler):
    for callback in (print, len, print):
        signaler.on_reload(callback)
    signaler.remove_reload_callback(print)
    signaler.remove_reload_callback(max)
    assert signaler._on_reload_callbacks == [len, print]
