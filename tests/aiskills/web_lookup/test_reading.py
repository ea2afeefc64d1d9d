import pytest

from aiskills.web_lookup import URLReadSkill, WebReadSkill
from aiskills.web_lookup import _build_error_suggestion as advice
from core.utils import truncate_str
from tests.peers.http import Reply
from tests.peers.tls import Authority

web_read = WebReadSkill().execute
url_read = URLReadSkill().execute
URL = "https://example.org/"


async def test_a_page_loses_its_furniture_but_not_its_links(web):
    web.routes["*"] = Reply("""<!DOCTYPE html><html class="no-sidebar"><title> The title </title>
      <style>p {}</style><body class="modal-open"><!-- remark -->
      <nav><a href="http://menu">Go <b>home</b></a></nav>
      <div class="wide NavBar"><p class="text">menu</p></div>
      <p> one\n   \n  two <b>bold</b></p><script>code()</script>
      <a href="/relative">near</a><a href="http://menu">again</a><a>nowhere</a></body></html>""")
    result = await web_read(URL)
    content = "The title\none\n  two\nbold\nnear\nagain\nnowhere"
    links = [{"url": "http://menu", "text": "Go home"}]
    assert result.data == {"url": URL, "title": "The title", "content": content, "links": links}
    assert result.output == f"title: The title\nURL: {URL}\n\n{content}"
    assert result.message == f"alreadyRead: The title ({len(content)} characters)"
    assert web.timeouts == [30]


async def test_a_large_page_is_cut(web):
    markup = "".join(f'<a href="http://{n}">{n}</a>' for n in range(80)) + "word " * 12_000
    web.routes["*"] = Reply(markup)
    text = (await web_read(URL)).data
    lines = [*map(str, range(80)), ("word " * 12_000).strip()]
    assert text["content"] == truncate_str("\n".join(lines), 20_000)
    assert [link["text"] for link in text["links"]] == lines[:50]
    assert (await web_read(URL, extract_text=False)).data == text | {"content": markup[:50_000]}


async def test_a_very_deep_page(web):
    web.routes["*"] = Reply('<a href="http://a">' + "<div>" * 100_000 + "bottom")
    data = (await web_read(URL)).data
    assert data["content"] == data["links"][0]["text"] == "bottom"


async def test_the_detected_encoding_beats_the_declared_one(web):
    text = "这是一个用中文写成的网页，它的服务器声明了错误的字符集。"
    web.routes["*"] = Reply(text, headers={"Content-Type": "text/html; charset=latin-1"})
    assert (await web_read(URL)).data["content"] == text


@pytest.mark.parametrize("url", ["", "HTTP://a", "it's\n", None, 5])
async def test_web_read_wants_an_http_address(url):
    error = f"InvalidURL: {url!r}。URL Requiredby http:// or https:// openhead。"
    assert (await web_read(url)).error == error


async def test_failed_requests_end_in_the_network_advice(web, http):
    impostor = http({"*": Reply("lies")}, tls=Authority().server_context())
    web.routes["/empty"] = Reply("")
    for url in (impostor.url, web.url + "/missing", "httpnonsense", "http://\0\ud800"):
        assert (await web_read(url)).error == (await url_read(url)).error == advice("network")
    assert (await web_read(web.url + "/empty")).error == advice("network")
    assert (await url_read()).error.startswith("Missing URL Parameter。")


async def test_web_read_gives_up_on_a_slow_server(web, impatient, logged):
    web.routes["*"] = Reply(delay=60)
    assert (await web_read(URL)).error == f"{advice('timeout')}\n\nURL: {URL}"
    assert impatient == [60] and logged("ERROR") == []


async def test_url_read_gives_up_on_a_slow_server(web, impatient, caplog):
    web.routes["*"] = Reply(delay=60)
    assert (await url_read("https://ann:secret@example.org/")).error == advice("network")
    record = caplog.records[-1]
    assert record.getMessage() == "url-read Exception (https://***@example.org/): "
    assert record.exc_info[0] is TimeoutError and impatient == [60]


@pytest.mark.parametrize(
    "body, content, shown",
    [
        ('{"a":[1,"\\u4e16"]}', {"a": [1, "世"]}, '{"a": [1, "世"]}'),
        ("null", None, "None"),
        ('"text"', "text", "text"),
        ("世" * 30_000, "世" * 20_000, "世" * 20_000),
        ("[" * 100_000, "[" * 20_000, "[" * 20_000),
        (str([1] * 9000), [1] * 9000, truncate_str(str([1] * 9000), 20_000)),
    ],
    ids=["object", "null", "string", "long text", "deep", "long array"],
)
async def test_url_read(web, body, content, shown):
    web.routes["*"] = Reply(body, status=201, headers={"X-Id": "7"})
    result = await url_read(URL, "patch", {"X-Key": "k"}, "世")
    assert (result.message, result.output) == ("HTTP 201", f"HTTP 201\nURL: {URL}\n\n{shown}")
    assert (result.data["status_code"], result.data["content"]) == (201, content)
    assert type(result.data["headers"]) is dict and result.data["headers"]["X-Id"] == "7"
    (request,) = web.requests
    assert (request.method, request.headers["X-Key"], request.body) == ("PATCH", "k", "世".encode())
