"""What it costs a host to have the modules at all."""

import subprocess
import sys
import tempfile
from pathlib import Path

from bench.harness import Row
from tests.product.installing import MODULES, install

# The host has these loaded already, so their time is not the modules'.
TIME_IMPORTS = """
import importlib, sys, time
import asyncio, agents.base, aiskills.base, chatbot.base, core.llm, core.logger, core.utils
start = time.perf_counter()
for name in sys.argv[1:]:
    importlib.import_module(name)
print(time.perf_counter() - start)
"""


def import_seconds(*names: str) -> float:
    command = [sys.executable, "-S", "-c", TIME_IMPORTS, *names]  # -S: no optional package
    return min(float(subprocess.check_output(command)) for _ in range(5))


def run():
    yield Row(f"import all {len(MODULES)} modules", import_seconds(*MODULES))
    seconds, slowest = max((import_seconds(name), name) for name in MODULES)
    yield Row(f"import the slowest, {slowest}", seconds)

    with tempfile.TemporaryDirectory() as tree:
        files = install(Path(tree)).rglob("*.so")
        sizes = {file.name.partition(".")[0]: file.stat().st_size for file in files}
    largest = max(sizes, key=sizes.get)
    yield Row(f"size of all {len(sizes)} modules, installed", sum(sizes.values()), unit="B")
    yield Row(f"size of the largest, {largest}", sizes[largest], unit="B")
