"""What web-read adds to the parse that it cannot avoid: fetching, decoding and cleaning."""

import asyncio
import gc

from bs4 import BeautifulSoup

from aiskills.web_lookup import WebReadSkill
from bench.harness import Row, seconds
from tests.peers.http import HttpPeer, Reply

BLOCK = (
    '<div class="{kind} item"><h2>Section {n}</h2><p>A café paragraph with <b>bold</b> words, and'
    " enough ordinary prose after them to fill a line or two of a real article on the web.</p>"
    '<a href="https://example.org/articles/{n}">Read the whole story</a></div>\n'
)
PAGE = "<html><title>Long</title><body>{}</body></html>".format(
    "".join(BLOCK.format(n=n, kind="story" if n % 10 else "share-bar") for n in range(4000))
)


def run():
    server = HttpPeer({"/": Reply(PAGE)}).start()

    def read():
        assert asyncio.run(WebReadSkill().execute(server.url)).success

    def parse():
        BeautifulSoup(PAGE, "html.parser")

    # A parse tree is cyclic garbage. The two take turns, and neither pays for the other's.
    best = {read: float("inf"), parse: float("inf")}
    for action in [read, parse] * 7:
        gc.collect()
        best[action] = min(best[action], seconds(action, rounds=1))
    server.stop()
    yield Row(
        f"web-read of a {len(PAGE) / 1e6:.1f} MB page of 4,000 blocks",
        best[read],
        "beautifulsoup4's bare parse",
        best[parse],
        target=1 / 1.3,
    )
