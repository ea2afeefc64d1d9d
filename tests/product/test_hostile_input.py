"""However hostile its arguments, a call ends in a result or a Python exception: never a signal or a
hang that takes the host down."""

import asyncio
import importlib
import queue
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

from aiskills.market_client import ClawHubClient
from aiskills.sheet_tool import XLSXCreateSkill, XLSXEditSkill, XLSXReadSkill
from core.settings_guard import SettingsGuard
from core.vox import transcribe
from knowledge.rag import KnowledgeRAG
from tests.isolated import python_environment
from tests.product.installing import MODULES, ROOT

SEED = 9
CALL_SECONDS = 20  # a coroutine is cancelled after a second: a call that lasts this long hangs
BUILT = Path(importlib.import_module("core.flow_runner").__file__).parents[1]


@pytest.fixture(scope="module")
def closed_port():
    """A loopback port that is bound, so that nobody else listens on it, and refuses connections."""
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        yield sock.getsockname()[1]


@pytest.fixture
def workdir(tmp_path):
    """The modules' own copy, since some place files next to themselves, and an empty PATH."""
    shutil.copytree(BUILT, tmp_path / "modules")
    (tmp_path / "bin").mkdir()
    (tmp_path / "work").mkdir()
    return tmp_path


class Caller:
    """Runs the calls of one module in child interpreters, a new one after each crash or hang."""

    def __init__(self, module: str, workdir: Path, home: Path, port: int):
        self.module, self.workdir, self.port = module, workdir, port
        self.environment = python_environment(
            PYTHONPATH=f"{workdir / 'modules'}:{ROOT / 'devhost'}:{ROOT}",
            PYTHONDONTWRITEBYTECODE="1",
            HOME=str(home),
            PATH=str(workdir / "bin"),
            ORVALLE_SKIP_DEPS="1",
            ORVALLE_HOST="127.0.0.1",
            ORVALLE_PORT=str(port),
        )
        self.faults: list[str] = []
        self.outcomes: dict[str, int] = {}

    def run(self) -> None:
        first, total = 0, None
        while total is None or first < total:
            first, total = self._run_from(first)
            total = 0 if total is None else total  # a child that died before it counted

    def _run_from(self, first: int) -> tuple[int, int | None]:
        """Runs calls from `first` on; returns where to go on, and the number of calls."""
        errors = self.workdir / "stderr.txt"
        with errors.open("w") as stderr:
            child = subprocess.Popen(
                [sys.executable, "-m", "tests.product.hostile_calls", self.module, str(SEED),
                 str(first), str(self.port), str(self.workdir / "work")],
                cwd=self.workdir / "work", env=self.environment, stdout=subprocess.PIPE,
                stderr=stderr, text=True, errors="replace",
            )  # fmt: skip
        lines: queue.Queue = queue.Queue()
        threading.Thread(target=self._forward, args=(child.stdout, lines), daemon=True).start()
        current, total, ending = None, None, None
        while ending is None:
            try:
                line = lines.get(timeout=CALL_SECONDS)
            except queue.Empty:
                child.kill()
                ending = f"still running after {CALL_SECONDS} s"
                break
            if line is None:
                break
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind == "total":
                total = int(rest)
            elif kind == "call":
                current = rest
            elif kind == "done":
                index, _, outcome = rest.partition(" ")
                self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1
                if outcome == "builtins.SystemError":
                    self.faults.append(f"{current}: SystemError, an API contract broken")
                first, current = int(index) + 1, None
        status = child.wait()
        if ending is None and status < 0:
            ending = f"killed by {signal.Signals(-status).name}"
        elif ending is None and (status != 0 or current is not None):
            ending = f"exit status {status}"
        tail = self._read_reports(errors)
        if ending is not None:
            self.faults.append(f"{current or 'at exit'}: {ending}\n{tail}")
        return first + 1 if current is not None else first, total

    def _read_reports(self, errors: Path) -> str:
        """Notes what the sanitizers found, where the modules are built with them: they carry on
        after undefined behaviour and say so only on the error stream. Returns the stream's end."""
        with errors.open("rb") as stream:
            reports = [
                line.decode(errors="replace") for line in stream if b": runtime error: " in line
            ]
            stream.seek(max(0, errors.stat().st_size - 2000))
            tail = stream.read().decode(errors="replace")
        self.faults += reports[:10]
        errors.unlink()  # megabytes of log lines that quote hostile texts
        return tail

    @staticmethod
    def _forward(stream, lines: queue.Queue) -> None:
        for line in stream:
            lines.put(line)
        lines.put(None)


@pytest.mark.timeout(600)  # each call has its own limit; the sanitizers slow them all down
@pytest.mark.parametrize("module", MODULES)
def test_hostile_arguments_end_in_a_result_or_an_exception(module, workdir, home, closed_port):
    caller = Caller(module, workdir, home, closed_port)
    caller.run()
    assert not caller.faults, "\n".join(caller.faults)
    assert sum(caller.outcomes.values()) > 0 or module == "aiskills.gui_action_stub"


# Resolving a path takes time that grows with the square of its length.
LONG_PATH = "part/" * 200_000


@pytest.mark.parametrize(
    "call",
    [
        lambda: XLSXReadSkill().execute(path=LONG_PATH),
        lambda: XLSXEditSkill().execute(path=LONG_PATH, action="append_row", data="[[1]]"),
        lambda: SettingsGuard(LONG_PATH),
        lambda: transcribe(audio_path=LONG_PATH),
    ],
    ids=["xlsx-read", "xlsx-edit", "settings guard", "transcribe"],
)
def test_a_path_too_long_for_the_system_is_refused_at_once(call):
    started = time.monotonic()
    with pytest.raises(OSError, match="File name too long"):
        outcome = call()
        if asyncio.iscoroutine(outcome):
            asyncio.run(outcome)
    assert time.monotonic() - started < 2


def test_a_workbook_path_too_long_for_the_system_is_a_failure_at_once():
    started = time.monotonic()
    sheets = '{"S": {"rows": [[1]]}}'
    result = asyncio.run(XLSXCreateSkill().execute(sheets=sheets, output_path=LONG_PATH))
    assert not result.success and "File name too long" in result.error
    assert time.monotonic() - started < 2


def test_a_document_path_too_long_for_the_system_names_no_document(tmp_path):
    started = time.monotonic()
    assert KnowledgeRAG(kb_dir=str(tmp_path)).add_document(LONG_PATH) is False
    assert time.monotonic() - started < 2


def test_a_megabyte_of_blank_lines_from_the_marketplace_tool_is_read_at_once(tmp_path):
    client, started = ClawHubClient(skills_dir=str(tmp_path)), time.monotonic()
    assert client._parse_search_output("\n \n" * 400_000) == []
    assert time.monotonic() - started < 2
    assert client._parse_search_output('\n\n{"slug": "a"}\n\n  b  two words \n') == [
        {"slug": "a"},
        {"slug": "b", "name": "b", "description": "two words", "score": 0},
    ]
