"""The cost of calling and awaiting a native coroutine."""

import asyncio

import support_probe
from bench.harness import Row, seconds

CALLS = 100_000


async def echo(value):
    return value


def cost_of(function, gives_none=False) -> float:
    async def repeat():
        for number in range(CALLS):
            await function(None if gives_none else number)

    return seconds(lambda: asyncio.run(repeat())) / CALLS


def run():
    for what, gives_none in [("a value", False), ("None", True)]:
        yield Row(
            f"call and await a coroutine that gives {what}",
            cost_of(support_probe.echo, gives_none),
            "async def",
            cost_of(echo, gives_none),
        )
