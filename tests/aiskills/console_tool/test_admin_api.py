import asyncio
import json
import logging
import random
import sys
from urllib.parse import unquote

import aiohttp
import pytest

from aiskills.console_tool import AdminApiSkill
from tests.peers.http import Reply

OUTSIDE = "API path must start with /api/"
FORBIDDEN = "Forbidden to call sensitive interface: "
JSON = {"Content-Type": "application/json"}


@pytest.fixture
def server(http, monkeypatch):
    peer = http({"*": Reply({"ok": True})})
    monkeypatch.setenv("ORVALLE_PORT", str(peer.port))
    monkeypatch.setenv("ORVALLE_API_TOKEN", "secret")
    return peer


async def admin(path, **call):
    return await AdminApiSkill().execute(path=path, **call)


def test_the_address_is_fixed_at_its_first_use(monkeypatch):
    skill = AdminApiSkill()
    assert skill._get_base_url() == "http://127.0.0.1:8767"
    monkeypatch.setenv("ORVALLE_HOST", "admin.test")
    assert skill._get_base_url() == "http://127.0.0.1:8767"
    assert AdminApiSkill()._get_base_url() == "http://admin.test:8767"


async def test_no_spelling_of_a_refused_route_is_sent(server):
    assert (await admin("")).error == "API path not specified"
    for path in [
        "/api",
        "api/agents",
        "//api/agents",
        "/api/../admin",
        "/api/%2e%2E/admin",
        "/api/..?/api/",
        "/hooks/..%2Fapi%2Fagents",
        "%2Fapi%2Fconfig%2Fset%2F@elsewhere.test/",
        "@elsewhere.test/../api/config/set",
    ]:
        assert (await admin(path)).error == OUTSIDE, path
    for path in [
        *AdminApiSkill.BLOCKED_PATHS,
        "/api/shutdown?x=1",
        "/api/shutdown#\nx",
        "/api/%73hutdown",
        "/api/shut\t\r\ndown",
        "/api/shut\udc80down",
        "/api/./shutdown",
        "/api/config/set/../export",
        "/api/config/set/.%2e/export",
        "/api/config%2Fexport",
        "/api/a%2Fb/../shutdown",
        "/api/a%2F..%2Fshutdown",
        "/api/../../api/shutdown",
    ]:
        assert (await admin(path, method="POST")).error == FORBIDDEN + path, path
    assert server.requests == []


async def test_the_guards_agree_with_what_arrives(server):
    """Whatever the client library makes of a path, the guards have foreseen it."""
    pieces = "/ / /.. /.. /. . %2e %2F %25 % ? # \t \udc80 /api /shutdown /config/set x".split(" ")
    generator = random.Random(7)
    for _ in range(400):
        path = "/api" + "".join(generator.choices(pieces, k=generator.randint(1, 4)))
        await admin(path + generator.choice(["/shutdown", "/config/set"]))
    assert len(server.requests) > 100
    for request in server.requests:
        route = unquote(request.path)
        assert route.startswith("/api/") and route not in AdminApiSkill.BLOCKED_PATHS
        if "%2F" not in request.path:
            sensitive = AdminApiSkill()._is_sensitive_path(route)
            assert ("X-API-Token" in request.headers) == sensitive, request.target


async def test_the_token_goes_to_sensitive_routes_only(server, monkeypatch):
    for path, token in [
        ("/api/config/set", "secret"),
        ("/api/config/%73et?x=1", "secret"),
        ("/api/shutdown/", "secret"),
        ("/api/update/apply/now", "secret"),
        ("/api/config/settings", None),
        ("/api/config/set/../../models", None),
    ]:
        assert (await admin(path)).success
        assert server.requests[-1].headers["X-API-Token"] == token, path
    monkeypatch.setenv("ORVALLE_API_TOKEN", "")
    assert (await admin("/api/config/set")).success
    assert "X-API-Token" not in server.requests[-1].headers


@pytest.mark.parametrize(
    "path, call, sent",
    [
        (
            "/api/x",
            {"query": '{"a": [1, 2], "b": "é &", "c": {"d": null}}'},
            "GET /api/x?a=1&a=2&b=%C3%A9+%26&c=%7B'd':+None%7D ",
        ),
        ("/api/x?k=v", {"query": {"a": 1}, "body": {"b": 1}}, "GET /api/x?k=v&a=1 "),
        ("/api/x", {"query": "a=1", "method": "post", "body": '{"b":1}'}, 'POST /api/x {"b": 1}'),
        ("/api/x", {"query": {"a": []}, "method": "PUT", "body": "{b"}, 'PUT /api/x "{b"'),
        ("/api/x", {"query": "[1]", "method": "POST", "body": "{}"}, "POST /api/x "),
        ("/api/x", {"method": "patch", "body": [1], "_agent_path": "3"}, "PATCH /api/x "),
    ],
)
async def test_what_is_sent(server, path, call, sent):
    await admin(path, **call)
    (request,) = server.requests
    assert f"{request.method} {request.target} {request.body.decode()}" == sent
    assert request.headers["Content-Type"] == request.headers["Accept"] == "application/json"


