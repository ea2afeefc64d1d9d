"""The knowledge index beside plain Python, scikit-learn and bm25s, and at ten times the size."""

import itertools
import random
import subprocess
import sys
import tempfile
from pathlib import Path

import bm25s
import numpy
from sklearn.feature_extraction.text import TfidfVectorizer

from bench.harness import Row, seconds
from knowledge.rag import KnowledgeRAG
from tests.knowledge.rag import plain

FILES = 500
PARAGRAPHS = 40

# Run in a fresh interpreter, where no memory freed by an earlier measurement can be reused.
MEMORY_PROBE = """
import pathlib, sys
from knowledge.rag import KnowledgeRAG

def kilobytes(field):
    return int(pathlib.Path("/proc/self/status").read_text().split(field)[1].split()[0])

before = kilobytes("VmRSS:")
rag = KnowledgeRAG(sys.argv[1])
rag.build_index()
rag.search("a")
print(1024 * (kilobytes("VmHWM:") - before))
"""


class Author:
    """Writes 70% words with Zipf's distribution, and 30% runs of evenly drawn ideographs."""

    def __init__(self):
        self.random = random.Random(1)
        self.words = [self.run("abcdefghijklmnopqrstuvwxyz", 2, 8) for _ in range(20_000)]
        self.weights = list(itertools.accumulate(1 / rank for rank in range(1, 20_001)))
        self.ideographs = [chr(0x4E00 + offset) for offset in range(3000)]

    def run(self, alphabet, least, most) -> str:
        return "".join(self.random.choices(alphabet, k=self.random.randint(least, most)))

    def phrase(self, length: int) -> str:
        words = self.random.choices(self.words, cum_weights=self.weights, k=length)
        return " ".join(
            word if self.random.random() < 0.7 else self.run(self.ideographs, 1, 4)
            for word in words
        )

    def document(self) -> str:
        return "\n\n".join(self.phrase(self.random.randint(18, 54)) for _ in range(PARAGRAPHS))

    def fill(self, directory: str, numbers: range) -> None:
        for number in numbers:
            Path(directory, f"{number}.md").write_text(self.document(), encoding="utf-8")


def fresh_index(directory: str) -> KnowledgeRAG:
    rag = KnowledgeRAG(directory)
    rag.build_index()
    rag.search("a")
    return rag


def per_query(search, queries: list[str]) -> float:
    return seconds(lambda: [search(query) for query in queries]) / len(queries)


def measure(directory: str, author: Author, queries: list[str]) -> dict[str, float]:
    rag = fresh_index(directory)
    additions = iter([author.document() for _ in range(100)])

    def add_and_search():
        rag.add_document("added.md", next(additions))
        rag.search(queries[0])

    probe = subprocess.check_output([sys.executable, "-c", MEMORY_PROBE, directory])
    return {
        "search": per_query(rag.search, queries),
        "build and first search": seconds(lambda: fresh_index(directory), rounds=3),
        "add and search": seconds(add_and_search, rounds=10, least=0),
        "peak memory": int(probe),
    }


def scikit_learn(texts: list[str]):
    vectorizer = TfidfVectorizer(analyzer=plain.tokenize)
    by_term = vectorizer.fit_transform(texts).T.tocsr()

    def search(query):
        scores = (vectorizer.transform([query]) @ by_term).toarray().ravel()
        best = numpy.argpartition(-scores, 5)[:5]
        return best[numpy.argsort(-scores[best])]

    return search


def bm25(texts: list[str]):
    index = bm25s.BM25()
    index.index([plain.tokenize(text) for text in texts], show_progress=False)
    return lambda query: index.retrieve([plain.tokenize(query)], k=5, show_progress=False)


def against_baselines(directory: str, ours: dict[str, float], queries: list[str]):
    rag = fresh_index(directory)
    pairs = [(key, chunk.content) for key, chunk in rag._chunks.items()]
    texts = [text for _, text in pairs]
    best = [key for key, _ in plain.rank(queries[0], pairs)[:5]]
    assert [hit.chunk_id for hit in rag.search(queries[0])] == best

    rescan = seconds(lambda: plain.rank(queries[0], pairs), rounds=2)
    fit = seconds(lambda: TfidfVectorizer(analyzer=plain.tokenize).fit(texts), rounds=2)
    size = sum(file.stat().st_size for file in Path(directory).iterdir())
    for what, baseline_name, baseline, target in [
        ("search", "plain Python", rescan, 1000),
        ("search", "scikit-learn, precomputed", per_query(scikit_learn(texts), queries), 1),
        ("search", "bm25s", per_query(bm25(texts), queries), 1),
        ("build and first search", "scikit-learn's fit", fit, 5),
        ("add and search", "plain Python (search alone)", rescan, 50),
        ("peak memory", "ten times the corpus", 10 * size, 1),
    ]:
        label = f"{what}: {size / 1e6:.1f} MB, {len(pairs):,} chunks"
        yield Row(label, ours[what], baseline_name, baseline, target, unit_of(what))


def unit_of(what: str) -> str:
    return "B" if what == "peak memory" else "s"


def run():
    author = Author()
    queries = [author.phrase(6) for _ in range(50)]
    with tempfile.TemporaryDirectory() as directory:
        author.fill(directory, range(FILES))
        small = measure(directory, author, queries)
        yield from against_baselines(directory, small, queries)

        author.fill(directory, range(FILES, 10 * FILES))
        for what, cost in measure(directory, author, queries).items():
            label = f"{what}: ten times the corpus"
            yield Row(label, cost, "linear growth", 10 * small[what], unit=unit_of(what))
