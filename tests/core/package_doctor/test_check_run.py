"""A check run over the real table, with chosen packages missing."""

import pytest

from core import package_doctor as doctor

WRONG_PLATFORM = {
    "status": "skipped",
    "reason": "Platform mismatch (required: windows_macos, current: linux)",
}


def test_a_run_over_one_category(absent, pip, log):
    absent.add("torch")
    assert list(doctor.check_and_install_deps({"search"}).items()) == [
        ("checked", 1),
        ("available", 1),
        ("missing", 0),
        ("installed", 0),
        ("failed", 0),
        ("skipped_platform", 1),
        ("details", {"bs4": {"status": "available"}, "pygetwindow": WRONG_PLATFORM}),
        ("browser", "not_checked"),
    ]
    assert pip.calls == [] and log() == [("DEBUG", "Dependency ready: bs4")]


def test_each_category_gets_one_installer_run_and_a_failure_stops_no_other(
    absent, monkeypatch, log
):
    absent.update(["PIL", "openpyxl", "docx", "mss"])
    runs = []

    def install(names, category, /):
        runs.append((category, names))
        return category != "doc", "100% full"

    monkeypatch.setattr(doctor, "_pip_install", install)
    result = doctor.check_and_install_deps(set())

    assert runs == [("pdf", ["Pillow"]), ("doc", ["openpyxl", "python-docx"]), ("gui", ["mss"])]
    assert list(result.values())[:6] == [23, 18, 5, 2, 2, 1]
    assert result["details"]["PIL"] == dict(status="installed", pip_name="Pillow", category="tray")
    assert result["details"]["docx"] == dict(
        status="install_failed", pip_name="python-docx", category="doc", error="100% full"
    )
    assert [line for line in log() if line[0] != "DEBUG"][3:] == [
        ("INFO", "Missing dependency: PIL (pip: Pillow, category: tray)"),
        ("INFO", "Missing dependency: mss (pip: mss, category: gui)"),
        ("INFO", "Starting auto-install of 5 missing dependencies..."),
        ("INFO", "  ✓ Installed: PIL (pdf)"),
        ("WARNING", "  ✗ Install failed: openpyxl - 100% full"),
        ("WARNING", "  ✗ Install failed: docx - 100% full"),
        ("INFO", "  ✓ Installed: mss (gui)"),
        ("INFO", "Dependency check complete: 18/23 ready, 2 newly installed, 2 failed"),
    ]


@pytest.mark.parametrize("auto_fix, skip", [(False, ""), (False, "1"), (True, "1")])
def test_a_run_that_only_looks(absent, pip, monkeypatch, log, auto_fix, skip):
    absent.update(["bs4", "mss"])
    monkeypatch.setenv("ORVALLE_SKIP_DEPS", skip)
    result = doctor.check_and_install_deps(auto_fix=auto_fix)
    assert (result["missing"], result["installed"], pip.calls) == (2, 0, [])
    assert result["details"]["bs4"]["status"] == "missing"
    skip_line = ("INFO", "Skipping install of 2 missing dependencies (--skip-deps)")
    assert (skip_line in log()) is bool(skip)


@pytest.mark.parametrize(
    "category, status, answer, runs",
    [("search", 0, True, 1), ("search", 1, False, 4), ("doc", 1, True, 0), ("browser", 1, True, 0)],
)
def test_skill_check(absent, pip, log, category, status, answer, runs):
    absent.update(["bs4", "torch"])
    pip.will({"status": status})
    assert doctor.ensure_skill_deps(skill_category=category) is answer
    assert [call[-1] for call in pip.calls] == ["beautifulsoup4"] * runs
    assert all("Aliyun" in message for _, message in log())  # the installer's line alone


def test_skill_check_looks_at_nothing_when_installing_is_off(monkeypatch, log):
    monkeypatch.setenv("ORVALLE_SKIP_DEPS", "1")
    monkeypatch.setattr(doctor, "_is_module_available", pytest.fail)
    assert doctor.ensure_skill_deps("vox") is True
    assert log() == [("DEBUG", "Skipped skill dependency check (--skip-deps): vox")]