@pytest.mark.parametrize(
    "reply, data, output",
    [
        (Reply({"名": [1]}), {"名": [1]}, '{\n  "名": [\n    1\n  ]\n}'),
        (Reply(["x" * 40000]), ["x" * 40000], '[\n  "' + "x" * 29995),
        (Reply(b'"text"', headers=JSON), "text", "text"),
        (Reply(b"null", headers=JSON), None, "None"),
        (Reply(b"{oops", headers=JSON), {"raw": "{oops"}, '{\n  "raw": "{oops"\n}'),
        (Reply("1" * 3000), {"raw": "1" * 2000}, json.dumps({"raw": "1" * 2000}, indent=2)),
    ],
    ids=["object", "long", "string", "null", "mislabelled", "html"],
)
async def test_successful_replies(server, reply, data, output):
    server.routes["*"] = reply
    result = await admin("/api/x")
    assert (result.success, result.data, result.output) == (True, data, output)


@pytest.mark.parametrize(
    "body, reason",
    [
        ({"error": "not found", "message": "m"}, "not found"),
        ({"message": {"code": 1}}, "{'code': 1}"),
        ({"error": None, "message": "m"}, "HTTP 400"),
        (["error"], "HTTP 400"),
    ],
)
async def test_error_replies(server, body, reason):
    server.routes["*"] = Reply(body, status=400)
    result = await admin("/api/x")
    assert (result.success, result.data) == (False, body)
    assert result.error == f"API Error (400): {reason}"


async def test_the_agent_limit(server):
    server.routes["*"] = Reply({"agents": list("abcde")})
    for path in ["/api/agents", "/api/%61gents?x=1", "/api/x/../agents"]:
        result = await admin(path, method="POST")
        assert result.error == (
            "Agent count limit reached (5/5). Cannot create more agents. Maximum 5 agents allowed."
        )
        assert result.data == {"agent_limit_reached": True, "current_count": 5, "max_agents": 5}
    assert [(r.method, r.target) for r in server.requests] == [("GET", "/api/agents")] * 3

    generous = AdminApiSkill()
    generous.MAX_AGENTS = 6
    assert (await generous.execute(method="POST", path="/api/agents")).success
    assert (await admin("/api/agents/", method="POST")).success
    assert (await admin("/api/agents", method="PUT")).success


@pytest.mark.parametrize(
    "listing, logged",
    [(Reply({"agents": [0] * 9}, status=500), 0), (Reply("page"), 1), (Reply({"agents": 9}), 1)],
)
async def test_an_agent_is_created_when_the_count_is_unknown(server, caplog, listing, logged):
    caplog.set_level(logging.DEBUG, "orvalle.skills.admin_api")
    server.routes["*"] = lambda request: listing if request.method == "GET" else Reply({"id": 6})
    assert (await admin("/api/agents", method="POST")).data == {"id": 6}
    assert caplog.text.count("Agent count pre-check failed (non-blocking): ") == logged


async def test_time_limits(server, monkeypatch):
    limits = []
    timeout = aiohttp.ClientTimeout
    monkeypatch.setattr(
        aiohttp, "ClientTimeout", lambda total: limits.append(total) or timeout(total=total)
    )
    await admin("/api/agents", method="POST")
    await admin("/api/uploads")
    assert limits == [10, 60, 120]


async def test_failures_of_the_exchange(monkeypatch, caplog):
    monkeypatch.setenv("ORVALLE_PORT", "1")
    error = (await admin("/api/agents", method="POST")).error
    assert error.startswith("API call exception: Cannot connect")
    assert caplog.messages[-1].startswith("admin-api call failed: POST /api/agents - Cannot ")

    monkeypatch.setitem(sys.modules, "aiohttp", None)
    assert (await admin("/api/x")).error == "aiohttp not installed，Cannot call API"
    with pytest.raises(TypeError):
        await admin(5)


async def test_cancellation_closes_the_session(server, monkeypatch):
    sessions = []
    session = aiohttp.ClientSession
    monkeypatch.setattr(
        aiohttp, "ClientSession", lambda: sessions.append(session()) or sessions[-1]
    )
    server.routes["*"] = Reply(delay=120)
    call = asyncio.create_task(admin("/api/agents", method="POST"))
    while not server.requests:
        await asyncio.sleep(0.01)
    call.cancel()
    with pytest.raises(asyncio.CancelledError):
        await call
    assert [s.closed for s in sessions] == [True]
