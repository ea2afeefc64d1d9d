"""Watching a channel from outside."""

import asyncio
from asyncio import sleep  # the real one, also while `pauses` is in use
from collections.abc import Callable


async def until(condition: Callable[[], object]) -> None:
    async with asyncio.timeout(60):
        while not condition():
            await sleep(0.005)


def channel_tasks() -> list[asyncio.Task]:
    """The unfinished tasks that run native coroutines."""
    return [task for task in asyncio.all_tasks() if not hasattr(task.get_coro(), "cr_code")]


class Inbox(list):
    """A handler that collects messages. One that says "boom" makes it fail afterwards."""

    async def __call__(self, message) -> None:
        self.append(message)
        if message.text == "boom":
            raise RuntimeError("turn failed")

    @property
    def texts(self) -> list[str]:
        return [message.text for message in self]
