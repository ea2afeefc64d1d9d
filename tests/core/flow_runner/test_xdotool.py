import os
import re
import subprocess
import time
from unittest.mock import Mock

import pytest

from tests.peers.display import xvfb


@pytest.fixture
def pressed(monkeypatch, tmp_path):
    """A window that fills a display; waits until it has seen `last`, and gives its key presses."""
    events = tmp_path / "events"

    def wait_for(pattern):
        while not re.search(pattern, events.read_text()):
            time.sleep(0.02)

    def keys(last):
        wait_for(f", {last}\\)")
        return re.findall(r"KeyPress .*?keysym \w+, (\w+)\)", events.read_text(), re.DOTALL)

    with xvfb() as display, events.open("w") as output:
        monkeypatch.setenv("DISPLAY", display)
        window = subprocess.Popen(["xev", "-geometry", "1280x800"], stdout=output)
        try:
            wait_for("Expose event")
            yield keys
        finally:
            window.terminate()
            window.wait()


async def test_input_reaches_the_active_window(step, pressed, caplog):
    lost_page = {"browser_page": Mock(**{"run_js.side_effect": OSError("page lost")})}
    quick = {"wait": -1, "delay": 1, "window": "-nowhere"}
    assert (
        await step("keyboard", lost_page, mode="type", text="--file=x", **quick)
        == "Text input: --file=x"
    )
    assert await step("keyboard", key="Alt + pagedown", **quick) == "Key pressed: Alt + pagedown"
    assert (
        " ".join(pressed("Next")) == "Control_L a BackSpace minus minus f i l e equal x Alt_L Next"
    )
    assert [record.message for record in caplog.records if record.levelname == "WARNING"] == [
        "Browser text input failed, falling back to xdotool: page lost"
    ]


async def test_the_command_lines(step, tmp_path, monkeypatch):
    """A window can be activated only under a window manager, so a script stands in for xdotool."""
    program, calls = tmp_path / "xdotool", tmp_path / "calls"
    program.write_text(f'#!/bin/sh\necho "$DISPLAY $*" >> {calls}\necho 41 42\n')
    program.chmod(0o755)
    monkeypatch.setenv("PATH", str(tmp_path))
    monkeypatch.delenv("DISPLAY", raising=False)
    await step("keyboard", key="-+Meta", window="-term", wait=-1)
    result = await step("keyboard", mode="type", text="x" * 51, clear=False, delay=0, wait=-1)
    assert result == f"Text input: {'x' * 50}..." and "DISPLAY" not in os.environ
    assert calls.read_text().splitlines() == [
        ":99 search --onlyvisible --class -- -term",
        ":99 windowactivate --sync 41",
        ":99 key --window 41 -- -+super",
        f":99 type --delay 50 {'x' * 51}",
    ]


async def test_failures(step, monkeypatch):
    monkeypatch.setenv("DISPLAY", "nonsense")
    for params, error in [
        ({"key": "a"}, "xdotool key execution failed: Error: Can't open display"),
        ({"mode": "type", "text": "a", "clear": False}, "xdotool type execution failed: Error: "),
        ({}, "key parameter cannot be empty when mode=key"),
        ({"mode": "type"}, "text parameter cannot be empty when mode=type"),
        ({"mode": "Click"}, "Unsupported keyboard operation mode: click, options: key, type"),
    ]:
        assert (await step("keyboard", wait=-1, **params)).startswith(f"failed: {error}")
    monkeypatch.setenv("PATH", "")
    assert (await step("keyboard", mode="click")).startswith("failed: xdotool not installed")
