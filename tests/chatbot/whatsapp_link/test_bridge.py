"""The bridge transport, against real node running puppet_bridge.mjs."""

import asyncio
import errno
import json
import os
import shutil
import signal
from pathlib import Path

import pytest

from chatbot import whatsapp_link
from chatbot.base import ChatMessage, ChatResponse
from tests.chatbot.observing import Inbox, channel_tasks, until

READ_ERROR = "ERROR bridge output read Exception: "


@pytest.fixture
def directory(tmp_path, monkeypatch):
    monkeypatch.setattr(whatsapp_link, "__file__", str(tmp_path / "whatsapp_link.so"))
    bridge = tmp_path / "whatsapp_bridge"
    (bridge / "node_modules").mkdir(parents=True)
    shutil.copy(Path(__file__).with_name("puppet_bridge.mjs"), bridge / "bridge.mjs")
    return bridge


def started_pids(directory):
    record = directory / "started"
    return record.read_text().split()[::2] if record.exists() else []


def living_pids(directory):
    return [pid for pid in started_pids(directory) if Path("/proc", pid).exists()]


@pytest.fixture
async def bot(directory, pauses, logged):
    pauses.scale = 0.1
    channel = whatsapp_link.WhatsAppBot(token="plays no part", handler=Inbox())
    yield channel
    await channel.stop()
    assert (living_pids(directory), channel_tasks(), channel._bridge_process) == ([], [], None)


@pytest.fixture
async def running(bot):
    task = asyncio.create_task(bot.run())
    await until(bot.get_qr_code)
    yield bot
    task.cancel()


def message(text, sender="49@s.whatsapp.net", **fields):
    return {"type": "message", "from": sender, "text": text, **fields}


async def emit(bot, *lines, to="print"):
    text = "\n".join(line if isinstance(line, str) else json.dumps(line) for line in lines)
    assert await bot._send_via_bridge(to, text) is True


async def test_link_events_are_followed(running, directory, logged):
    assert (directory / "started").read_text().split()[1] == str(directory / "session")
    await emit(
        running, '  {"type": "qr", "qr": "PNG"}\r', dict(type="connected", phone=49, name="A")
    )
    await until(lambda: running._connected)
    assert running.config == {"connection_status": "connected", "connected_phone": 49}

    await emit(
        running, "", {"type": "new"}, {"type": "error", "error": "x"}, {"type": "disconnected"}
    )
    await until(lambda: not running._connected)
    assert running.config == {"connection_status": "disconnected", "connected_phone": 49}
    assert await running.generate_qr_code() == "PNG"
    assert logged == [
        "INFO WhatsApp bridge process started",
        "INFO QR code generated, waiting for scan...",
        "INFO QR code generated, waiting for scan...",
        "INFO WhatsApp connectioned: A (49)",
        "ERROR bridge error: x",
        "WARNING WhatsApp disconnected: unknown",
    ]


async def test_messages_go_both_ways(running):
    group = message("hello", "12@g.us", pushname="Ann")
    await emit(running, {"type": "connected"}, message(""), message("lost", ""), group)
    await until(lambda: running.handler)
    common = dict(platform="whatsapp", chat_id="12@g.us", user_id="12@g.us", raw_data=group)
    assert running.handler == [ChatMessage(username="Ann", text="hello", is_group=True, **common)]

    chats, text = ["49@s.whatsapp.net", "plain"], "行\n\u2028" * 200_000
    sends = [running.send_message(ChatResponse(chat_id=chat, text=text)) for chat in chats]
    assert await asyncio.gather(*sends) == [True, True]
    await until(lambda: len(running.handler) == 3)
    echoes = running.handler[1:]
    assert [(echo.username, echo.is_group) for echo in echoes] == [("49", False), ("plain", False)]
    command = json.loads(echoes[1].raw_data["command"])
    assert list(command.items()) == [("action", "send"), ("to", "plain"), ("text", text)]


async def test_no_line_ends_the_reader(running, logged):
    await emit(running, "é" * 150, "[1]", message("boom"), "x" * (17 << 20), message("last"))
    await until(lambda: running.handler.texts == ["boom", "last"])
    assert logged[2:5] == [
        "DEBUG non-JSON output: " + "é" * 100,
        READ_ERROR + "'list' object has no attribute 'get'",
        READ_ERROR + "turn failed",
    ]
    assert logged[5].startswith(READ_ERROR + "Separator")


async def test_a_dead_child_is_read_to_the_end_and_can_be_replaced(
    running, directory, pauses, logged
):
    child, texts = running._bridge_process, []

    async def outlast_the_child(incoming):
        await until(lambda: child.returncode is not None)
        texts.append(incoming.text)

    running.handler = outlast_the_child
    await emit(running, {"type": "connected"}, message("a"), message("b"), to="exit")
    await until(lambda: not running.get_qr_code())
    assert (texts, running._connected) == (["a", "b"], False)
    assert running.config["connection_status"] == "disconnected"
    assert await running._send_via_bridge("49", "hi") is False
    assert logged[-1].startswith("ERROR bridge send failed: ")

    pauses.scale = 0.5
    codes = await asyncio.gather(running.generate_qr_code(), running.generate_qr_code())
    [_, replacement] = started_pids(directory)
    assert codes == [f"code-{replacement}"] * 2


