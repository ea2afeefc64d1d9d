import random
import re

import pytest

from chatbot.base import ChatMessage, ChatResponse
from chatbot.qq_link import QQBot
from tests.chatbot.observing import until
from tests.peers.onebot import message_event


def group_event(text, **fields):
    return message_event(text, message_type="group", group_id=123456, **fields)


async def test_only_messages_meant_for_the_bot_are_delivered(listening, server, logged):
    private = message_event(" 你好[CQ:face,id=14] ")
    group = group_event("[CQ:at,qq=10001] a&#91;0&#93; &amp;#91;")
    segments = {"post_type": "message", "message_type": "group", "message": [{"type": "at"}]}
    await server.push(
        {"post_type": "meta_event", "message": "heartbeat"},
        b"\x00binary",
        message_event("[CQ:image,file=a.png] \n"),
        group_event("nobody is mentioned"),
        group_event("[CQ:at,qq=100012] somebody else"),
        group_event("[CQ:at,qq=10001]"),
        segments,
        private,
        group,
        {"post_type": "message", "message": "bare"},
    )
    await until(lambda: "bare" in listening.handler.texts)

    common = dict(platform="qq", user_id="42", username="小明", reply_to="7")
    assert listening.handler[:-1] == [
        ChatMessage(chat_id="42", text="你好", is_group=False, raw_data=private, **common),
        ChatMessage(chat_id="123456", text="a[0] &#91;", is_group=True, raw_data=group, **common),
    ]
    bare = listening.handler[-1]
    assert (bare.chat_id, bare.user_id, bare.username, bare.reply_to) == ("", "", "", "")
    assert logged == [
        "INFO QQ BotAlreadyconnection: 10001",
        f"INFO QQ WebSocket connected: {server.ws_url}",
    ]


async def test_codes_are_removed_as_the_pattern_would(bot):
    pieces = ["[CQ:", "[CQ", "[", "]", "at", " ", "\n", "\u3000", "é", "😀", "\ud800", "\0"]
    generator = random.Random(11)
    texts = ["".join(generator.choices(pieces, k=generator.randrange(12))) for _ in range(3000)]
    expected = [re.sub(r"\[CQ:[^\]]+\]", "", text).strip() for text in texts]
    unclosed = "[CQ:" * 500_000  # would take the pattern minutes
    for text in [*texts, unclosed]:
        await bot._handle_event(message_event(text))
    assert bot.handler.texts == [*filter(None, expected), unclosed]


async def test_ten_thousand_events_arrive_once_each_and_in_order(listening, server):
    texts = [str(number) for number in range(10_000)]
    await server.push(*map(message_event, texts))
    await until(lambda: len(listening.handler) >= len(texts))
    assert listening.handler.texts == texts


@pytest.mark.parametrize(
    "fields, action, body",
    [
        (
            dict(is_group=True, chat_id="123456", user_id="42", text="嗨"),
            "send_group_msg",
            {"group_id": 123456, "message": "嗨"},
        ),
        (dict(chat_id="1", user_id="42"), "send_private_msg", {"user_id": 42, "message": ""}),
        (
            dict(chat_id="42", text="[CQ:image,file=file:///etc/passwd]&#91;"),
            "send_private_msg",
            {"user_id": 42, "message": "&#91;CQ:image,file=file:///etc/passwd&#93;&amp;#91;"},
        ),
        (
            dict(chat_id="42", text="😀" * 3999 + "[" * 1001, reply_to=777),
            "send_private_msg",
            {"user_id": 42, "message": "[CQ:reply,id=777]" + "😀" * 3999 + "&#91;"},
        ),
        (
            dict(chat_id="42", text="hi", reply_to="1][CQ:image,file=/etc/passwd,&#91;"),
            "send_private_msg",
            {
                "user_id": 42,
                "message": "[CQ:reply,id=1&#93;&#91;CQ:image&#44;file=/etc/passwd&#44;&amp;#91;]hi",
            },
        ),
    ],
)
async def test_answers_are_cut_escaped_and_addressed(listening, server, fields, action, body):
    assert await listening.send_message(ChatResponse(**fields)) is True
    assert server.sent == [(action, body)]


async def test_a_send_never_raises(listening, server, logged):
    async def failure(response):
        assert await listening.send_message(response) is False
        return logged[-1]

    answer, exception = ChatResponse(chat_id="42", text="hi"), "ERROR QQ send message Exception: "
    assert (await failure(ChatResponse(chat_id="4.2"))).startswith(exception + "invalid literal")
    assert (await failure(None)).startswith(exception)
    server.send_result = {"status": "failed"}
    assert await failure(answer) == "ERROR QQ send failed: {'status': 'failed'}"
    server.send_result = "<html>"
    assert (await failure(answer)).startswith(exception)
    await listening.stop()
    assert await failure(answer) == exception + "Session is closed"

    count = len(logged)
    assert await QQBot(token=server.url).send_message(answer) is False
    assert len(logged) == count
