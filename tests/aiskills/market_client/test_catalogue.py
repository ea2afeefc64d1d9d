import sys

import pytest

from tests.peers.http import Reply


async def test_search_and_explore_through_the_tool(with_tool, tool, registry):
    tool.does(r"""echo Searching... now >&2
        printf '{"slug": "a"}\r\n\n7\nnull\nlonely\n maps v1.2.0  ann  Street Maps  (0.910)\n'""")
    description = "v1.2.0 ann Street Maps (0.910)"
    hits = [{"slug": "a"}, 7, None]
    hits.append({"slug": "maps", "name": "maps", "description": description, "score": 0})
    assert await with_tool.search("a b; $(x)") == hits
    assert await with_tool.explore(limit=3) == hits
    online = ["--registry", registry.url, "--no-input"]
    assert tool.calls == [
        ["search", "a b; $(x)", "--limit", "20", *online],
        ["explore", "--sort", "newest", "--limit", "3", *online],
    ]


@pytest.mark.parametrize(
    "operation, script, logged",
    [
        ("search", "echo a b; printf oh >&2; exit 1", ["clawhub search failed: oh"]),
        ("search", r"printf 'a \377'", ["clawhub search error: 'utf-8' codec can't decode"]),
        ("explore", r"printf 'a \377'", ["clawhub explore error: 'utf-8' codec can't decode"]),
        ("explore", r"printf '\377' >&2; exit 1", []),
    ],
)
async def test_a_failing_tool_finds_nothing(
    with_tool, tool, registry, caplog, operation, script, logged
):
    tool.does(script)
    assert await getattr(with_tool, operation)("x") == []
    assert [message.partition(" byte")[0] for message in caplog.messages] == logged
    assert registry.requests == []


async def test_a_query_that_looks_like_an_option_goes_to_the_registry(with_tool, tool, registry):
    registry.routes["/api/v1/search"] = Reply([1])
    assert await with_tool.search("--registry=http://elsewhere.test") == [1]
    assert tool.calls == []


@pytest.mark.parametrize("library", ["API", "urllib"])
async def test_search_in_the_registry(without_tool, registry, monkeypatch, caplog, library):
    if library == "urllib":
        monkeypatch.setitem(sys.modules, "aiohttp", None)
    for body, hits in [([1, 2], [1, 2]), ({"results": [3]}, [3]), ({}, [])]:
        registry.routes["*"] = Reply(body)
        assert await without_tool.search("a b&c", 5) == hits
    await without_tool.explore("stars")
    assert [request.target for request in registry.requests[-2:]] == [
        "/api/v1/search?q=a+b%26c&limit=5",
        "/api/v1/search?q=&limit=20",
    ]
    assert caplog.messages == []

    for reply in [Reply({"results": "x"}), Reply("<html>"), Reply([1], status=404)]:
        registry.routes["*"] = reply
        assert await without_tool.search("x") == []
    assert len(caplog.messages) == 3
    assert all(line.startswith(f"ClawHub {library} search ") for line in caplog.messages)
    assert "404" in caplog.messages[-1]


@pytest.mark.parametrize(
    "script, details",
    [
        ("""echo '{"from": "tool"}'""", {"from": "tool"}),
        ("echo null", None),
        ("echo '{}'; exit 1", {"from": "registry"}),
        ("echo '[]'", {"from": "registry"}),
        ("echo words", {"from": "registry"}),
    ],
)
async def test_details_fall_back_to_the_registry(
    with_tool, tool, registry, caplog, script, details
):
    tool.does(script)
    registry.routes["/api/v1/skills/maps"] = Reply({"from": "registry"})
    assert await with_tool.get_skill_info("maps") == details
    assert tool.calls == [["inspect", "maps", "--json", "--registry", registry.url, "--no-input"]]
    assert caplog.messages == []


async def test_only_missing_details_are_logged(without_tool, registry, caplog):
    registry.routes["/api/v1/skills/maps/moderation"] = Reply({"verdict": "clean"})
    registry.routes["/api/v1/skills/odd/moderation"] = Reply([1])
    assert await without_tool.get_moderation("maps") == {"verdict": "clean"}
    assert registry.requests[0].headers["Accept"] == "application/json"
    assert await without_tool.get_moderation("odd") is None
    assert await without_tool.get_moderation("none") is None
    assert await without_tool.get_skill_info("none") is None
    assert caplog.messages == ["Get skill detailsFailed: HTTP Error 404: Not Found"]
