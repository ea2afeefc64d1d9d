import logging
import subprocess
import sys
import urllib.request

import pytest

from core import vox


@pytest.fixture(autouse=True)
def models(tmp_path_factory, monkeypatch):
    """A fresh module in an application of its own, with no engine that could leave the machine."""
    root = tmp_path_factory.mktemp("application")
    monkeypatch.setattr(vox, "__file__", str(root / "core/vox.so"))
    for state in ("_sensevoice_model", "_vosk_model", "_llm_config"):
        monkeypatch.setattr(vox, state, None)
    for package in ("funasr", "vosk", "speech_recognition"):
        monkeypatch.setitem(sys.modules, package, None)
    urllib.request.install_opener(None)  # it remembers the proxies of its first use
    yield root / "models"
    urllib.request.install_opener(None)


@pytest.fixture
def log(caplog):
    caplog.set_level(logging.DEBUG, "orvalle.vox")
    return lambda: [(r.levelname, r.message) for r in caplog.records if r.name == "orvalle.vox"]


@pytest.fixture(scope="session")
def recordings(tmp_path_factory):
    """One second of speech, in stereo at 48 kHz, by container format; "blip" is 50 ms of FLAC."""
    directory = tmp_path_factory.mktemp("recordings")
    subprocess.run(["espeak-ng", "-w", "speech", "one two three four"], cwd=directory, check=True)
    command = "ffmpeg -loglevel error -i speech -t 0.05 -f flac blip"
    for name in ("webm", "mp3", "wav"):
        command += f" -t 1 -ac 2 -ar 48000 -f {name} {name}"
    subprocess.run(command.split(), cwd=directory, check=True)
    return {file.name: file.read_bytes() for file in directory.iterdir()}
