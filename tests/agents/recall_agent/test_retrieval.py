from unittest.mock import call

import pytest


@pytest.mark.parametrize(
    "session, namespace",
    [
        ("chat_1", "global"),
        ("TOVU_GRP_7_1", "global"),
        ("tovu_grp_7_12_34", "global_grp_12_34"),
        ("tovu_grp_12345", "global_grp_tovu_grp_12345"),
    ],
)
async def test_an_empty_namespace_leaves_the_prompt_alone(act, store, session, namespace):
    assert await act("get_relevant", session, message="q", state={"memory_context_prompt": 1}) == {
        "memory_context_prompt": 1,
        "relevant_memories": {"global": [], "error_patterns": [], "preferences": []},
    }
    assert store.mock_calls == [
        call.search("q", session_id=namespace, limit=5),
        call.get_error_patterns(session_id=namespace, limit=3),
        call.get_preferences(session_id=namespace),
    ]


async def test_the_prompt_has_only_the_sections_that_hold_something(act, store):
    store.add_global(session_id="global", key="fact", content="tea is hot", importance=1)
    state = await act("get_relevant", message="tea")
    assert state["memory_context_prompt"] == "\n## Related experience\n- tea is hot"
    assert state["relevant_memories"]["global"] == [
        {"content": "tea is hot", "key": "fact", "summary": ""}
    ]

    for number in range(1, 9):
        await act("save_preference", pref_key="n", pref_value=number)
    state = await act("get_relevant", message="coffee")
    newest = [f"n: {number}" for number in range(4, 9)]
    assert state["memory_context_prompt"] == "\n- ".join(["## user preferences", *newest])
    assert state["relevant_memories"]["preferences"] == [{"content": text} for text in newest]


@pytest.mark.parametrize(
    "time_point, day",
    [
        ("2025-01", "2025-01-01"),
        ("2025-1-5", "2025-01-05"),
        ("2025-01-15 08:30", "2025-01-15"),
        ("2025year3month9day", "2025-03-01"),
        ("2025-13-0", "2025-13-00"),
        ("2025-３", "2025-03-01"),
        ("20250115", None),
        ("since 2025-01", None),
        (None, None),
    ],
)
async def test_a_date_alone_is_searched_once_if_it_is_understood(agent, store, time_point, day):
    assert await agent.recall_memory(time_point=time_point) == []
    search = call.search_by_time_range(
        session_id="", start_time=f"{day} 00:00:00", keyword="", limit=5
    )
    assert store.mock_calls == ([search] if day else [])


async def test_a_keyword_falls_back_to_the_wider_search(agent, store):
    store.add_global(session_id="global", key="fact", content="Tea is hot", importance=1)
    [exact] = await agent.recall_memory("Tea")
    assert list(exact) == ["content", "created_at", "key", "summary"]
    assert not store.search.called
    assert await agent.recall_memory("hot tea", "", "global", 2) == [exact]
    store.search.assert_called_once_with(
        query="hot tea", session_id="global", limit=2, mode="hybrid"
    )
    assert "<recall>" in agent.recall_memory.__doc__
