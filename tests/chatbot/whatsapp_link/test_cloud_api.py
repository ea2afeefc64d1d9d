import asyncio
import socket
import ssl

import aiohttp
import pytest

from chatbot import whatsapp_link
from chatbot.base import ChatMessage, ChatResponse
from chatbot.whatsapp_link import WhatsAppBot
from tests.chatbot.observing import Inbox, until
from tests.peers.http import Reply

ANSWER = ChatResponse(chat_id="4917", text="hi")


def cloud_bot(token="secret", **config):
    return WhatsAppBot(token=token, config={"phone_number_id": 1055, **config}, handler=Inbox())


@pytest.fixture
def graph(http, authority, monkeypatch):
    """A loopback server that this process reaches, and trusts, as graph.facebook.com."""
    peer = http({"*": Reply({})}, tls=authority.server_context("graph.facebook.com"))
    resolve = socket.getaddrinfo

    def redirect(host, port, *arguments, **options):
        assert (host, port) == ("graph.facebook.com", 443)
        return resolve("127.0.0.1", peer.port, socket.AF_INET, socket.SOCK_STREAM)

    monkeypatch.setattr(socket, "getaddrinfo", redirect)
    monkeypatch.setattr(aiohttp.connector, "_SSL_CONTEXT_VERIFIED", ssl.create_default_context())
    return peer


@pytest.fixture
async def started(pauses, logged):
    bot = cloud_bot()
    running = asyncio.create_task(bot.run())
    await until(lambda: pauses)
    yield bot
    assert not running.done()
    await bot.stop()
    await running


async def test_an_answer_is_cut_and_posted(started, graph):
    assert await started.send_message(ChatResponse(chat_id="4917", text="😀" * 5000)) is True
    [request] = graph.requests
    assert (request.method, request.target) == ("POST", "/v18.0/1055/messages")
    assert request.headers["Authorization"] == "Bearer secret"
    assert request.headers.get_all("Content-Type") == ["application/json"]
    assert request.json == {
        "messaging_product": "whatsapp",
        "to": "4917",
        "type": "text",
        "text": {"body": "😀" * 4096},
    }


async def test_the_status_alone_tells_that_a_message_was_accepted(started, graph):
    graph.routes["*"] = Reply("cut short", headers={"Content-Length": 100})
    assert await started.send_message(ANSWER) is True


async def test_a_failed_send_is_logged(started, graph, logged, monkeypatch):
    async def failure():
        assert await started.send_message(ANSWER) is False
        return logged[-1]

    graph.routes["*"] = Reply("é" * 300, status=201)
    assert await failure() == "ERROR WhatsApp send failed (201): " + "é" * 200
    graph.stop()
    assert (await failure()).startswith("ERROR Cloud API send failed: Cannot connect")
    monkeypatch.setattr(whatsapp_link, "HAS_AIOHTTP", False)
    assert await failure() == "ERROR Please install aiohttp: pip install aiohttp"


async def test_only_a_started_channel_sends(graph, logged):
    tokenless, bot = cloud_bot(token=""), cloud_bot()
    await tokenless.run()
    await bot.start()
    assert await tokenless.send_message(ANSWER) is False
    assert await bot.send_message(ChatResponse(text="to nobody")) is False
    assert await bot.generate_qr_code() == ""
    await bot.stop()
    assert await bot.send_message(ANSWER) is False
    assert graph.requests == []
    assert logged == [
        "ERROR WhatsApp Access token not configured",
        "INFO WhatsApp Cloud API mode started",
        "INFO Cloud API mode does not need QR code",
        "INFO WhatsApp Bot stopped",
    ]


@pytest.mark.parametrize(
    "configured, mode, token, answer",
    [
        ("Word", "subscribe", "Word", "1234"),
        ("Word", "subscribe", "word", None),
        ("Word", "unsubscribe", "Word", None),
        ("", "subscribe", "", None),
        (None, "subscribe", None, None),
    ],
)
def test_the_handshake_needs_the_configured_token(configured, mode, token, answer):
    assert cloud_bot(verify_token=configured).verify_webhook(mode, token, "1234") == answer


def text_item(body, sender="1"):
    return {"type": "text", "from": sender, "id": "m1", "timestamp": "17", "text": {"body": body}}


def entry(*messages, **value):
    return {"changes": [{"value": {"messages": list(messages), **value}}]}


async def test_a_payload_gives_its_text_messages_in_order(logged):
    bot = cloud_bot()
    contacts = [{"wa_id": "1", "profile": {"name": "Ann"}}, {"wa_id": "2"}]
    entries = [
        entry(text_item("a"), {"type": "image"}, text_item("b", "2"), contacts=contacts),
        {"changes": [{"value": {"statuses": [{}]}}, {}]},
        entry(text_item("c"), {"type": "text"}),
    ]
    await bot.handle_webhook_event({"entry": entries})
    assert bot.handler[0] == ChatMessage(
        platform="whatsapp",
        chat_id="1",
        user_id="1",
        username="Ann",
        text="a",
        is_group=False,
        reply_to="m1",
        raw_data={"timestamp": "17", "msg_id": "m1"},
    )
    assert [(m.username, m.text) for m in bot.handler[1:]] == [("", "b"), ("1", "c"), ("", "")]
    assert logged == []


async def test_a_failed_turn_is_skipped_but_a_malformed_item_ends_the_payload(logged):
    bot, failed = cloud_bot(), "ERROR processing webhook event failed: "
    items = [text_item("boom"), text_item("next"), {"type": "text", "text": 1}, text_item("lost")]
    await bot.handle_webhook_event({"entry": [entry(*items), entry(text_item("lost"))]})
    await bot.handle_webhook_event(None)
    assert bot.handler.texts == ["boom", "next"]
    assert logged == [
        failed + "turn failed",
        failed + "'int' object has no attribute 'get'",
        failed + "'NoneType' object has no attribute 'get'",
    ]
