"""The way of a search through its engines or sources."""

import asyncio
import threading

import pytest

from aiskills.web_lookup import AcademicSearchSkill, WebSearchSkill
from aiskills.web_lookup import _build_error_suggestion as advice
from tests.peers.http import Reply
from tests.peers.tls import Authority

DUCKDUCKGO, BING = "/html.duckduckgo.com/html/", "/www.bing.com/search"
GOOGLE, BAIDU = "/www.google.com/search", "/www.baidu.com/s"
ALL = ["duckduckgo", "bing", "google", "baidu"]
search = WebSearchSkill().execute


def page(*names) -> Reply:
    """Results that DuckDuckGo's, Bing's and Baidu's readers all understand."""
    item = (
        '<li class="b_algo"><div class="result"><h2><h3>'
        '<a class="result__a" href="http://{0}">{0}</a></h3></h2></div></li>'
    )
    return Reply("".join(map(item.format, names)))


@pytest.mark.parametrize(
    "engine, config, queue, warning",
    [
        ("auto", {}, ALL, None),
        ("auto", {"engine_order": ["baidu", "Bing", "baidu"]}, ["baidu", "baidu"], None),
        ("auto", {"disabled_engines": ALL}, ALL, None),
        ("google", {"disabled_engines": ["bing"]}, ["google", "duckduckgo", "baidu"], None),
        ("google", {"fallback_on_failure": False}, ["google"], None),
        (
            "baidu",
            {"disabled_engines": ["baidu"]},
            ALL[:3],
            "Search engine baidu alreadybyDisabled，FallbacktoitsheEngine",
        ),
        (
            "other",
            {"engine_order": ["bing"]},
            ALL,
            "UnknownSearch engine: other，Fallbackto auto Mode",
        ),
    ],
)
def test_the_queue(logged, engine, config, queue, warning):
    assert WebSearchSkill()._build_engine_list(engine, config) == queue
    assert logged("WARNING") == ([warning] if warning else [])


def test_the_configuration_is_read_whole_or_not_at_all(app_config):
    defaults = WebSearchSkill()._get_search_config()
    app_config.search.balance_strategy = "random"
    app_config.search.engine_order = ("bing",)
    app_config.search.disabled_engines = None
    changed = {"balance_strategy": "random", "engine_order": ["bing"]}
    assert WebSearchSkill()._get_search_config() == defaults | changed
    app_config.search.disabled_engines = 5
    assert WebSearchSkill()._get_search_config() == defaults


async def test_a_named_engine_answers(web):
    web.routes[BING] = page(*"abc")
    result = await search("q", 0, " Bing ", _agent_path="3")
    assert result.output == (
        "Search keyword: q (Search engine: bing)\ntotalFound 1 itemResult:\n\n"
        "1. a\n   URL: http://a\n"
    )
    assert result.message == "Via bing Found 1 itemResult"
    hit = {"title": "a", "url": "http://a", "snippet": ""}
    assert result.data == {"query": "q", "results": [hit], "engine": "bing"}
    await search("q", 10**30, "bing")
    assert web.requests[-1].query["count"] == "20"


async def test_a_hang_a_refusal_and_a_malformed_page_each_lead_to_the_next_engine(
    web, impatient, tracker, logged
):
    web.routes = {
        DUCKDUCKGO: Reply(delay=60),
        BING: Reply(status=429),
        GOOGLE: Reply(b"<div class=g><h3><a <![x[ \xff\0"),
        BAIDU: page("found"),
    }
    assert (await search("q")).data["engine"] == "baidu"
    assert impatient == [30] * 4
    assert logged("WARNING")[0] == "DuckDuckGo HTML Search failed: "
    health = tracker.get_health_report()
    assert [health[name]["fail_count"] for name in ALL] == [1, 1, 1, 0]
    assert [name for name in ALL if not health[name]["is_available"]] == ["bing"]

    web.routes = {}
    result = await search("q")
    assert result.error == (
        advice("no_results") + "\n\nalreadytry'sSearch engine: google, duckduckgo, baidu"
    )
    assert logged("INFO")[-2:] == [
        "[Load balancing] Strategy=round_robin, PreferredEngine=google, "
        "EngineQueue=['google', 'duckduckgo', 'bing', 'baidu']",
        "[Load balancing] bing inCooldown period，Skip",
    ]


