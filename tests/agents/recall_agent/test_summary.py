from types import SimpleNamespace
from unittest.mock import Mock, call

import pytest

from core import utils
from core.llm import Message

CONVERSATION = [
    Message("user", "build it"),
    Message("assistant", "with what?"),
    Message("tool", "noise"),
    Message("user", "cmake"),
    Message("assistant", "done"),
]
REPLY = {
    "summary": "Built.",
    "key_points": ["use cmake", "k" * 200],
    "preferences": {"jobs": 3},
    "errors_learned": [{"error": "no ninja", "fix": "install it"}],
    "user_intents": ["no map", {"intent": ""}, {"intent": "stop"}],
}


@pytest.fixture
def answers(agent, model):
    """Gives the agent a model with these answers."""

    def connect(*replies):
        peer = model(*replies)
        agent.llm = peer.client()
        return peer

    return connect


@pytest.fixture
def summarize(act, store):
    """Saves the conversation and summarises it; the store's calls begin with the latter."""

    async def run(session="chat_1"):
        await act("save_conversation", session, history=CONVERSATION)
        store.reset_mock()
        return await act("summarize", session)

    return run


def entries(*rows):
    return [SimpleNamespace(**dict(zip(["role", "content", "key"], r, strict=False))) for r in rows]


async def test_a_conversation_is_saved_summarised_and_recalled(agent, act, answers, summarize):
    peer = answers(REPLY)
    points = "use cmake; " + "k" * 200
    assert await summarize() == {
        "summary_result": f"Built.\nkey points: {points}",
        "summarized_count": 5,
    }
    [[system, user]] = peer.conversations
    assert system == {"role": "system", "content": agent.SUMMARY_PROMPT}
    assert user["content"] == (
        "Please summarize the following conversation:\n\n"
        "[user] build it\n[assistant] with what?\n[user] cmake\n[assistant] done"
    )
    assert (await act("get_relevant", "chat_2", message="cmake"))["memory_context_prompt"] == (
        "## user preferences\n- jobs: 3\n\n"
        "## Historical errors (avoid repeating)\n- no ninja -> install it\n\n"
        f"## Related experience\n- {points[:200]}"
    )
    [recalled] = await agent.recall_memory("cmake", "2020-01")
    assert recalled["content"] == f"[chat_1] {points}"
    assert await act("summarize") == {} and len(peer.requests) == 1


async def test_a_group_keeps_what_it_learns_to_itself(store, answers, summarize):
    answers(REPLY | {"key_points": ["a", "b"]})
    await summarize("tovu_grp_3_99")
    session, group = {"session_id": "tovu_grp_3_99"}, {"session_id": "global_grp_99"}
    insight = {"content": "[tovu_grp] a; b", "summary": "a; b", "importance": 0.6}
    assert store.mock_calls[2:] == [
        call.save_summary(**session, summary="Built."),
        call.add_global(**group, key="user_pref", content="jobs: 3", importance=0.7),
        call.record_error_pattern(error="no ninja", fix="install it"),
        call.add_global(**group, key="conversation_insight", **insight),
        call.save_user_intent(**session, intent="stop", context="", importance=0.9),
    ]


async def test_the_transcript_holds_only_what_was_said(act, store, answers):
    peer = answers({})
    store.get_recent_for_summary.return_value = entries(
        ("user", " one \n  [TOVU header]\n\u3000\n[tovu two"),
        ("user", "[TOVU only]"),
        ("user", None),
        ("user", "长" * 600),
        ("assistant", "no key"),
        ("assistant", None, ""),
        ("assistant", "r" * 600, "reply"),
        ("assistant", "a call", "tool_call"),
        ("system", "rules"),
    )
    assert (await act("summarize"))["summarized_count"] == 9
    assert peer.conversations[0][1]["content"].split("\n")[2:] == [
        *("[user]  one  [tovu two", "[user] ", "[user] ", "[user] " + "长" * 500),
        *("[assistant] no key", "[assistant] ", "[assistant] " + "r" * 500),
    ]


@pytest.mark.parametrize(
    "users, tools, last_summary, logged",
    [
        (4, 0, "", "Conversation too short"),
        (2, 4, "", "filtered conversation too short"),
        (3, 2, "2025-01-01T11:55:01", "summary already exists within 5 minutes"),
        (3, 2, "2025-01-01T11:55:00", "Conversation incremental summary completed"),
        (3, 2, "2025-01-01T12:00:00+00:00", "Conversation incremental summary completed"),
        (3, 2, "just now", "Conversation incremental summary completed"),
        (3, 2, None, "Conversation incremental summary completed"),
    ],
)
async def test_when_the_model_is_asked(
    act, store, answers, monkeypatch, caplog, users, tools, last_summary, logged
):
    peer = answers({})
    monkeypatch.setattr(utils, "timestamp", lambda: "2025-01-01T12:00:00")
    rows = [("user", "u")] * users + [("tool", "t")] * tools
    store.get_recent_for_summary.return_value = entries(*rows)
    store._query_memories.return_value = [SimpleNamespace(created_at=last_summary)]
    state = await act("summarize")
    [line] = caplog.messages
    assert line.startswith(logged)
    assert bool(state) == bool(peer.requests) == ("completed" in logged)


@pytest.mark.parametrize(
    "reply, result, writes",
    [
        (dict.fromkeys(REPLY), "", 1),
        (REPLY | {"preferences": None, "key_points": "use"}, "Built.\nkey points: use", 4),
        (REPLY | {"errors_learned": None, "key_points": ""}, "Built.", 3),
        (REPLY | {"error": None}, None, 0),
        ("no JSON at all", None, 0),
    ],
)
async def test_loose_and_failed_replies(store, answers, summarize, reply, result, writes):
    answers(reply)
    state = await summarize()
    assert state.get("summary_result") == result and "memory_error" not in state
    assert len(store.mock_calls[2:]) == writes


@pytest.mark.parametrize(
    "wrong", [{"preferences": []}, {"errors_learned": ["text"]}, {"key_points": [1]}]
)
async def test_a_malformed_reply_fails_after_the_summary_is_saved(store, answers, summarize, wrong):
    answers(REPLY | wrong)
    assert list(await summarize()) == ["memory_error"]
    assert store.save_summary.called and not store.save_user_intent.called


async def test_the_reply_goes_to_the_store_that_the_agent_has_by_then(agent, store, summarize):
    async def ask(messages):
        agent.memory = Mock()
        return {"summary": "Built."}

    agent.llm, agent._call_llm_json = object(), ask
    await summarize()
    assert agent.memory.save_summary.called and not store.save_summary.called


async def test_without_a_model_the_store_is_not_read(store, summarize):
    assert await summarize() == {} and not store.mock_calls
