import dataclasses
import random
import time
from collections import Counter
from concurrent.futures import ThreadPoolExecutor

import pytest

from aiskills.web_lookup import EngineStats


@pytest.fixture
def clock(monkeypatch):
    now = [1000.0]
    monkeypatch.setattr(time, "time", lambda: now[0])
    return now


@pytest.mark.parametrize(
    "statuses, cooldowns",
    [
        ([0] * 11, [0, 0, 180, 240, 300, 360, 420, 480, 540, 600, 600]),
        ([429, 403, 429, 403, 403, 403], [300, 600, 1200, 2400, 3600, 3600]),
        ([500, 0, 429, 0], [0, 0, 1200, 240]),
    ],
)
def test_cooldowns(tracker, clock, statuses, cooldowns):
    seen = []
    for status in statuses:
        tracker.record_failure("a", status)
        seen.append(tracker.get_health_report()["a"]["cooldown_remaining"])
    assert seen == cooldowns
    clock[0] += cooldowns[-1] - 1
    assert not tracker.is_available("a")
    clock[0] += 1
    assert tracker.is_available("a")


def test_the_long_cooldown_follows_the_configuration_and_never_overflows(tracker, app_config):
    duration = tracker._get_cooldown_duration
    assert [duration(n) for n in (0, 1, 64, 5000, 10**30)] == [150, 300, 3600, 3600, 3600]
    app_config.search.cooldown_seconds = 2.5
    assert [duration(n) for n in (2, 5000)] == [5, 3600]
    app_config.search = None
    assert duration(1) == 300


def test_report_log_and_reset(tracker, clock, logged):
    assert tracker.is_available("never seen")
    tracker.record_success("a")
    tracker.record_failure("a")
    tracker.record_failure("a", status_code=429)
    tracker._pick_least_recent(["b"])
    clock[0] += 0.26
    assert not tracker.is_available("a")
    report = tracker.get_health_report()
    assert list(report) == ["a", "b"]
    assert repr(list(report["b"].values())) == "[0, 0, 0, 0, True, 0]"
    assert tracker._engine_stats["b"] == EngineStats()
    assert [field.name for field in dataclasses.fields(EngineStats)] == [
        "success_count",
        "fail_count",
        "last_success_time",
        "last_fail_time",
        "last_use_time",
        "cooldown_until",
        "consecutive_fails",
    ]
    stats = tracker._engine_stats["a"]
    assert (stats.success_count, stats.consecutive_fails, stats.last_use_time) == (1, 2, 1000.0)
    assert report["a"] == {
        "success_count": 1,
        "fail_count": 2,
        "success_rate": 0.33,
        "consecutive_fails": 2,
        "is_available": False,
        "cooldown_remaining": 599.7,
    }
    assert logged("WARNING") == [
        "[HealthTracker] a received 429, enter cooldown 600s (Consecutive failures=2)"
    ]
    assert logged("DEBUG")[-2:] == [
        "[HealthTracker] a Failed(status=429), Cumulative failures=2, Consecutive failures=2",
        "[HealthTracker] a In cooldown, Remaining 600s",
    ]

    tracker.record_success("a")
    assert tracker.is_available("a")
    assert tracker.pick_engine(["a", "b"]) == "a"
    tracker.reset("a")
    assert list(tracker.get_health_report()) == ["b"] and tracker._round_robin_index == {"web": 1}
    tracker.reset()
    assert tracker.get_health_report() == tracker._round_robin_index == {}


def test_when_all_are_cooling_the_soonest_is_released(tracker, clock):
    for engine in "aabc":
        tracker.record_failure(engine, 429)
    assert tracker.pick_engine(["a"]) == "a" and not tracker.is_available("a")
    assert tracker.get_available_engines(["a", "b", "c"]) == ["b"]
    assert tracker.get_health_report()["b"]["consecutive_fails"] == 0
    assert not tracker.is_available("c")


def test_strategies(tracker):
    def picks(count, *how):
        return "".join(tracker.pick_engine(["a", "b", "c"], *how) for _ in range(count))

    assert picks(4) == "abca"
    assert picks(2, "unheard of", "academic") == "ab"
    for _ in range(3):
        tracker.record_success("a")
    tracker.record_failure("a")
    tracker.record_failure("b")
    assert picks(2, "least_recent") == "cc"

    random.seed(1)
    weighted = Counter(picks(3700, "weighted"))
    assert [weighted[name] for name in "abc"] == pytest.approx([1500, 200, 2000], rel=0.2)
    tracker.record_failure("c", 403)
    assert set(picks(50, "random")) == {"a", "b"}


def test_bad_input_raises_and_leaves_the_lock_free(tracker):
    for name in ("pick_engine", "get_available_engines", "_pick_weighted", "_pick_least_recent"):
        with pytest.raises(ValueError, match="EngineListCannot be empty"):
            getattr(tracker, name)([])
    with pytest.raises(ValueError):
        tracker._pick_round_robin([], "web")
    with pytest.raises(TypeError):
        tracker.record_failure(["unhashable"])
    assert not tracker._global_lock.locked()


def test_threads_lose_no_count_while_the_log_gives_up_the_gil(tracker, logged):
    with ThreadPoolExecutor(8) as pool:
        list(pool.map(tracker.record_failure, ["a"] * 500))
    assert tracker.get_health_report()["a"]["fail_count"] == 500
    assert [int(line.rsplit("=", 1)[1]) for line in logged("DEBUG")] == list(range(1, 501))
