import dataclasses
import time

import pytest

from core.prompt_budget import ContextConfig, RollingSummary, RollingSummaryBuffer


@pytest.fixture
def buffer():
    return RollingSummaryBuffer()


def test_the_map_form_round_trips():
    record = RollingSummary("s", "text", 1, 2, 3)
    assert list(record.to_dict().items()) == list(dataclasses.asdict(record).items())
    assert RollingSummary.from_dict(record.to_dict()) == record
    assert RollingSummary.from_dict({"summary": "x", "other": 1}) == RollingSummary(summary="x")


def test_records_are_shared_counted_and_formatted(buffer):
    assert buffer.get_summary_text("s") == "" and "s" in buffer._last_access
    record = buffer.get_summary("s")
    assert buffer.update_summary("s", "first", 10) is record
    buffer.update_summary("s", "abc", 20)
    with pytest.raises(TypeError):
        buffer.update_summary("s", None, 1)
    assert record == RollingSummary("s", "abc", 30, 30, 2)
    heading = "[HistoryConversationSummary v2, summarized 30 messages]"
    assert buffer.get_summary_text("s") == f"{heading}\nabc"


@pytest.mark.parametrize(
    "current, new, expected",
    [
        ("a" * 100, "b" * 29, "a" * 100 + "\n" + "b" * 29),
        ("a" * 100, "b" * 30, "b" * 30),
        ("a", "", "a\n"),
        ("", "", ""),
        ("", "中" * 200, "中" * 200),
        ("a" * 195, "newer", "a" * 94 + "\nnewer"),
    ],
)
def test_a_short_text_is_added_and_the_newest_part_kept(current, new, expected):
    config = ContextConfig()
    buffer = RollingSummaryBuffer(config)
    config.summary_max_chars = 100
    buffer.get_summary("s").summary = current
    assert buffer.update_summary("s", new, 1).summary == expected


def test_reset_keeps_the_session_and_clear_forgets_it(buffer):
    buffer.update_summary("s", "text", 1)
    buffer._last_access["s"] = 1.0
    buffer.reset("s")
    buffer.reset("unknown")
    assert (buffer._summaries, buffer._last_access) == ({"s": RollingSummary("s")}, {"s": 1.0})
    buffer.clear()
    assert buffer._summaries == buffer._last_access == {}


@pytest.mark.parametrize(
    "limits, kept",
    [
        ({}, "abde"),
        ({"max_idle_seconds": 10}, "ade"),
        ({"max_idle_seconds": 10**6}, "abcde"),
        ({"max_idle_seconds": float("nan"), "max_sessions": 1e30}, "abcde"),
        ({"max_sessions": 2}, "de"),
        ({"max_idle_seconds": -1}, ""),
        ({"max_sessions": -1}, ""),
    ],
)
def test_cleanup_drops_the_idle_then_the_oldest(buffer, monkeypatch, caplog, limits, kept):
    caplog.set_level("DEBUG", "orvalle.context")
    for session, age in {"a": 10, "b": 7200, "c": 7201, "d": 10, "e": 0}.items():
        monkeypatch.setattr(time, "time", lambda age=age: 10_000.0 - age)
        buffer.get_summary(session)
    removed = buffer.cleanup_idle(**limits)
    assert "".join(buffer._summaries) == "".join(buffer._last_access) == kept
    assert removed == 5 - len(kept)
    logged = [f"RollingSummaryBuffer: cleaned {removed} idle summaries"] if removed else []
    assert caplog.messages == logged


def test_the_buffers_own_session_limit_applies(buffer):
    for number in range(201):
        buffer.get_summary(str(number))
    assert buffer.cleanup_idle() == 1
    buffer._MAX_SESSIONS = 50
    assert buffer.cleanup_idle() == 150


@pytest.mark.parametrize(
    "limit, records, access_times",
    [(3, "bcd", "abcd"), (2, "bcd", "bcd"), (1, "cd", "cd"), (-1, "", ""), (-(10**30), "", "")],
)
def test_the_excess_counts_records_and_the_oldest_access_times_go(limit, records, access_times):
    buffer = RollingSummaryBuffer()
    now = time.time()
    buffer._last_access.update({"a": now - 3, "b": now - 2, "c": now - 1, "d": now})
    buffer._summaries.update({session: RollingSummary(session) for session in "bcd"})
    removed = buffer.cleanup_idle(max_sessions=limit)
    assert ("".join(buffer._summaries), "".join(buffer._last_access)) == (records, access_times)
    assert removed == 4 - len(access_times)
