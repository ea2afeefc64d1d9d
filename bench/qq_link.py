"""The rate at which the QQ channel turns OneBot events into messages for the framework."""

import asyncio
import json
import multiprocessing
import socket
import struct
import time

import aiohttp
from aiohttp import web

from bench.harness import Row
from chatbot.qq_link import QQBot

EVENTS = 10_000
ROUNDS = 15


def frame(number: int) -> bytes:
    """A WebSocket text frame. Every other event is a mention in a group."""
    text = f"请总结一下第 {number} 号报告, and keep it short"
    event = {
        "time": 1_700_000_000 + number,
        "self_id": 10001,
        "post_type": "message",
        "message_type": "private",
        "sub_type": "friend",
        "message_id": number,
        "user_id": 20002,
        "font": 0,
        "sender": {"user_id": 20002, "nickname": "小明", "sex": "unknown", "age": 0},
    }
    if number % 2:
        text = f"[CQ:at,qq=10001] {text}"
        event |= {"message_type": "group", "sub_type": "normal", "group_id": 30003}
    payload = json.dumps(
        event | {"message": text, "raw_message": text}, ensure_ascii=False
    ).encode()
    return struct.pack("!BBH", 0x81, 126, len(payload)) + payload


def serve(listener: socket.socket) -> None:
    """Sends frames that were made beforehand, so that the client alone sets the pace."""
    frames = b"".join(map(frame, range(EVENTS)))

    async def login(request):
        return web.json_response({"status": "ok", "data": {"user_id": 10001}})

    async def events(request):
        connection = web.WebSocketResponse()
        await connection.prepare(request)
        request.transport.write(frames)
        await connection.receive()
        return connection

    app = web.Application()
    app.add_routes([web.get("/get_login_info", login), web.get("/", events)])
    web.run_app(app, sock=listener, print=None, shutdown_timeout=0)


async def bare_loop(url: str) -> float:
    async with aiohttp.ClientSession() as session:
        start = time.perf_counter()
        async with session.ws_connect(url) as connection:
            async for message in connection:
                if json.loads(message.data)["message_id"] == EVENTS - 1:
                    return time.perf_counter() - start


async def channel(url: str) -> float:
    end, last = asyncio.Future(), str(EVENTS - 1)

    class TimedBot(QQBot):
        async def _handle_message(self, message):
            if message.reply_to == last:
                end.set_result(time.perf_counter())

    bot = TimedBot(token=url, config={"ws_url": url})
    await bot.start()
    start = time.perf_counter()
    elapsed = await end - start
    await bot.stop()
    return elapsed


def run():
    with socket.create_server(("127.0.0.1", 0)) as listener:
        url = f"http://127.0.0.1:{listener.getsockname()[1]}"
        server = multiprocessing.Process(target=serve, args=[listener])
        server.start()
    try:
        rounds = [(asyncio.run(channel(url)), asyncio.run(bare_loop(url))) for _ in range(ROUNDS)]
    finally:
        server.kill()
        server.join()
    ours, bare = map(min, zip(*rounds, strict=True))
    yield Row("deliver 10,000 OneBot events", ours, "bare aiohttp read and decode", bare, 0.5)
