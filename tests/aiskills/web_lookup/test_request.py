import socket

import pytest
import requests

from aiskills.web_lookup import (
    _HEADERS,
    _build_error_suggestion,
    _get_last_error_status,
    _safe_request,
)
from tests.peers.http import Reply
from tests.peers.tls import Authority


@pytest.mark.parametrize(
    "call, method, target, body",
    [
        ({"method": "gEt", "data": "dropped"}, "GET", "/?p=1", b""),
        ({"method": "Post", "data": "é世", "json_data": {}}, "POST", "/?p=1", "é世".encode()),
        ({"method": "post", "data": "dropped", "json_data": {"a": 1}}, "POST", "/", b'{"a": 1}'),
        ({"method": "put", "data": "x", "json_data": {"a": 1}}, "PUT", "/?p=1", b"x"),
    ],
)
def test_what_each_method_sends(web, call, method, target, body):
    web.routes["/"] = Reply("fine")
    assert _safe_request(web.url + "/", params={"p": 1}, **call).text == "fine"
    (request,) = web.requests
    assert (request.method, request.target, request.body) == (method, target, body)


def test_given_headers_replace_the_browsers(web):
    _safe_request(web.url, {})
    _safe_request(web.url, {"Accept": "a/b"})
    default, own = (request.headers for request in web.requests)
    assert {name: default[name] for name in _HEADERS} == _HEADERS
    assert own["Accept"] == "a/b" and "Mozilla" not in own["User-Agent"]


@pytest.mark.parametrize(
    "status, line",
    [
        (429, "Rate limited ({}): Too many requests，Please retry later"),
        (403, "Access denied ({}): May be blocked by anti-crawler mechanism"),
        (404, "Page not found ({}): 404"),
        (418, "HTTP Error ({}): 418"),
        (503, "ServerError ({}): 503"),
    ],
)
def test_an_error_status_is_logged_and_kept_until_the_next_request(web, logged, status, line):
    web.routes = {
        "/": Reply(status=status),
        "/moved": Reply(status=302, headers={"Location": "/here"}),
        "/here": Reply("here"),
    }
    assert _safe_request(web.url) is None
    assert _get_last_error_status() == status
    assert _safe_request(web.url + "/moved").text == "here"
    assert _get_last_error_status() == 0
    assert logged("ERROR") == [line.format(web.url)]


def test_other_failures_are_told_apart(web, logged, monkeypatch):
    # The browser driver raises the client's default retries when it is imported, and a time-out
    # after a retry reads as a connection failure. The client's own default is what counts here.
    monkeypatch.setattr(requests.adapters, "DEFAULT_RETRIES", 0)
    web.routes["/"] = Reply(delay=60)
    assert _safe_request(web.url, timeout=0.3) is None
    with socket.socket() as deaf:
        deaf.bind(("127.0.0.1", 0))
        assert _safe_request(f"http://127.0.0.1:{deaf.getsockname()[1]}") is None
    assert _safe_request("no address") is None
    assert _safe_request(web.url, method="POST", data="\ud800") is None

    def time_out(*arguments, **options):
        raise requests.ConnectTimeout("too slow")

    monkeypatch.setattr(requests, "get", time_out)
    assert _safe_request(web.url) is None
    assert [line.split(" (")[0] for line in logged("ERROR")] == [
        "Request timed out",
        "Connection failed",
        "Request failed",
        "Request failed",
        "Connection failed",
    ]


def test_nothing_is_sent_to_an_untrusted_server(http, authority, logged):
    trusted = http({"/": Reply("fine")}, tls=authority.server_context())
    impostor = http({"/": Reply("lies")}, tls=Authority().server_context())
    assert _safe_request(trusted.url).text == "fine"
    assert _safe_request(impostor.url, {"Authorization": "secret"}) is None
    assert impostor.requests == [] and _get_last_error_status() == 0
    (line,) = logged("ERROR")
    assert line.startswith(f"Connection failed ({impostor.url}): ") and "CERTIFICATE" in line
    assert logged("WARNING") == []


def test_credentials_stay_out_of_the_log(web, logged):
    _safe_request("http://ann:se@cret@example.org/@ann?to=a@b")
    _safe_request("odd://secret@example.org")
    _safe_request(web.url, {"Authorization": "Bearer secret\n"})
    missing, odd, header = logged("ERROR")
    assert missing == "Page not found (http://***@example.org/@ann?to=a@b): 404"
    assert odd.startswith("Request failed (odd://***@example.org): ") and "secret" not in odd
    assert header.startswith(f"Request failed ({web.url}): ") and "secret" not in header


def test_only_an_unknown_kind_of_advice_shows_the_detail():
    assert _build_error_suggestion("timeout", "detail") == (
        "Request timed out，Suggestion：\n"
        "  1. Narrow search scope, reduce number of returned results\n"
        "  2. Retry later\n"
        "  3. tryuseuseitsheSearch engine"
    )
    assert _build_error_suggestion("disk", "full") == "Operation failed: full"
