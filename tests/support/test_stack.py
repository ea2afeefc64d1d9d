"""A native entry that Python reaches again and again checks how much of its thread's stack is left:
a call goes on, on stack from the heap, as deep as the recursion limit lets it on any thread; the
resumption of a coroutine, and a call that has taken all that it may, raise RecursionError. Neither
overflows the stack."""

import pytest

from tests.isolated import ending, run_python

KIB = 1024
WITHIN_THE_LIMIT = 450  # levels through Python, each of which takes two of the limit's 1,000
STACK_USED_UP = "maximum recursion depth exceeded: the native stack is nearly used up"

CODE = """
    import asyncio
    import sys
    import threading

    import support_probe as probe

    def through_python(step, depth):
        return probe.descend(step, depth)

    def attempt(step, depth):
        try:
            return probe.descend(step, depth)
        except RecursionError as error:
            return error

    async def down(depth):
        return 0 if depth == 0 else 1 + await probe.wait_on(down(depth - 1))

    def awaited(depth):
        try:
            return asyncio.run(down(depth))
        except RecursionError as error:
            return error

    def run():
        print(attempt(through_python, {within}))
        print(attempt(through_python, 2 * {within}))
        print(awaited(10**6))
        sys.setrecursionlimit(10**8)  # so that only the stack can end these
        print(attempt(through_python, 10**7))
        print(attempt(probe.descend, 10**7))

    if stack := int(sys.argv[1]):
        threading.stack_size(stack)
        thread = threading.Thread(target=run)
        thread.start()
        thread.join()
    else:
        run()
"""


@pytest.mark.timeout(300)
@pytest.mark.parametrize("stack", [0, 64 * KIB, 256 * KIB], ids=["main", "64 KiB", "256 KiB"])
def test_a_recursion_through_native_calls_never_overflows_the_stack(stack):
    child = run_python(CODE.format(within=WITHIN_THE_LIMIT), stack)
    assert child.returncode == 0, ending(child)
    within, beyond, awaits, deepest_through_python, deepest_within_native = (
        child.stdout.splitlines()
    )
    assert within == str(WITHIN_THE_LIMIT)
    assert beyond == "maximum recursion depth exceeded"
    assert awaits.startswith("maximum recursion depth exceeded")
    # The interpreter's own count of its entries ends the one, the stack the other.
    assert deepest_through_python == "maximum recursion depth exceeded"
    assert deepest_within_native == STACK_USED_UP
