"""What a benchmark needs. Each file of this package has a `run()` that yields its Rows."""

import statistics
import time
from collections.abc import Callable
from dataclasses import dataclass


@dataclass
class Row:
    """One measurement of ours beside a baseline from the same run; less is better in both."""

    what: str
    ours: float
    baseline_name: str = ""
    baseline: float | None = None
    target: float | None = None  # the least ratio of the baseline to ours that is good enough
    unit: str = "s"  # or "B"


def seconds(action: Callable[[], object], rounds: int = 5, least: float = 0.05) -> float:
    """The time of one call: the best of `rounds` rounds, each lasting at least `least` seconds."""
    best = float("inf")
    for _ in range(rounds):
        calls, start = 0, time.perf_counter()
        while (elapsed := time.perf_counter() - start) < least or not calls:
            action()
            calls += 1
        best = min(best, elapsed / calls)
    return best


def side_by_side(*actions: Callable[[], object], rounds: int = 25) -> list[float]:
    """The median time of each action. They take short turns, so that a machine whose speed comes
    and goes treats them alike; the best of each would compare one's luck with another's."""
    turns = [[seconds(action, rounds=1, least=0.02) for action in actions] for _ in range(rounds)]
    return [statistics.median(times) for times in zip(*turns, strict=True)]
