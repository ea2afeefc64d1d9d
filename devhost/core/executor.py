"""The host's code executor: one child process for each piece of code."""

import asyncio
import contextlib
import os
import signal
import sys
import time
from dataclasses import dataclass

INTERPRETERS = {"python": sys.executable, "shell": "sh", "system": "sh", "bash": "bash"}


@dataclass
class ExecutionResult:
    success: bool
    stdout: str = ""
    stderr: str = ""
    error: str = ""
    exit_code: int = -1
    execution_time: float = 0.0

    def to_llm_message(self) -> str:
        heading = f"Execution {'succeeded' if self.success else 'failed'} (exit {self.exit_code})"
        return "\n".join(filter(None, [heading, self.stdout, self.stderr, self.error]))


class ExecutionEngine:
    async def execute(self, *, language: str, code: str, timeout: int = 60) -> ExecutionResult:
        if language not in INTERPRETERS:
            return ExecutionResult(False, error=f"Unsupported language: {language}")
        start = time.monotonic()
        child = await asyncio.create_subprocess_exec(
            INTERPRETERS[language],
            "-c",
            code,
            stdin=asyncio.subprocess.DEVNULL,
            stdout=asyncio.subprocess.PIPE,
            stderr=asyncio.subprocess.PIPE,
            start_new_session=True,
        )
        try:
            streams = await asyncio.wait_for(child.communicate(), timeout)
        except (TimeoutError, asyncio.CancelledError) as interruption:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(child.pid, signal.SIGKILL)
            await child.communicate()
            if isinstance(interruption, asyncio.CancelledError):
                raise
            return ExecutionResult(False, error=f"Timed out after {timeout}s")
        stdout, stderr = (stream.decode(errors="replace") for stream in streams)
        status = child.returncode
        return ExecutionResult(status == 0, stdout, stderr, "", status, time.monotonic() - start)
