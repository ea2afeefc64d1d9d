import sys
from unittest.mock import Mock, create_autospec

import pytest
from DrissionPage import ChromiumPage
from PIL import Image

from aiskills import browser_stealth
from core.secret_store import SecretStore
from tests.peers.http import Reply

PAGE = f"""
<body style="height: 3000px">
<a href="http://one.test/">One</a><a></a><a>三</a><p hidden>{"x" * 49_992}hunter2-hunter3</p>
<input id="field" value="old">
<script>
  field.focus();
  var keys = [];
  field.onkeyup = e => keys.push([e.key, e.ctrlKey, e.shiftKey, e.altKey, e.metaKey]);
</script>
"""


@pytest.fixture
def url(http):
    return http({"/": Reply(PAGE)}).url


async def test_a_run_reads_and_photographs_a_page_and_closes_it(run, url, tmp_path, monkeypatch):
    SecretStore().set_secret("7", "KEY", "hunter2-hunter3")
    closed = create_autospec(ChromiumPage.quit, side_effect=ChromiumPage.quit)
    monkeypatch.setattr(ChromiumPage, "quit", closed)
    shot = tmp_path / "new/folder/page.png"
    record = await run(
        ("browser-open", {"url": url}),
        ("browser_extract", {"selector": "tag:a"}),
        ("browser_extract", {"selector": "tag:a", "attribute": "href"}),
        ("browser_extract", {"selector": "tag:p"}),
        ("browser-screenshot", {"save_path": str(shot)}),
        ("browser-screenshot", {"save_path": f"{shot}/below.png"}),
    )
    *good, bad = record["steps_log"]
    assert [entry["result"] for entry in good] == [
        f"Browser opened: {url}",
        "One\n\n三",
        "http://one.test/",
        "x" * 49_992 + "***...",
        f"Screenshot saved: {shot}",
    ]
    assert [file["name"] for file in good[-1]["files"]] == ["page.png"]
    assert Image.open(shot).height >= 3000
    assert bad["error"].startswith("Screenshot failed: ") and closed.call_count == 1


async def test_typing_and_key_presses_in_the_page(step, url, caplog):
    context = {"secrets": {"KEY": "hunter2-hunter3"}}
    await step("browser-open", context, url=url)
    page = context["browser_page"]

    def keyboard(**params):
        return step("keyboard", context, wait=-1, **params)

    try:
        assert (
            await keyboard(mode=" Type ", text='é"😀\\', delay=1) == 'Text input (browser): é"😀\\'
        )
        padding = "%s" * 21
        assert await keyboard(
            mode="type", text=padding + "{{secrets.KEY}}...later", clear=0, delay=-1
        ) == (f"Text input (browser): {padding}***...la...")
        assert page.run_js("return field.value") == f'é"😀\\{padding}hunter2-hunter3...later'

        hostile = '"}; keys = []; //'
        for key in "esc", "Ctrl + Shift+t+u", "cmd", hostile:
            assert await keyboard(key=key) == f"Key pressed (browser): {key}"
        assert page.run_js("return keys") == [
            ["Escape", False, False, False, False],
            ["t", True, True, False, False],
            ["Enter", False, False, False, True],
            [hostile, False, False, False, False],
        ]
        page.set.timeouts(base=0.1)
        assert (
            await step("browser_extract", context, selector="#no") == "(No matching elements found)"
        )
        assert "hunt" not in caplog.text
    finally:
        page.quit()


async def test_without_a_working_browser(step, monkeypatch):
    opener = Mock(side_effect=[None, OSError("no display"), ImportError()])
    monkeypatch.setattr(browser_stealth, "open_stealth_browser", opener)
    assert [await step("browser-open", url="u", profile="") for _ in range(3)] == [
        "failed: Browser launch failed: no page was opened",
        "failed: Browser launch failed: no display",
        "[Simulated] Browser opened: u",
    ]
    opener.assert_called_with(url="u", profile=None)

    assert await step("browser-screenshot") == "failed: save_path cannot be empty"
    for kind in "browser_extract", "browser-screenshot":
        assert (await step(kind, save_path="x")).startswith("failed: Browser page not open")
    stranger = {"browser_page": object()}
    assert "Page extraction failed: Current browser object" in await step(
        "browser_extract", stranger
    )
    monkeypatch.setitem(sys.modules, "DrissionPage", None)
    assert "DrissionPage not installed" in await step("browser_extract", stranger)
