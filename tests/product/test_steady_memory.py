"""A hundred thousand calls, successful, refused and cancelled ones, leave the process as large as
they found it: no object, reference or byte is lost on the way."""

import json
import subprocess
import sys

import pytest

from tests.isolated import python_environment
from tests.product.installing import ROOT

CALLS = 100_000
# Each call writes and reads an encrypted file, so fewer of them show a leak as well.
FEWER = {"vault": 10_000}
# Growth that a leak of one object, or of a few bytes, at every call would far exceed.
ALLOWED = {"blocks": 500, "objects": 500, "heap": 256 * 1024}


@pytest.mark.parametrize(
    "kind",
    ["templates", "conditions", "refused_conditions", "token_estimates", "tokenizer",
     "guard_validation", "vault", "refused_skill_calls", "cancelled_steps"],
)  # fmt: skip
def test_repeated_calls_leave_memory_flat(kind, tmp_path, home):
    count = FEWER.get(kind, CALLS)
    finished = subprocess.run(
        [sys.executable, "-m", "tests.product.repeated_calls", kind, str(count), str(tmp_path)],
        cwd=ROOT, env=python_environment(HOME=str(home)), capture_output=True, text=True,
        timeout=120,
    )  # fmt: skip
    assert finished.returncode == 0, finished.stderr[-3000:]
    growth = json.loads(finished.stdout.splitlines()[-1])
    assert all(growth[key] < ALLOWED[key] for key in ALLOWED), (growth, count)
