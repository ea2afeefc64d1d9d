"""A Recursion keeps its levels on the heap, each holding a level of Python's recursion limit."""

import json

import pytest

import support_probe as probe
from tests.isolated import run_python


def nested(depth: int, leaf=0) -> list:
    value = leaf
    for _ in range(depth):
        value = [value]
    return value


def deepest(walk) -> int:
    low, high = 0, 10_000
    while low < high:
        middle = (low + high + 1) // 2
        try:
            walk(nested(middle))
            low = middle
        except RecursionError:
            high = middle - 1
    return low


def test_a_walk_stops_where_pythons_own_walks_stop():
    ours = deepest(lambda value: probe.walked_depth(value, print))
    assert abs(ours - deepest(json.dumps)) < 10 and ours > 1000  # the calls above take a few
    cycle = []
    cycle.append(cycle)
    with pytest.raises(RecursionError, match="^maximum recursion depth exceeded$"):
        probe.walked_depth(cycle, print)


def test_the_depth_takes_no_native_stack():
    code = """
        import threading
        import support_probe as probe
        from tests.support.test_recursion import nested

        def walk():
            print(probe.walked_depth(nested(1400), str))
            try:
                probe.walked_depth(nested(300_000), str)
            except RecursionError:
                print("refused")

        # A call that finds less than the margin left goes on on stack from the heap. This one
        # leaves the walk 32 KiB of the thread's own stack, which 1,400 levels of a native
        # recursion overflow.
        threading.stack_size(probe.stack_margin() + 32 * 1024)
        thread = threading.Thread(target=walk)
        thread.start()
        thread.join()
    """
    child = run_python(code)
    assert child.returncode == 0, child.stderr[-2000:]
    assert child.stdout.split() == ["1400", "refused"]


def test_an_error_at_the_bottom_leaves_every_level():
    def fail(leaf):
        raise ValueError(leaf)

    with pytest.raises(ValueError, match="bottom"):
        probe.walked_depth(nested(1400, "bottom"), fail)
    # Had the levels not been left, the limit would now be 1,400 levels nearer.
    assert probe.walked_depth(nested(1400), str) == 1400