async def test_an_engine_with_an_untrusted_certificate_is_passed_over(web, http, logged):
    impostor = http({"*": page("lies")}, tls=Authority().server_context())
    web.routes = {
        DUCKDUCKGO: Reply(status=302, headers={"Location": impostor.url}),
        BING: page("found"),
    }
    assert (await search("q")).data["engine"] == "bing"
    (line,) = logged("ERROR")
    assert "CERTIFICATE" in line and impostor.requests == []


async def test_when_all_are_cooling_only_an_automatic_search_releases_one(web, tracker):
    web.routes["*"] = page("a")
    for name in ALL:
        tracker.record_failure(name, 403)
    assert (await search("q", engine="bing")).error == advice("network")
    assert web.requests == []
    assert (await search("q", engine=None)).data["engine"] == "duckduckgo"


async def test_merging(web, app_config):
    app_config.search.aggregate_results = True
    web.routes = {DUCKDUCKGO: page("a", "b"), BAIDU: page("b", "a/", "c", "d")}
    result = await search("q", 4)
    assert [hit["title"] for hit in result.data["results"]] == ["a", "b", "a/", "c"]
    assert result.data["engine"] == ["duckduckgo", "baidu"]
    assert result.message == "Via duckduckgo, baidu AggregateFound 4 itemResult"
    assert "(Search engine: Aggregate(duckduckgo, baidu))" in result.output

    assert (await search("q", engine="duckduckgo")).data["engine"] == "duckduckgo"
    app_config.search.max_engines_per_query = 1
    assert (await search("q")).data["engine"] == ["duckduckgo"]
    assert WebSearchSkill._deduplicate_results([{}, {"url": ""}, {}]) == [{}, {"url": ""}, {}]


async def test_a_status_stays_with_its_own_call(web, tracker, app_config):
    """Both requests are under way at once, so the loop has not waited for the first."""
    app_config.search.fallback_on_failure = False
    together = threading.Barrier(2, timeout=60)

    def answer(request):
        together.wait()
        return Reply("nothing", status=429 if request.path == BING else 200)

    web.routes["*"] = answer
    await asyncio.gather(search("q", engine="bing"), search("q", engine="baidu"))
    assert not tracker.is_available("bing") and tracker.is_available("baidu")


async def test_a_reader_that_raises_does_not_inherit_the_previous_status(web, tracker, logged):
    class Broken(WebSearchSkill):
        _google_search = None

        async def _bing_search(self, query, num):
            raise RuntimeError("broken")

    web.routes = {DUCKDUCKGO: Reply(status=429), BAIDU: page("a")}
    assert (await Broken().execute("q")).data["engine"] == "baidu"
    assert "bing Search error: broken" in logged("WARNING")
    assert tracker.is_available("bing")


async def test_cancellation_is_no_failure_of_the_engine(web, tracker):
    web.routes["*"] = Reply(delay=60)
    call = asyncio.create_task(search("q"))
    while not web.requests:
        await asyncio.sleep(0.01)
    call.cancel()
    with pytest.raises(asyncio.CancelledError):
        await call
    web.stopping.set()
    assert tracker.get_health_report() == {}


async def test_academic_search(web, app_config, tracker):
    app_config.search.academic_source_order = ["arxiv", "bing", "semantic_scholar", "scholar"]
    app_config.search.disabled_academic_sources = ["scholar"]
    paper = {"title": "T", "year": 2020, "citationCount": 0, "url": "u", "venue": None}
    web.routes = {
        "/export.arxiv.org/api/query": Reply(status=429),
        "/api.semanticscholar.org/graph/v1/paper/search": Reply({"data": [paper]}),
    }
    result = await AcademicSearchSkill().execute("abc")
    assert result.output == (
        "AcademicSearch keyword: abc (Searchsource: semantic_scholar)\n"
        "totalFound 1 itemAcademicResult:\n\n"
        "1. T\n   Yearcopy: 2020\n   citeusecount: 0\n   URL: u\n"
    )
    assert result.message == "Via semantic_scholar Found 1 itemAcademicResult"
    assert list(result.data) == ["query", "results", "source"]
    assert tracker._round_robin_index == {"academic": 1}

    web.routes = {}
    result = await AcademicSearchSkill().execute("abc", source=" ArXiv ")
    assert result.error == (
        advice("academic_no_results") + "\n\nalreadytry'sSearchsource: semantic_scholar"
    )
