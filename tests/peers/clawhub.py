"""A `clawhub` program that notes its command line and then does what the test has told it to."""

import shlex
from pathlib import Path


class FakeClawhub:
    def __init__(self, directory: Path) -> None:
        self.path = directory / "clawhub"
        self._log = directory / "calls"
        self._log.touch()
        self.does("")

    def does(self, script: str) -> None:
        """`script` is shell code; the command line is in "$@"."""
        note = f"printf '%s\\t' \"$@\" >>{shlex.quote(str(self._log))}"
        self.path.write_text(f"#!/bin/sh\n{note}\necho >>{shlex.quote(str(self._log))}\n{script}\n")
        self.path.chmod(0o755)

    @property
    def calls(self) -> list[list[str]]:
        return [line.split("\t")[:-1] for line in self._log.read_text().splitlines()]
