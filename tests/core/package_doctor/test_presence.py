"""The table, and finding out what is there."""

import dataclasses
import sys

import pytest

from core import package_doctor as doctor
from core.package_doctor import DepInfo


@pytest.fixture
def package(tmp_path, monkeypatch):
    """Makes an importable module named `specimen` of the given source."""

    def write(source):
        (tmp_path / "specimen.py").write_text(source)
        monkeypatch.syspath_prepend(tmp_path)

    yield write
    sys.modules.pop("specimen", None)


def test_the_rows_are_plain_records():
    assert dataclasses.astuple(DepInfo("a", "b")) == ("a", "b", "", "core", "all", "")
    assert len(doctor.DEPENDENCIES) == 24
    assert doctor.DEPENDENCIES[3] == DepInfo("bs4", "beautifulsoup4", "4.12.0", "search")
    categories = dict.fromkeys(row.category for row in doctor.DEPENDENCIES)
    assert " ".join(categories) == "core search pdf doc system tray tts vox gui"
    assert doctor.SYSTEM_TOOLS[1]["install"] == {
        "linux": "sudo apt install imagemagick",
        "macos": "brew install imagemagick",
    }


@pytest.mark.parametrize(
    "flag, applying",
    [
        ("IS_LINUX", ["all", "linux"]),
        ("IS_WINDOWS", ["all", "windows", "windows_macos"]),
        ("IS_MACOS", ["all", "macos", "windows_macos"]),
        (None, ["all"]),
    ],
)
def test_which_rows_apply(monkeypatch, flag, applying):
    for name in ("IS_LINUX", "IS_WINDOWS", "IS_MACOS"):
        monkeypatch.setattr(doctor, name, name == flag)
    words = ["all", "linux", "windows", "macos", "windows_macos", "Windows", ""]
    assert [
        w for w in words if doctor._is_platform_match(DepInfo("a", "a", platform=w))
    ] == applying


def test_locating_a_module_runs_none_of_it_and_hides_no_error(package):
    package("raise SystemExit")
    assert doctor._is_module_available("specimen") is True
    assert doctor._is_module_available("no_such_module") is False
    with pytest.raises(ModuleNotFoundError):
        doctor._is_module_available("no_such_module.child")


@pytest.mark.parametrize(
    "source, minimum, enough",
    [
        ("__version__ = '2.0'", "2.0.0", True),
        ("__version__ = '2.0'", "2.0.1", False),
        ("__version__ = '1.9.9'", "1.12", False),
        ("__version__ = '1.12.0rc1'", "1.12.0", True),
        ("__version__ = '1.7-6.1'", "1.7.6.2", True),
        ("__version__ = 'v1.2'", "1.0", False),
        (f"__version__ = '{10**30}'", f"{10**30 + 1}", False),
        ("", "1.0.0", False),
        ("__version__ = (0, 1)", "1.0.0", True),
        ("raise RuntimeError", "1.0.0", True),
        (None, "0", False),
        (None, "", True),
    ],
)
def test_version_check(package, source, minimum, enough):
    if source is not None:
        package(source)
    assert doctor._check_version("specimen", minimum) is enough


@pytest.mark.parametrize(
    "source, version", [("__version__ = '3.1'", "3.1"), ("", ""), ("raise RuntimeError", "")]
)
def test_status_report(package, monkeypatch, pip, log, source, version):
    package(source)
    rows = [
        DepInfo("specimen", "first", category="pdf"),
        DepInfo("no_such_module", "nothing"),
        DepInfo("json", "json", platform="windows"),
        DepInfo("specimen", "second", category="tray"),
    ]
    monkeypatch.setattr(doctor, "DEPENDENCIES", rows)
    assert list(doctor.get_deps_status().items()) == [
        ("specimen", dict(status="available", version=version, category="tray", pip_name="second")),
        ("no_such_module", dict(status="missing", version="", category="core", pip_name="nothing")),
    ]
    assert pip.calls == log() == []
