import asyncio
import logging
from urllib.parse import urlsplit

import pytest
from requests.adapters import HTTPAdapter

from aiskills import web_lookup


@pytest.fixture(autouse=True)
def tracker(monkeypatch):
    """A process-wide tracker that knows nothing yet."""
    monkeypatch.setattr(web_lookup.EngineHealthTracker, "_instance", None)
    return web_lookup.EngineHealthTracker.get_instance()


@pytest.fixture(autouse=True)
def web(http, monkeypatch):
    """A server that stands in for every outside host, with routes such as "/www.bing.com/search".

    `web.addresses` lists what the client was asked for, and `web.timeouts` its time-outs.
    """
    peer = http()
    peer.addresses, peer.timeouts = [], []
    send = HTTPAdapter.send

    def divert(adapter, request, **options):
        peer.addresses.append(request.url)
        peer.timeouts.append(options["timeout"])
        host = urlsplit(request.url).hostname
        if host != "127.0.0.1":
            request.url = f"{peer.url}/{host}{request.path_url}"
        return send(adapter, request, **options)

    monkeypatch.setattr(HTTPAdapter, "send", divert)
    return peer


@pytest.fixture
async def impatient(web, monkeypatch):
    """Makes the next wait run out at once. Lists the limits of all waits."""
    limits = []
    wait_for = asyncio.wait_for

    def shortened(awaitable, timeout):
        limits.append(timeout)
        return wait_for(awaitable, 0.1 if len(limits) == 1 else timeout)

    monkeypatch.setattr(asyncio, "wait_for", shortened)
    yield limits
    web.stopping.set()  # or closing the loop would wait for the abandoned request


@pytest.fixture
def logged(caplog):
    """Gives the module's log lines of one level."""
    caplog.set_level(logging.DEBUG, "orvalle.skills.search")
    return lambda level: [
        record.getMessage()
        for record in caplog.records
        if record.name == "orvalle.skills.search" and record.levelname == level
    ]
