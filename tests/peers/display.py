"""A real X server without a screen."""

import contextlib
import subprocess
import time
from collections.abc import Iterator
from pathlib import Path


@contextlib.contextmanager
def xvfb(first_number: int = 70) -> Iterator[str]:
    """Runs Xvfb on the first free display from `first_number` on, and gives its name."""
    for number in range(first_number, first_number + 50):
        socket = Path(f"/tmp/.X11-unix/X{number}")
        if socket.exists():
            continue
        server = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", "1280x800x24", "-noreset"],
            stderr=subprocess.DEVNULL,
        )
        try:
            while server.poll() is None and not socket.exists():
                time.sleep(0.02)
            if server.poll() is None:
                yield f":{number}"
                return
        finally:
            server.terminate()
            server.wait()
    raise RuntimeError("Xvfb did not start")
