"""Runs code in an interpreter of its own, for what shows only at start-up or at exit."""

import os
import signal
import subprocess
import sys
import tempfile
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


def ending(child: subprocess.CompletedProcess) -> str:
    """How a child interpreter ended, for a failed assertion to say: the signal that killed it,
    the sanitizer's report, or its exit status and the end of what it wrote to stderr."""
    if child.returncode < 0:
        return f"killed by {signal.Signals(-child.returncode).name}"
    reports = [line for line in child.stderr.splitlines() if "ERROR: AddressSanitizer" in line]
    return reports[0] if reports else f"exit status {child.returncode}: {child.stderr[-2000:]}"


def run_traced(code: str, *arguments, calls: list[str], timeout=60) -> tuple[str, list[str]]:
    """Like run_python, for what code printed and the system calls named in `calls` that it made,
    one line each as strace writes it, with every descriptor followed by the path it is open on."""
    environment = python_environment()
    preload = environment.pop("LD_PRELOAD")  # for the interpreter, not for strace
    with tempfile.TemporaryDirectory() as directory:
        log = os.path.join(directory, "calls")
        # "?": a call that this machine's system lacks, such as open beside openat, is no error
        traced = ",".join(f"?{call}" for call in calls)
        command = ["strace", "-f", "-qq", "-y", "-o", log, "-e", f"trace={traced}"]
        command += ["-E", f"LD_PRELOAD={preload}", sys.executable, "-c", textwrap.dedent(code)]
        child = subprocess.run(
            [*command, *map(str, arguments)],
            env=environment,
            capture_output=True,
            text=True,
            timeout=timeout,
        )
        assert child.returncode == 0, child.stderr
        with open(log, encoding="utf-8") as lines:
            return child.stdout, lines.read().splitlines()
