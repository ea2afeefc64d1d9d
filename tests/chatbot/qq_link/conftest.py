import pytest

from chatbot.qq_link import QQBot
from tests.chatbot.observing import Inbox, until
from tests.peers.onebot import OneBotPeer


@pytest.fixture
async def server():
    async with OneBotPeer() as peer:
        yield peer


@pytest.fixture
async def bot(server, logged):
    config = {"ws_url": server.ws_url, "self_id": 555}
    channel = QQBot(token=server.url + "//", config=config, handler=Inbox())
    yield channel
    await channel.stop()


@pytest.fixture
async def listening(bot, server, logged):
    await bot.start()
    await until(lambda: server.sockets and len(logged) == 2)
    return bot
