"""Which pip runs are made, and how their ends are read."""

import subprocess
import sys
import venv
import zipfile
from io import BytesIO

import pytest

from core import package_doctor as doctor
from tests.peers.http import Reply

CHINA = ["-i", "https://pypi.tuna.tsinghua.edu.cn/simple"]
FALLBACK = ["-i", "https://mirrors.aliyun.com/pypi/simple/"]
FAILS = {"status": 1, "err": "no"}
SATISFIED = "Requirement already satisfied: pytest"


@pytest.mark.parametrize(
    "variables, arguments",
    [
        ({}, []),
        ({"ORVALLE_PIP_MIRROR": "CN"}, CHINA),
        ({"ORVALLE_PIP_MIRROR": " 1"}, []),
        ({"ORVALLE_PIP_MIRROR": "0", "LANG": "zh_CN.UTF-8"}, CHINA),
        ({"LANG": "Chinese (Simplified)"}, CHINA),
        ({"LC_ALL": "zh_CN.UTF-8"}, CHINA),
        ({"LC_ALL": "chinese"}, []),
    ],
)
def test_choice_of_mirror(monkeypatch, variables, arguments):
    for name, value in variables.items():
        monkeypatch.setenv(name, value)
    assert doctor._get_pip_index_args() == arguments


def test_only_the_value_1_switches_installing_off(pip, monkeypatch, log):
    monkeypatch.setenv("ORVALLE_SKIP_DEPS", "1")
    assert doctor._pip_install(["a", "b"]) == (True, "Skipped: a b")
    assert log() == [("DEBUG", "Skipped dependency install (--skip-deps): a b")]
    monkeypatch.setenv("ORVALLE_SKIP_DEPS", "true")
    assert doctor._pip_install(["a", "b"], "doc") == (True, "Installed: a b")
    assert pip.calls == [["a", "b"]]


def test_three_attempts_then_the_fallback_mirror(pip, log):
    pip.will(FAILS, FAILS, FAILS, {"status": 2, "err": " last \xff\n"})
    assert doctor._pip_install(["a"]) == (False, "Install failed: a - last \ufffd")
    assert pip.calls == [["a"], ["--break-system-packages", "a"], ["--user", "a"], [*FALLBACK, "a"]]
    assert log() == [("INFO", "Default source failed, trying Aliyun mirror: a")]


def test_a_chosen_mirror_has_no_fallback(pip, monkeypatch):
    monkeypatch.setenv("ORVALLE_PIP_MIRROR", "yes")
    pip.will(FAILS)
    assert doctor._pip_install(["a"]) == (False, "Install failed: a - no")
    modes = [[], ["--break-system-packages"], ["--user"]]
    assert pip.calls == [[*mode, *CHINA, "a"] for mode in modes]


@pytest.mark.parametrize(
    "names, failures, last_run, result",
    [
        ("a", 2, {"out": SATISFIED}, (True, "Installed: a")),
        ("a", 3, {}, (True, "Installed (Aliyun mirror): a")),
        ("pytest", 0, {"status": 1, "out": SATISFIED}, (True, "Ready: pytest")),
        ("pip", 3, {"status": 1, "err": SATISFIED}, (True, "Installed (Aliyun mirror): pip")),
        ("pytest a", 0, {**FAILS, "out": SATISFIED}, (False, "Install failed: pytest a - no")),
        ("pytest", 0, {"status": 1}, (False, "Install failed: pytest - ")),
    ],
)
def test_what_counts_as_success(pip, names, failures, last_run, result):
    pip.will(*[FAILS] * failures, last_run)
    assert doctor._pip_install(names.split()) == result
    assert len(pip.calls) == (failures + 1 if result[0] else 4)


@pytest.mark.parametrize(
    "mirror, ending", [("1", " - Install timed out (180s)"), ("", "timed out after 0.05 seconds")]
)
def test_a_run_that_takes_too_long(pip, monkeypatch, mirror, ending):
    run, limits = subprocess.run, []

    def impatient(command, timeout, **options):
        limits.append(timeout)
        return run(command, timeout=0.05, **options)

    monkeypatch.setattr(subprocess, "run", impatient)
    monkeypatch.setenv("ORVALLE_PIP_MIRROR", mirror)
    pip.will({"sleep": 60})
    succeeded, message = doctor._pip_install(["a"])
    assert not succeeded and message.endswith(ending)
    assert limits == [180] * (3 if mirror else 4)


@pytest.mark.parametrize("python, error", [("/no/python", "No such file"), (None, "NoneType")])
def test_an_interpreter_that_cannot_start_is_a_result(monkeypatch, python, error):
    monkeypatch.setattr(sys, "executable", python)
    succeeded, message = doctor._pip_install(["a"])
    assert not succeeded and error in message


def test_a_bare_name_is_not_installed_letter_by_letter(pip):
    with pytest.raises(TypeError):
        doctor._pip_install("requests")
    assert pip.calls == []


def wheel_of(name: str) -> bytes:
    info, content = f"{name}-1.0.dist-info", BytesIO()
    with zipfile.ZipFile(content, "w") as wheel:
        wheel.writestr(f"{name}.py", "")
        wheel.writestr(f"{info}/METADATA", f"Metadata-Version: 2.1\nName: {name}\nVersion: 1.0\n")
        wheel.writestr(f"{info}/WHEEL", "Wheel-Version: 1.0\nRoot-Is-Purelib: true\n")
        wheel.writestr(f"{info}/RECORD", "")
    return content.getvalue()


def test_real_pip_installs_a_package_that_is_then_found(tmp_path, monkeypatch, http):
    wheel = "/specimen-1.0-py3-none-any.whl"
    index = http(
        {
            "/simple/specimen/": Reply(f'<a href="{wheel}">{wheel[1:]}</a>'),
            wheel: Reply(wheel_of("specimen")),
        }
    )
    venv.create(tmp_path, symlinks=True, with_pip=True)
    monkeypatch.setattr(sys, "executable", str(tmp_path / "bin/python"))
    monkeypatch.syspath_prepend(tmp_path / "lib/python3.12/site-packages")
    monkeypatch.setattr(doctor, "DEPENDENCIES", [doctor.DepInfo("specimen", "specimen")])
    monkeypatch.setenv("PIP_INDEX_URL", f"{index.url}/simple")

    # The suite's own safety catch holds: even with an index at hand, nothing is asked of it.
    assert doctor.ensure_skill_deps("core") is False and index.requests == []

    monkeypatch.delenv("PIP_NO_INDEX")
    monkeypatch.setenv("HTTPS_PROXY", index.url)  # were the fallback reached, it would end here
    assert doctor.ensure_skill_deps("core") is True
    assert doctor.check_and_install_deps()["details"] == {"specimen": {"status": "available"}}
