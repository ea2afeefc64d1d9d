"""A native walk over a caller's value refuses one nested too deep with RecursionError, as Python's
own json.dumps does, and never overflows the stack: not on a thread's smaller stack, not in the
sanitized build, whose frames are several times larger, and not at the deepest level it accepts,
where it may still have work to do, such as naming the path of a finding."""

import os

import pytest

from tests.isolated import ending, run_python
from tests.product.deep_walks import WALKS

KIB = 1024
SANITIZED = bool(os.environ["SANITIZER_PRELOAD"])
# json.dumps keeps to its limit from 384 KiB on; 0 is the system's default.
STACKS = [0, 1024 * KIB] if SANITIZED else [512 * KIB, 1024 * KIB]


@pytest.mark.timeout(300)
@pytest.mark.parametrize(
    "stack", STACKS, ids=lambda size: f"{size // KIB} KiB" if size else "default"
)
@pytest.mark.parametrize("walk", WALKS)
def test_a_value_nested_too_deep_is_refused_whatever_the_stack(walk, stack):
    child = run_python("from tests.product.deep_walks import main; main()", walk, stack)
    assert child.returncode == 0, ending(child)
    too_deep, deepest = child.stdout.split()
    assert too_deep == "refused"
    assert int(deepest) > 1000  # json.dumps takes about 1,500 levels
