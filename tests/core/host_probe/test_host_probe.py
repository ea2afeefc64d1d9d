"""Desktop or not, against the real pgrep and a real Xvfb."""

import os
import platform
import time

import pytest

from core import host_probe as probe
from tests.peers.display import xvfb

SESSION_VARIABLES = [
    "DESKTOP_SESSION",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP",
    "GNOME_DESKTOP_SESSION_ID",
]
OTHER_VARIABLES = "DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE TERMUX_VERSION PROOT_SERVICE".split()


def forget():
    probe.clear_env_cache()
    probe.is_termux.cache_clear()


@pytest.fixture(autouse=True)
def headless(monkeypatch):
    for name in SESSION_VARIABLES + OTHER_VARIABLES:
        monkeypatch.delenv(name, raising=False)
    forget()
    yield
    forget()


@pytest.fixture
def pgrep(tmp_path, monkeypatch):
    """Puts a shell script in the place of pgrep."""

    def install(script):
        (tmp_path / "pgrep").write_text(f"#!/bin/sh\n{script}")
        (tmp_path / "pgrep").chmod(0o755)
        monkeypatch.setenv("PATH", str(tmp_path), prepend=os.pathsep)

    return install


@pytest.mark.parametrize(
    "system, variables, desktop",
    [
        ("Windows", {}, True),
        ("Darwin", {}, True),
        ("FreeBSD", {"WAYLAND_DISPLAY": "wayland-0"}, False),
        ("Linux", {"WAYLAND_DISPLAY": "wayland-0"}, True),
        ("Linux", {"XDG_SESSION_TYPE": " wayland "}, True),
        ("Linux", {"XDG_SESSION_TYPE": "Wayland", "WAYLAND_DISPLAY": " "}, False),
        ("Linux", {"DISPLAY": "\t", "DESKTOP_SESSION": "gnome"}, False),
        *[("Linux", {"DISPLAY": ":0", name: "x"}, True) for name in SESSION_VARIABLES],
    ],
)
def test_what_is_decided_without_a_probe(monkeypatch, pgrep, tmp_path, system, variables, desktop):
    pgrep(f"touch {tmp_path}/probed")
    monkeypatch.setattr(platform, "system", lambda: system)
    for name, value in variables.items():
        monkeypatch.setenv(name, value)
    assert probe.is_desktop() is desktop and probe.needs_container_args() is not desktop
    assert not (tmp_path / "probed").exists()


def test_only_the_display_that_xvfb_serves_is_headless(monkeypatch):
    def is_real(display):
        monkeypatch.setenv("DISPLAY", display)
        return probe._linux_has_real_display()

    with xvfb(first_number=7310) as display:
        assert not is_real(display) and not is_real(f" {display}.0 ")
        assert is_real(display[:-1])  # :731 is not :7310
        assert is_real(f"localhost{display}.0")
    assert is_real(display)


@pytest.mark.parametrize(
    "script, found",
    [
        ('test "$1,$2" = "-f,Xvfb :9([^0-9]|\\$)" && echo 1', True),
        ("echo 1; exit 2", False),
        ("echo ' '", False),
        (r"printf '\377'", False),
    ],
)
def test_how_the_answer_of_pgrep_is_read(pgrep, script, found):
    pgrep(script)
    assert probe._is_xvfb_display("::9.1.2") is found


def test_a_probe_that_hangs_or_cannot_start_finds_nothing(pgrep, monkeypatch):
    pgrep("echo 1; exec sleep 100")
    began = time.monotonic()
    assert probe._is_xvfb_display(":9") is False
    assert 3 <= time.monotonic() - began < 60
    assert probe._is_xvfb_display(":9\0") is False
    monkeypatch.setenv("PATH", "/nowhere")
    assert probe._is_xvfb_display(":9") is False


@pytest.mark.parametrize(
    "sign",
    [
        lambda patch: patch.setenv("TERMUX_VERSION", "0.118"),
        lambda patch: patch.setenv("PROOT_SERVICE", "1"),
        lambda patch: patch.setattr(os.path, "isdir", "/data/data/com.termux".__eq__),
        lambda patch: patch.setattr(os.path, "isfile", "/system/bin/app_process".__eq__),
    ],
)
def test_any_one_sign_means_termux(monkeypatch, sign):
    monkeypatch.setenv("TERMUX_VERSION", " ")
    assert probe.is_termux() is False
    forget()
    with monkeypatch.context() as patch:
        sign(patch)
        answer = probe.is_termux()
    assert answer is True


def test_each_answer_is_kept_until_its_own_memo_is_cleared(monkeypatch):
    def answers():
        return probe.is_desktop(), probe.needs_container_args(), probe.is_termux()

    assert answers() == (False, True, False)
    monkeypatch.setenv("WAYLAND_DISPLAY", " wayland-0 ")
    monkeypatch.setenv("TERMUX_VERSION", "1")
    assert list(probe.get_env_summary().items()) == [
        ("system", "Linux"),
        ("is_desktop", False),
        ("is_termux", False),
        ("needs_container_args", True),
        ("display", ""),
        ("wayland", " wayland-0 "),
        ("xdg_session_type", ""),
        ("desktop_session", ""),
        ("xdg_current_desktop", ""),
    ]
    probe.is_desktop.cache_clear()
    assert answers() == (True, True, False)
    probe.clear_env_cache()
    assert answers() == (True, False, False)
