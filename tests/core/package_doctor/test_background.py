"""The check runs once, on a thread that holds up neither start-up nor exit."""

import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from core import package_doctor as doctor
from tests.isolated import run_python

REAL_PYTHON = sys.executable
STARTED = ("INFO", "background dependency check started")


@pytest.fixture(autouse=True)
def not_started(pip, monkeypatch):
    monkeypatch.setattr(doctor, "_background_check_done", False)
    monkeypatch.setattr(doctor, "_background_check_running", False)
    yield
    for thread in threading.enumerate():  # it must not outlive the stand-in for pip
        if thread.name == "package-doctor":
            thread.join()


def flags():
    return doctor._background_check_running, doctor._background_check_done


def test_the_check_runs_once_however_many_start_it(monkeypatch, log):
    release, threads = threading.Event(), []

    def check(**options):
        threads.append((threading.current_thread(), options))
        release.wait(60)

    monkeypatch.setattr(doctor, "check_and_install_deps", check)
    assert doctor.wait_background_check(timeout=1000) is False
    with ThreadPoolExecutor(8) as pool:
        list(pool.map(lambda _: doctor.start_background_check(), range(64)))
    began = time.monotonic()
    assert doctor.wait_background_check(0.1) is False and time.monotonic() - began >= 0.1
    assert flags() == (True, False)

    release.set()
    assert doctor.wait_background_check() is True and flags() == (False, True)
    doctor.start_background_check()
    [(thread, options)] = threads
    assert (thread.name, thread.daemon) == ("package-doctor", True)
    assert options == {"auto_fix": True, "silent": True} and log() == [STARTED]


@pytest.mark.parametrize("error, logged", [(ValueError("bad"), True), (SystemExit("bad"), False)])
def test_a_check_that_raises_has_still_ended(monkeypatch, log, error, logged):
    def locate(name):
        raise error

    monkeypatch.setattr(doctor, "_is_module_available", locate)
    monkeypatch.setattr(threading, "excepthook", lambda arguments: None)
    doctor.start_background_check()
    assert doctor.wait_background_check() is True and flags() == (False, True)
    assert (("WARNING", "background dependency check failed: bad") in log()) is logged


def test_a_thread_that_cannot_start_leaves_the_check_open(monkeypatch):
    def refuse(thread):
        raise RuntimeError("can't start new thread")

    monkeypatch.setattr(threading.Thread, "start", refuse)
    with pytest.raises(RuntimeError):
        doctor.start_background_check()
    assert flags() == (False, False)


def test_the_host_exits_cleanly_at_any_point_of_the_check(tmp_path, monkeypatch):
    code = """
        import sys, time
        from core import package_doctor as doctor
        sys.executable = sys.argv[1]
        doctor.DEPENDENCIES[:] = [
            doctor.DepInfo(f"absent{n}", f"absent{n}", category=str(n)) for n in range(200)
        ]
        doctor.start_background_check()
        time.sleep(float(sys.argv[2]))
        print(doctor._background_check_running)
    """
    # One installer keeps the thread busy; the other keeps it waiting until the host has gone.
    installers = [tmp_path / "busy", tmp_path / "waiting"]
    installers[0].write_text("#!/bin/sh\nsleep 0.01; exit 1")
    installers[1].write_text("#!/bin/sh\nwhile echo; do sleep 0.1; done")
    for installer in installers:
        installer.chmod(0o755)
    monkeypatch.setattr(sys, "executable", REAL_PYTHON)
    for turn in range(50):
        child = run_python(code, installers[turn % 2], turn / 1000, timeout=60)
        assert (child.returncode, child.stdout, child.stderr) == (0, "True\n", "")
