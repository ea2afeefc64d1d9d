"""Runs code in an interpreter of its own, for what shows only at start-up or at exit."""

import os
import subprocess
import sys
import textwrap


def python_environment(**variables) -> dict:
    """The environment for a child interpreter that loads the modules."""
    return {**os.environ, "LD_PRELOAD": os.environ["SANITIZER_PRELOAD"], **variables}


def run_python(code: str, *arguments, timeout=120, **variables) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code), *map(str, arguments)],
        env=python_environment(**variables),
        capture_output=True,
        text=True,
        timeout=timeout,
    )
