"""A native entry that Python reaches again and again checks how much of its thread's stack is left:
a call goes on, on stack from the heap, as deep as the recursion limit lets it on any thread; the
resumption of a coroutine, and a call that has taken all that it may, raise RecursionError. Neither
overflows the stack."""

import resource
import subprocess
import sys
import textwrap

import pytest

from tests.isolated import ending, python_environment, run_python, run_traced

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


BOUNDS = """
    import ctypes
    import threading

    import support_probe as probe

    libc = ctypes.CDLL(None)
    libc.pthread_self.restype = ctypes.c_ulong

    def glibcs():
        attributes = ctypes.create_string_buffer(256)
        assert libc.pthread_getattr_np(ctypes.c_ulong(libc.pthread_self()), attributes) == 0
        lowest, size = ctypes.c_void_p(), ctypes.c_size_t()
        assert libc.pthread_attr_getstack(attributes, ctypes.byref(lowest), ctypes.byref(size)) == 0
        libc.pthread_attr_destroy(attributes)
        return lowest.value

    def both():
        return probe.stack_lowest_address(), glibcs()

    print(*both())
    found = []
    thread = threading.Thread(target=lambda: found.extend(both()))
    thread.start()
    thread.join()
    print(*found)
"""


@pytest.mark.parametrize(
    "limit",
    [None, 1024 * KIB, 1026 * KIB, 64 * 1024 * KIB, resource.RLIM_INFINITY],
    ids=["as given", "1 MiB", "1 MiB and a half page", "64 MiB", "unlimited"],
)
def test_each_thread_takes_the_lowest_address_of_its_stack_from_where_glibc_does(limit):
    # The main thread's is found without reading /proc; under any limit it is glibc's.
    def limited():
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_STACK, (limit, resource.RLIM_INFINITY))

    child = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(BOUNDS)],
        env=python_environment(),
        capture_output=True,
        text=True,
        timeout=60,
        preexec_fn=limited,
    )
    assert child.returncode == 0, ending(child)
    main, other = [line.split() for line in child.stdout.splitlines()]
    assert main[0] == main[1] != "0"
    assert other[0] == other[1] != "0"


def test_the_main_thread_finds_its_stack_without_reading_the_list_of_mappings():
    # glibc reads /proc/self/maps for it, which took half a millisecond a module.
    code = """
        import os
        import support_probe as probe
        os.path.exists("/before-the-stack")
        probe.stack_lowest_address()
        os.path.exists("/after-the-stack")
    """
    _, calls = run_traced(code, calls=["openat", "open", "newfstatat", "stat"])
    between = calls[
        next(i for i, call in enumerate(calls) if "/before-the-stack" in call) : next(
            i for i, call in enumerate(calls) if "/after-the-stack" in call
        )
    ]
    assert not [call for call in between if "/proc/" in call]
