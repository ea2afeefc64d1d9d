import asyncio
import logging

import pytest


class Pauses(list):
    """The lengths of the sleeps so far. Each really takes `scale` times as long."""

    scale = 0.02


@pytest.fixture
def pauses(monkeypatch):
    recorded, sleep = Pauses(), asyncio.sleep

    def shortened(seconds):
        if seconds:
            recorded.append(seconds)
        return sleep(seconds * recorded.scale)

    monkeypatch.setattr(asyncio, "sleep", shortened)
    return recorded


@pytest.fixture
def logged(caplog):
    """The channels' log as "LEVEL text" lines. Unlike caplog's, it includes the test's set-up."""
    lines, handler, logger = [], logging.Handler(), logging.getLogger("orvalle.chatbot")
    handler.emit = lambda record: lines.append(f"{record.levelname} {record.getMessage()}")
    caplog.set_level(logging.DEBUG, logger.name)
    logger.addHandler(handler)
    yield lines
    logger.removeHandler(handler)
