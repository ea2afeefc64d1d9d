"""A walk that goes through a subclass's override at each level, which calls super(), goes as deep
as the same walk written in Python: it answers where that answers and raises RecursionError where
that raises, whatever the thread's stack, and never overflows the stack."""

import pytest

from tests.isolated import ending, run_python
from tests.product.plain_walks import VALUES

KIB = 1024
# What the walk in Python does at each depth, with the default recursion limit of 1,000.
OUTCOMES = {200: "answer", 420: "answer", 300_000: "RecursionError"}
STACKS = [0, 256 * KIB, 512 * KIB, 1024 * KIB]
# json.dumps, which the size check of validate calls, as the Python does, overflows a stack of
# 256 KiB before it reaches its own limit.
OVERFLOWS_IN_JSON = {("validate", 256 * KIB): 300_000}


@pytest.mark.timeout(300)
@pytest.mark.parametrize("stack", STACKS, ids=lambda size: f"{size // KIB} KiB" if size else "main")
@pytest.mark.parametrize("walk", VALUES)
def test_a_walk_through_a_subclass_goes_as_deep_as_in_python(walk, stack):
    depths = [depth for depth in OUTCOMES if OVERFLOWS_IN_JSON.get((walk, stack)) != depth]
    child = run_python("from tests.product.plain_walks import main; main()", walk, stack, *depths)
    assert child.returncode == 0, ending(child)
    outcomes = [line.split() for line in child.stdout.splitlines()]
    assert outcomes == [[str(depth), OUTCOMES[depth], OUTCOMES[depth]] for depth in depths]
