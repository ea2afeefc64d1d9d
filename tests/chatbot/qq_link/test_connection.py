import asyncio

import pytest

from chatbot.base import ChatResponse
from chatbot.qq_link import QQBot
from tests.chatbot.observing import channel_tasks, until
from tests.isolated import run_python
from tests.peers.http import Reply
from tests.peers.onebot import message_event

CANNOT_CONNECT = "WARNING Cannot connect to oneBot API ({url}): "


@pytest.mark.parametrize(
    "login, line",
    [
        ({"status": "ok", "data": {}}, "INFO QQ BotAlreadyconnection: 555"),
        ({"status": "failed"}, "WARNING QQ connection test failed: {'status': 'failed'}"),
        ({"status": "ok"}, CANNOT_CONNECT),
        ("<html>", CANNOT_CONNECT),
    ],
)
async def test_a_poor_login_answer_keeps_the_configured_id(bot, server, logged, login, line):
    server.login = login
    await bot.start()
    await until(lambda: server.sockets)
    await server.push(message_event("[CQ:at,qq=555]hi", message_type="group"))
    await until(lambda: bot.handler.texts == ["hi"])
    assert logged[0].startswith(line.replace("{url}", server.url))


async def test_a_silent_server_does_not_hold_up_the_start(bot, http, logged):
    bot.api_url = http({"*": Reply(delay=600)}).url
    await asyncio.wait_for(bot.start(), 60)
    assert logged[0] == CANNOT_CONNECT.format(url=bot.api_url)


@pytest.mark.parametrize(
    "address, shown",
    [
        ("ws://{host}/events?access_token={secret}", "connected: {address}"),
        ("ws://bot:{secret}@{host}/events?a=1&access_token={secret}&b=2", "connected: {address}"),
        ("ws://bot@{host}/events?my_access_token=a:b@c&access_token=", "connected: {address}"),
        ("ws://{host}/refused?access_token={secret}", "/refused?access_token=***'"),
        ("ws://bot:{secret}@{host}99999/?access_token={secret}", "Exception: {address}"),
    ],
)
async def test_credentials_in_an_address_are_not_logged(bot, server, logged, address, shown):
    host, secret = server.url.removeprefix("http://"), "hush @:hush"
    bot.api_url = f"http://bot:{secret}@{host}99999"
    bot.ws_url = address.format(host=host, secret=secret)
    await bot.start()
    await until(lambda: len(logged) == 2)
    await bot.send_message(ChatResponse(chat_id="42"))

    assert logged[0].startswith(CANNOT_CONNECT.format(url=f"http://bot:***@{host}99999"))
    assert logged[1].endswith(shown.format(address=address.format(host=host, secret="***")))
    assert len(logged) == 3 and "hush" not in str(logged)


async def test_without_an_address_nothing_starts(logged):
    bot = QQBot(token=None)
    await bot.start()
    assert (bot.api_url, bot._session, bot._running) == ("", None, False)
    assert logged == ["ERROR QQ oneBot API address not configured"]


def test_the_module_loads_without_aiohttp():
    child = run_python("""
        import asyncio, sys
        sys.modules["aiohttp"] = None
        from chatbot import qq_link
        asyncio.run(qq_link.QQBot(token="http://127.0.0.1:1").start())
        print(qq_link.HAS_AIOHTTP)
    """)
    assert child.stdout == "False\n"
    assert child.stderr == "Please install aiohttp: pip install aiohttp\n"


@pytest.mark.parametrize("cancel", [False, True])
async def test_without_a_socket_address_it_sends_until_it_is_ended(bot, pauses, logged, cancel):
    bot.ws_url = ""
    running = asyncio.create_task(bot.start())
    await until(lambda: len(pauses) > 1)
    assert logged[-1] == "INFO QQ Botuse HTTP API modestyle(Justsendsend)"
    assert await bot.send_message(ChatResponse(chat_id="42"))

    running.cancel() if cancel else await bot.stop()
    await asyncio.wait([running])
    assert (running.cancelled(), bot._running, bot._session.closed) == (cancel, False, True)


@pytest.mark.parametrize(
    "ending, expected_pauses",
    [
        ("close", []),
        ("drop", []),
        ("not JSON", [5]),
        ("[]", [5]),
        (message_event("", raw_message=["not text"]), [5]),
    ],
    ids=str,
)
async def test_an_ended_connection_is_reopened(
    listening, server, pauses, logged, ending, expected_pauses
):
    await server.push(message_event("before"))
    if ending == "close":
        await server.sockets[0].close()
    elif ending == "drop":
        server.drop()
    else:
        await server.push(ending)
    await until(lambda: server.connections == 2 and len(server.sockets) == 1)
    await server.push(message_event("after"))
    await until(lambda: listening.handler.texts == ["before", "after"])

    errors = [line for line in logged if line.startswith("ERROR QQ WebSocket Exception: ")]
    assert (pauses, len(errors)) == (expected_pauses, len(expected_pauses))


async def test_a_failed_turn_costs_only_its_own_message(listening, server, logged):
    await server.push(message_event("boom"), message_event("next"))
    await until(lambda: listening.handler.texts == ["boom", "next"])
    assert (server.connections, logged[2:]) == (1, ["ERROR QQ WebSocket Exception: turn failed"])
    with pytest.raises(RuntimeError):
        await listening._handle_event(message_event("boom"))


@pytest.mark.parametrize("when", ["connected", "pausing"])
async def test_stop_leaves_nothing_behind(listening, server, pauses, logged, when):
    pauses.scale = 100
    if when == "pausing":
        await server.push("not JSON")
        await until(lambda: pauses)
    await listening.stop()
    assert (channel_tasks(), listening._session.closed) == ([], True)
    assert logged[-1] == "INFO QQ BotAlreadystopstop"
    await until(lambda: not server.sockets)


async def test_restarts_leave_one_listener_and_one_client(listening, server, pauses):
    pauses.scale = 100
    await server.push("not JSON")
    await until(lambda: pauses)
    await listening.stop()
    await listening.start()
    replaced = listening._session
    await asyncio.gather(listening.start(), listening.stop(), listening.start(), listening.start())

    assert (len(channel_tasks()), replaced.closed, listening._session.closed) == (1, True, False)
    await until(lambda: len(server.sockets) == 1)
    await server.push(message_event("once"))
    await until(lambda: listening.handler.texts == ["once"])


@pytest.mark.parametrize("restart", [False, True])
async def test_a_turn_may_stop_its_own_channel(listening, server, restart):
    finished = []

    async def handler(message):
        if message.text == "stop":
            await listening.stop()
            if restart:
                await listening.start()
        finished.append(message.text)

    listening.handler = handler
    await server.push(message_event("stop"), message_event("buffered"))
    if restart:
        await until(lambda: server.connections == 2 and len(server.sockets) == 1)
        assert (len(channel_tasks()), finished[0]) == (1, "stop")
    else:
        await until(lambda: not channel_tasks())
        assert finished == ["stop"]
