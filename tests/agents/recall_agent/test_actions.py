import asyncio
from unittest.mock import call

import pytest

from agents.base import AgentContext
from agents.recall_agent import RecallAgent
from core.llm import Message


async def test_a_conversation_is_saved_pruned_and_loaded(act, store, app_config, caplog):
    app_config.memory.max_session = 3
    history = [Message(role, role * 2) for role in "system user tool function assistant".split()]
    assert await act("save_conversation", history=history) == {}
    keys = [saved.kwargs["key"] for saved in store.add_session.mock_calls]
    assert keys == ["conv_system", "conv_user", "conv_tool", "conv_assistant"]
    assert await act("get_context") == {
        "conversation_context": [history[index].to_dict() for index in (1, 2, 4)]
    }
    assert caplog.messages == [
        "Conversation saved to session memory (session=chat_1)",
        "loaded conversation context: 3 items/entries",
    ]


async def test_progress_is_saved_and_loaded(act):
    await act("save_progress", progress_data={"step": 2, "file": "a.txt"}, state={"note": 1})
    await act("save_progress", progress_data=["no map"], state={"task_status": "done"})
    assert (await act("get_progress"))["task_progress"] == [
        {"key": "step", "content": "2", "metadata": {}},
        {"key": "file", "content": "a.txt", "metadata": {}},
        {"key": "task_status", "content": "in progress", "metadata": {"note": 1}},
        {"key": "task_status", "content": "done", "metadata": {"task_status": "done"}},
    ]


async def test_search_covers_its_own_session_and_cuts_long_hits(act, store):
    await act("save_progress", progress_data={"log": "needle" + "草" * 2500})
    await act("save_progress", "other", progress_data={"log": "needle"})
    [hit] = (await act("search", message="needle"))["search_results"]
    assert list(hit) == ["id", "key", "content", "summary", "importance", "created_at"]
    assert (hit["content"], hit["importance"]) == ("needle" + "草" * 1994, 0.7)
    await act("search", message="needle", search_query="", search_limit=2)
    assert store.search.mock_calls == [
        call("needle", session_id="chat_1", limit=10),
        call("", session_id="chat_1", limit=2),
    ]


async def test_errors_and_preferences_are_saved_only_when_given(act, store):
    await act("record_error", error=None, fix="retry")
    await act("record_error", error="boom")
    await act("save_preference", pref_key="size")
    await act("save_preference", pref_value=12)
    await act("save_preference", "tovu_grp_7_1", pref_key="size", pref_value=12)
    assert store.mock_calls == [
        call.record_error_pattern(error="boom", fix="", session_id="chat_1"),
        call.add_global(
            session_id="global",
            key="user_pref",
            content="size: 12",
            summary="size=12",
            importance=0.7,
        ),
    ]


@pytest.mark.parametrize("action", ["", "Search", " search", "_init__", ["search"]])
async def test_an_unknown_action_only_warns(act, store, caplog, action):
    assert await act(action) == {}
    assert caplog.messages == [f"Unknown memory operation: {action}"]
    assert not store.mock_calls


async def test_without_a_store_nothing_happens(act, agent, caplog):
    agent.memory = None
    for action in ["save_conversation", "get_context", "search", "summarize", "get_relevant"]:
        assert await act(action) == {}
    assert await agent.recall_memory("word") == []
    assert not caplog.messages


async def test_a_failure_is_reported_and_what_was_done_stays(act, store, caplog):
    state = await act("save_conversation", history=[Message("user", "kept"), 3])
    reason = "'int' object has no attribute 'role'"
    assert caplog.messages == [f"memory agent processing failed: {reason}"]
    assert not store.prune_conversation.called
    assert await act("get_context", state=state) == {
        "memory_error": reason,
        "conversation_context": [{"role": "user", "content": "kept"}],
    }


async def test_a_subclass_handler_is_used_and_can_be_cancelled():
    class Slow(RecallAgent):
        async def _search(self, context, session_id):
            await asyncio.Event().wait()

    context = AgentContext(metadata={"memory_action": "search"})
    with pytest.raises(TimeoutError):
        await asyncio.wait_for(Slow().process(context), 0.01)
    assert context.working_memory == {}
