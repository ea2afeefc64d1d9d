"""The cost of calling and awaiting a native coroutine."""

import asyncio

import support_probe
from bench.harness import Row, seconds

CALLS = 100_000


async def echo(value):
    return value


def cost_of(function) -> float:
    async def repeat():
        for number in range(CALLS):
            await function(number)

    return seconds(lambda: asyncio.run(repeat())) / CALLS


def run():
    yield Row("call and await a coroutine", cost_of(support_probe.echo), "async def", cost_of(echo))
