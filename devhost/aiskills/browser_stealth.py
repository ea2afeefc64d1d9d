"""The host's browser opener: a headless Chromium of its own for each page."""

import shutil
import socket
from pathlib import Path

from core.utils import generate_id


def _free_port() -> int:
    with socket.create_server(("127.0.0.1", 0)) as probe:
        return probe.getsockname()[1]


def open_stealth_browser(*, url: str, profile: str | None = None):
    from DrissionPage import ChromiumOptions, ChromiumPage

    options = ChromiumOptions(read_file=False).headless().set_local_port(_free_port())
    options.set_browser_path(shutil.which("chromium") or "chrome")
    folder = Path(profile or generate_id()).name
    options.set_user_data_path(Path.home() / ".orvalle/data/browser_profiles" / folder)
    for switch in ("no-sandbox", "no-first-run", "disable-background-networking"):
        options.set_argument(f"--{switch}")
    page = ChromiumPage(options)
    if url and not page.get(url, retry=0):
        page.quit()
        raise ConnectionError(f"cannot load {url}")
    return page