async def test_a_late_reader_does_not_disturb_the_next_child(running, directory):
    child, release, texts = running._bridge_process, asyncio.Event(), []

    async def slow(incoming):
        await release.wait()
        texts.append(incoming.text)

    running.handler = slow
    await emit(running, message("a"), {"type": "disconnected"}, message("b"), to="exit")
    await until(lambda: child.returncode is not None)
    restart = asyncio.create_task(running.start())
    await until(lambda: running._bridge_process not in (child, None))
    await emit(running, {"type": "connected"})
    await until(lambda: running._connected and running.get_qr_code())
    release.set()
    await until(lambda: texts == ["a", "b"])
    assert (running._connected, running.get_qr_code()) == (
        True,
        f"code-{started_pids(directory)[1]}",
    )
    restart.cancel()


async def test_a_child_started_before_the_channel_runs_is_replaced(bot, directory, pauses):
    pauses.scale = 0.01
    assert await bot.generate_qr_code() == ""
    assert pauses == [0.5] * 60
    await until(lambda: started_pids(directory))
    assert (await bot.generate_qr_code(), len(pauses)) == ("", 60)

    task = asyncio.create_task(bot.run())
    await until(bot.get_qr_code)
    assert living_pids(directory) == started_pids(directory)[1:]
    task.cancel()


@pytest.mark.parametrize("stubborn, status", [("", -15), ("yes", -9)])
async def test_stop_insists_after_a_second(bot, monkeypatch, pauses, stubborn, status):
    monkeypatch.setenv("STUBBORN", stubborn)
    task = asyncio.create_task(bot.run())
    await until(bot.get_qr_code)
    child, pauses.scale = bot._bridge_process, 1
    await bot.stop()
    await task
    assert (child.returncode, bot._connected, bot.get_qr_code()) == (status, False, "")
    assert channel_tasks() == []


REFUSED = "failed: [Errno 1] Operation not permitted"


# As when the child hangs in the system (SIGKILL is lost), or has become another user's.
@pytest.mark.parametrize(
    "lost, errors",
    [
        ([signal.SIGKILL], []),
        ([], [f"ERROR bridge terminate {REFUSED}", f"ERROR bridge kill {REFUSED}"]),
    ],
    ids=["kill lost", "signals refused"],
)
async def test_a_child_that_outlives_its_kill_keeps_its_place(
    bot, directory, monkeypatch, logged, lost, errors
):
    monkeypatch.setenv("STUBBORN", "yes")
    task = asyncio.create_task(bot.run())
    await until(bot.get_qr_code)
    child, send, stuck = bot._bridge_process, os.kill, [True]

    def kill(pid, number):
        if pid == child.pid and stuck and not lost:
            raise PermissionError(errno.EPERM, os.strerror(errno.EPERM))
        if pid != child.pid or not stuck or number not in lost:
            send(pid, number)

    monkeypatch.setattr(os, "kill", kill)
    try:
        await bot.stop()
        await task
        assert (bot._bridge_process, child.returncode) == (child, None)
        task = asyncio.create_task(bot.run())
        await until(lambda: "bridge start failed" in logged[-1])
        assert await bot.generate_qr_code() == ""
        assert started_pids(directory) == [str(child.pid)]
    finally:
        stuck.clear()
        send(child.pid, signal.SIGKILL)

    ending = [*errors, f"ERROR bridge process {child.pid} still running after kill"]
    assert [line for line in logged if line.startswith("ERROR")] == [
        *ending,
        *ending,
        f"ERROR bridge start failed: the earlier bridge process {child.pid} is still running",
    ]
    await until(lambda: child.returncode is not None)
    assert await bot.generate_qr_code() == f"code-{started_pids(directory)[1]}"
    task.cancel()


@pytest.mark.parametrize("turns", range(1, 6))
async def test_stop_overtakes_a_start_in_progress(bot, turns):
    bot._running = True
    asking = asyncio.create_task(bot.generate_qr_code())
    for _ in range(turns):
        await asyncio.sleep(0)
    await bot.stop()
    assert (channel_tasks(), bot._bridge_process) == ([asking], None)
    asking.cancel()


async def test_a_turn_may_stop_its_own_channel(running):
    finished = asyncio.Event()

    async def stop(incoming):
        await running.stop()
        finished.set()

    running.handler = stop
    await emit(running, message("stop"))
    await finished.wait()
    await until(lambda: not channel_tasks())


async def test_a_missing_piece_is_named(bot, directory, pauses, logged, monkeypatch):
    monkeypatch.setenv("PATH", str(directory))
    task = asyncio.create_task(bot.run())
    await until(lambda: pauses)
    assert await bot._send_via_bridge("49", "hi") is False
    task.cancel()
    (directory / "node_modules").rmdir()
    await bot.start()
    (directory / "bridge.mjs").unlink()
    await bot.start()
    assert logged == [
        "ERROR bridge start failed: [Errno 2] No such file or directory: 'node'",
        "WARNING Baileys dependency not installed, please manually execute:",
        f"WARNING   cd {directory} && npm install",
        f"ERROR bridge script does not exist: {directory}/bridge.mjs",
        "ERROR Please run: cd chatbot/whatsapp_bridge && npm install @whiskeysockets/baileys qrcode-terminal",
    ]
