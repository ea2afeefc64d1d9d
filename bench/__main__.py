"""Runs the named benchmarks, or all of them, and prints one table."""

import importlib
import os
import pkgutil
import sys
import tempfile

import bench
from bench.harness import Row

SCALES = {
    "s": [(1, "s"), (1e-3, "ms"), (1e-6, "µs"), (1e-9, "ns")],
    "B": [(1e6, "MB"), (1e3, "kB"), (1, "B")],
}
LINE = "{:<58} {:>10}  {:<28} {:>10} {:>9}  {}"


def amount(value: float | None, unit: str) -> str:
    if value is None:
        return ""
    scale, name = next((step for step in SCALES[unit] if value >= step[0]), SCALES[unit][-1])
    return f"{value / scale:.1f} {name}"


def render(row: Row) -> str:
    ratio = verdict = ""
    if row.baseline is not None:
        factor = row.baseline / row.ours
        ratio = f"{factor:,.0f}x" if factor >= 100 else f"{factor:.2f}x"
        if row.target is not None:
            verdict = f"{row.target:,.4g}x {'met' if factor >= row.target else 'MISSED'}"
    ours, baseline = amount(row.ours, row.unit), amount(row.baseline, row.unit)
    return LINE.format(row.what, ours, row.baseline_name, baseline, ratio, verdict).rstrip()


def main(wanted: list[str]) -> None:
    names = [m.name for m in pkgutil.iter_modules(bench.__path__)]
    names = [name for name in names if name not in ("__main__", "harness")]
    if unknown := set(wanted) - set(names):
        raise SystemExit(f"no benchmark {', '.join(unknown)}; there are: {', '.join(names)}")
    print(LINE.format("measurement", "ours", "baseline", "theirs", "ratio", "target"))
    for name in wanted or names:
        for row in importlib.import_module(f"bench.{name}").run():
            print(render(row), flush=True)


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as os.environ["HOME"]:
        main(sys.argv[1:])
