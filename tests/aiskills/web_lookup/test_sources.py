"""The academic sources' readers, on hand-written answers."""

import pytest

from aiskills.web_lookup import _GOOGLE_HEADERS, AcademicSearchSkill
from tests.peers.http import Reply

KEYS = ["title", "authors", "year", "venue", "citations", "url", "pdf_url", "snippet"]


@pytest.fixture
def read(web):
    async def papers(source, answer, num=20):
        web.routes["*"] = Reply(answer)
        found = await AcademicSearchSkill()._call_source(source, "a b", num)
        assert all(list(paper) == KEYS for paper in found)
        return [list(paper.values()) for paper in found]

    return papers


async def test_the_requests(web, read):
    for source in AcademicSearchSkill.DEFAULT_SOURCES:
        assert await read(source, "", 7) == []
    assert [address.replace("%2C", ",") for address in web.addresses] == [
        "https://scholar.google.com/scholar?q=a+b&num=7&hl=zh-CN",
        "http://export.arxiv.org/api/query?search_query=all%3Aa+b&start=0&max_results=7"
        "&sortBy=relevance&sortOrder=descending",
        "https://api.semanticscholar.org/graph/v1/paper/search?query=a+b&limit=7"
        "&fields=title,authors,year,abstract,url,venue,citationCount,openAccessPdf,externalIds",
    ]
    assert web.timeouts == [15, 20, 20]
    language = web.requests[0].headers["Accept-Language"]
    assert language == "en-US,en;q=0.9" != _GOOGLE_HEADERS["Accept-Language"]
    assert [r.headers["Accept"] for r in web.requests[1:]] == [
        "application/xml",
        "application/json",
    ]


async def test_google_scholar(read):
    markup = f"""
      <div class="gs_or gs_r gs_scl"><h3 class="gs_rt">Not a result</h3></div>
      <div class="gs_r gs_or gs_scl">No heading</div>
      <div class="gs_r gs_or gs_scl">
        <div class="gs_or_ggsm"><a href="http://pdf">[PDF] host</a></div>
        <h3 class="gs_rt"><span>[PDF]</span><span>[BOOK]</span> <a href="http://a"><b>Deep</b> nets</a></h3>
        <div class="gs_a">A Li, B Wu&nbsp;- Nature, 2015 - nature.com</div>
        <div class="gs_rs">{"x" * 1000}</div><a>Related 5</a><a>被引用次数：133</a></div>
      <div class="gs_r gs_or gs_scl"><h3 class="gs_rt">[pdf] Old</h3>
        <div class="gs_a">C Ng, 1899</div><a><b>CITED BY 0</b></a></div>
      <div class="gs_r gs_or gs_scl"><h3 class="gs_rt">Bare</h3></div>"""
    assert await read("scholar", markup) == [
        [
            "Deep nets",
            "A Li, B Wu",
            "2015",
            "Nature, 2015",
            133,
            "http://a",
            "http://pdf",
            "x" * 400,
        ],
        ["[pdf] Old", "C Ng, 1899", "", "", 0, "", "", ""],
        ["Bare", "", "", "", "", "", "", ""],
    ]


async def test_arxiv(read):
    def authors(names):
        return "".join(f"<author><name>{name}</name></author>" for name in names)

    feed = f"""<feed xmlns="http://www.w3.org/2005/Atom" xmlns:x="http://arxiv.org/schemas/atom">
      <entry><id>http://id</id><title> Two\n lines </title>{authors("ABCDEF")}
        <summary>{"y" * 500}</summary><published>2016-05-26T17:59:46Z</published>
        <link href="http://page" type="text/html"/><link href="http://doi"/>
        <link href="http://pdf" type="application/pdf"/>
        <x:primary_category term="cs.LG"/><primary_category term="other namespace"/></entry>
      <entry><id> http://id </id><title/><summary/><published/><author/>{authors(["", *"ABCDE"])}</entry>
      <entry><id/></entry></feed>"""
    assert await read("arxiv", feed) == [
        [
            "Two  lines",
            "A, B, C, D, E...",
            "2016",
            "cs.LG",
            "",
            "http://page",
            "http://pdf",
            "y" * 400,
        ],
        ["", "A, B, C, D, E", "", "", "", "http://id", "", ""],
        [""] * 8,
    ]


async def test_semantic_scholar(read):
    papers = [
        {"title": None},
        {
            "title": "A",
            "authors": [{"name": name} for name in ["A", None, *"CDEF"]],
            "year": 2020,
            "abstract": "z" * 1000,
            "citationCount": 0,
            "openAccessPdf": {"url": "http://pdf"},
            "externalIds": {"ArXiv": "1"},
        },
        {
            "title": "B",
            **dict.fromkeys(["authors", "year", "abstract", "venue", "citationCount", "url"]),
            "openAccessPdf": {"url": ""},
            "externalIds": {"ArXiv": "1605.08386", "CorpusId": 7},
        },
        {"title": "One too many"},
    ]
    assert await read("semantic_scholar", {"data": papers}, 2) == [
        ["A", "A, , C, D, E...", "2020", "", 0, "", "http://pdf", "z" * 400],
        ["B", "", "", None, None, None, "https://arxiv.org/pdf/1605.08386.pdf", ""],
    ]


@pytest.mark.parametrize(
    "source, answer, warning",
    [
        ("arxiv", "<feed><entry>", "arXiv Search failed"),
        ("semantic_scholar", {"total": 0, "offset": 0}, None),
        ("semantic_scholar", "<html>", None),
        ("semantic_scholar", [1], None),
        *(
            (
                "semantic_scholar",
                {"data": [{"title": "T"}, paper]},
                "Semantic Scholar Search failed",
            )
            for paper in [
                "text",
                {"title": "T", "authors": ""},
                {"title": "T", "authors": [{"name": 0}]},
                {"title": "T", "externalIds": [1]},
                {"title": "T", "abstract": [1]},
            ]
        ),
    ],
)
async def test_unusable_answers_give_no_papers(read, logged, source, answer, warning):
    assert await read(source, answer) == []
    assert [line.split(": ")[0] for line in logged("WARNING")] == ([warning] if warning else [])
