"""The engines' readers, on hand-written result pages."""

import random

import pytest
from bs4 import BeautifulSoup

from aiskills.web_lookup import WebSearchSkill, _extract_ddg_url
from tests.peers.http import Reply


@pytest.fixture
def read(web):
    async def hits(engine, markup, num=20):
        web.routes["*"] = Reply(markup)
        found = await WebSearchSkill()._call_engine(engine, "a b", num)
        return [(hit["title"], hit["url"], hit["snippet"]) for hit in found]

    return hits


async def test_the_requests(web, read, logged):
    for engine in WebSearchSkill.DEFAULT_ENGINES:
        assert await read(engine, "<form id=challenge-form>", 7) == []
    assert web.addresses == [
        "https://html.duckduckgo.com/html/?q=a+b",
        "https://www.bing.com/search?q=a+b&count=7",
        "https://www.google.com/search?q=a+b&num=7&hl=zh-CN",
        "https://www.baidu.com/s?wd=a+b&rn=7&ie=utf-8",
    ]
    assert web.timeouts == [15] * 4
    assert "en-US" in web.requests[2].headers["Accept-Language"]
    assert web.requests[3].headers["Referer"] == "https://www.baidu.com/"
    assert logged("WARNING") == []


@pytest.mark.parametrize(
    "link, target",
    [
        ("//duckduckgo.com/l/?uddg=https%3A%2F%2Fa%2F%2520+%FF&rut=1", "https://a/%20 \ufffd"),
        ("//[broken/?uddg=&uddg=first&uddg=second#more", "first"),
        ("/l/?uddg=", None),
        ("/l/#?uddg=fragment", None),
        ("/l/?xuddg=other", None),
        ("", None),
    ],
)
def test_duckduckgo_redirects(link, target):
    assert _extract_ddg_url(link) == (target or link)


async def test_duckduckgo(read):
    markup = """<div id="links" class="results">
      <div class="result result--ad"><a class="result__a" href="https://sponsor">Ad</a></div>
      <div class="result"><a class="result__a" href="https://duckduckgo.com/y.js?x">Ad</a></div>
      <div class="result"><a class="result__a" href="/relative">Inside</a></div>
      <div class="result"><a href="https://plain">No title link</a></div>
      <div class="result web-result">
        <a class="result__a" href="//duckduckgo.com/l/?uddg=https%3A%2F%2Fa&amp;rut=1">Learn <b>deep</b> nets</a>
        <a class="result__snippet"> Py<b>thon</b>&nbsp;<!-- no -->3<script>no</script> </a></div>
      <div class="result"><a class="result__a" href="http://b"></a></div></div>"""
    hits = [("Learn deep nets", "https://a", "Python 3"), ("", "http://b", "")]
    assert await read("duckduckgo", markup) == hits
    assert await read("duckduckgo", markup, 1) == hits[:1]


async def test_element_text_agrees_with_a_plain_reading_of_the_tree(read):
    def expected(element):
        text, gap = "", False
        for piece in element.strings:
            gap = gap or piece[0].isspace()
            if piece.strip():
                text += " " * bool(gap and text) + piece.strip()
                gap = piece[-1].isspace()
        return text

    choose = random.Random(5).choices
    parts = ["<b>", "</b>", "<br>", "<!--c-->", "a", "世", "😀", " ", "\n", "\xa0", "\u3000"]
    block = '<div class="result"><a class="result__a" href="http://a">{}</a></div>'
    markup = "".join(block.format("".join(choose(parts, k=10))) for _ in range(300))
    titles = [title for title, _, _ in await read("duckduckgo", markup, 300)]
    assert titles == [expected(link) for link in BeautifulSoup(markup, "html.parser")("a")]


async def test_bing(read):
    item = '<li class="b_algo"><h2><a href="{}">{}</a></h2>{}</li>'.format
    markup = (
        item("https://www.bing.com/ck/a?u=a1", "Wrapped", "")
        + item("/relative", "Inside", "")
        + item("http://untitled", " ", "")
        + '<li class="b_algo"><a href="http://no-heading">x</a></li>'
        + item("http://a", "A", f"<p>{'x' * 20}</p><p>{'y' * 21}</p>")
        + item("http://b", "B", f'<div class="b_caption">{"世" * 500}</div>')
    )
    assert await read("bing", markup) == [
        ("A", "http://a", "y" * 21),
        ("B", "http://b", "世" * 300),
    ]


async def test_google(read):
    block = '<div class="g"><a href="{}"><h3>{}</h3></a>{}</div>'.format
    long_title = "t" * 50
    markup = (
        block("http://ad", "Ad", "<span><b> SPONSORED </b></span>")
        + block("http://ad", "Ad", "<span>广告</span>")
        + block("/url?q=http://x", "Redirect", "")
        + block("http://x/?from=google.com", "Own", "")
        + '<div class="g"><h3>No link</h3></div>'
        + '<div class="g">'
        + block("http://a", "A", "<span>download</span><span>Ad<i></i></span>") * 2
        + "</div>"
        + block(
            "http://b", "B", f"<span class=st>{'x' * 30}</span><div class=vwic3B>{'y' * 500}</div>"
        )
        + block(
            "http://c",
            f"<span>{long_title}</span>",
            "".join(f"<span>{'z' * n}</span>" for n in (40, 400, 41)),
        )
    )
    assert await read("google", markup) == [
        ("A", "http://a", ""),
        ("A", "http://a", ""),
        ("B", "http://b", "y" * 400),
        (long_title, "http://c", "z" * 41),
    ]


async def test_baidu(read):
    box = '<div class="{}"><h3><a href="{}">{}</a></h3>{}</div>'.format
    markup = (
        box("c-container x-ec_wise_ad", "http://ad", "Ad", "")
        + box("result", "http://ad", "Ad", "<span>Commercial Promotion</span>")
        + box("result", "", "No address", "")
        + '<div class="result c-container">'
        + box("c-container", "/link?url=1", "<em>深度</em>学习", "<span>a promotion</span>")
        + f'<span class="content-right_8Zs">{"x" * 450}</span></div>'
        + box(
            "result-op", "b", "B", f'<i class="c-abstract"></i><p>{"y" * 30}</p><p>{"y" * 31}</p>'
        )
        + box("result", "c", "C", "")
    )
    assert await read("baidu", markup, 2) == [
        ("深度学习", "/link?url=1", "x" * 400),
        ("B", "b", "y" * 31),
    ]
