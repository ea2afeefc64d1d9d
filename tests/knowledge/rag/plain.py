"""Tokenizing and scoring in plain Python: the tests' oracle and the benchmark's baseline."""

import math
import re
from collections import Counter

IDEOGRAPHS = re.compile("[\u4e00-\u9fff]+")
WORD = re.compile("[a-zA-Z0-9]+")


def tokenize(text: str) -> list[str]:
    tokens = []
    for run in IDEOGRAPHS.findall(text):
        tokens += run
        tokens += [run[at : at + 2] for at in range(len(run) - 1)]
    return tokens + WORD.findall(text.lower())


def rank(
    query: str, documents: list[tuple[str, str]], tokenize=tokenize
) -> list[tuple[str, float]]:
    counted = {key: Counter(tokenize(text)) for key, text in documents}
    frequencies = Counter(token for counts in counted.values() for token in counts)
    idf = {t: math.log((len(documents) + 1) / (df + 1)) + 1 for t, df in frequencies.items()}
    wanted = {t: count * idf[t] for t, count in Counter(tokenize(query)).items() if t in idf}
    if not wanted:
        return []
    query_norm = math.sqrt(sum(weight**2 for weight in wanted.values()))

    def score(counts):
        product = sum(weight * (counts[t] * idf[t]) for t, weight in wanted.items() if t in counts)
        norm = math.sqrt(sum((count * idf[t]) ** 2 for t, count in counts.items()))
        return product / (query_norm * norm) if norm else 0.0

    return sorted(((key, score(counts)) for key, counts in counted.items()), key=lambda h: -h[1])
