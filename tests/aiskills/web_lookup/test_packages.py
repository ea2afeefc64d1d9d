"""What the skills do without their optional packages."""

import sys
from types import SimpleNamespace

import pytest

from aiskills.registry import SkillRegistry
from aiskills.web_lookup import URLReadSkill, WebReadSkill, WebSearchSkill
from aiskills.web_lookup import _build_error_suggestion as advice
from tests.isolated import run_python
from tests.peers.http import Reply

CALL = {"query": "q", "url": "http://example.org", "code": "1", "symbol": "A"}


@pytest.mark.parametrize(
    "skill, warning, error_when_still_missing",
    [
        ("web-search", "SearchDependencyMissing", advice("deps")),
        ("academic-search", None, advice("deps")),
        ("web-read", "WebpageReadDependencyMissing", advice("network")),
        ("url-read", "URLReadDependencyMissing", advice("network")),
        ("eastmoney-stock", None, "East MoneyQueryFailed: "),
        ("yahoo-finance", None, "Yahoo FinanceQueryFailed: "),
    ],
    ids=lambda value: str(value)[:15],
)
async def test_the_installer_is_asked(
    monkeypatch, logged, skill, warning, error_when_still_missing
):
    registry = SkillRegistry().discover()
    answers = [False, True]
    installer = SimpleNamespace(ensure_skill_deps=lambda kind: kind == "search" and answers.pop(0))
    monkeypatch.setitem(sys.modules, "core.package_doctor", installer)
    monkeypatch.setitem(sys.modules, "requests", None)

    assert (await registry.execute(skill, **CALL)).error == advice("deps")
    assert [line.split(": ")[0] for line in logged("WARNING")] == ([warning] if warning else [])
    assert (await registry.execute(skill, **CALL)).error.startswith(error_when_still_missing)
    assert answers == []


async def test_a_missing_parser_with_the_real_installer_switched_off(web, monkeypatch, logged):
    monkeypatch.setenv("ORVALLE_SKIP_DEPS", "1")
    monkeypatch.setitem(sys.modules, "bs4", None)
    web.routes["*"] = Reply("page")
    assert (await WebSearchSkill().execute("q")).error == advice("deps")
    assert await WebSearchSkill()._bing_search("q", 1) == web.requests == []
    assert (await WebReadSkill().execute(web.url)).error == advice("network")
    assert logged("ERROR")[0].startswith(f"web-read Exception ({web.url}): ")
    assert (await URLReadSkill().execute(web.url)).success


def test_loading_needs_no_optional_package_and_starts_no_thread():
    child = run_python("""
        import sys, threading
        import aiskills.web_lookup
        print({"requests", "bs4", "yfinance"} & set(sys.modules), threading.active_count())
    """)
    assert child.stdout == "set() 1\n", child.stderr
