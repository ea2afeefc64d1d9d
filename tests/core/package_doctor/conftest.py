import json
import logging
import sys
from pathlib import Path

import pytest

from core import package_doctor as doctor

FAKE_PYTHON = """#!{python} -IS
import json, pathlib, sys, time
here = pathlib.Path(sys.argv[0]).parent
with (here / "calls").open("a") as calls:
    print(json.dumps(sys.argv[1:]), file=calls)
number = len((here / "calls").read_text().splitlines())
runs = json.loads((here / "runs").read_text())
run = runs[min(number, len(runs)) - 1]
time.sleep(run.get("sleep", 0))
sys.stdout.buffer.write(run.get("out", "").encode("latin-1"))
sys.stderr.buffer.write(run.get("err", "").encode("latin-1"))
sys.exit(run.get("status", 0))
"""


class FakePip:
    """Stands in for `python -m pip`: records its arguments and ends as it is told to."""

    def __init__(self, directory: Path) -> None:
        self.program = directory / "python"
        self.program.write_text(FAKE_PYTHON.format(python=sys.executable))
        self.program.chmod(0o755)
        (directory / "calls").touch()
        self.will({})

    def will(self, *runs: dict) -> None:
        """Each run may give `status`, `out`, `err` and `sleep`; the last one repeats."""
        self.program.with_name("runs").write_text(json.dumps(runs))

    @property
    def calls(self) -> list[list[str]]:
        """The arguments of each run, after those that every run begins with."""
        base = ["-m", "pip", "install", "--quiet", "--disable-pip-version-check"]
        lines = self.program.with_name("calls").read_text().splitlines()
        calls = [json.loads(line) for line in lines]
        assert all(call[:5] == base for call in calls)
        return [call[5:] for call in calls]


@pytest.fixture(autouse=True)
def pip(tmp_path_factory, monkeypatch):
    fake = FakePip(tmp_path_factory.mktemp("pip"))
    monkeypatch.setattr(sys, "executable", str(fake.program))
    monkeypatch.setenv("LANG", "C.UTF-8")
    monkeypatch.delenv("LC_ALL", raising=False)
    return fake


@pytest.fixture
def absent(monkeypatch):
    """The import names that count as missing; all others count as present."""
    names = set()
    monkeypatch.setattr(doctor, "_is_module_available", lambda name: name not in names)
    return names


@pytest.fixture
def log(caplog):
    caplog.set_level(logging.DEBUG, "orvalle.deps")
    return lambda: [(r.levelname, r.message) for r in caplog.records if r.name == "orvalle.deps"]
