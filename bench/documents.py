"""The document reader on a text file of a million lines, and its growth with a workbook's rows."""

import random
import string
import tempfile
from pathlib import Path

import openpyxl

from bench.harness import Row, seconds
from knowledge.document_extract import extract_text, search_in_doc

LINES = 1_000_000
OFFSET, LIMIT = 500_000, 100
ABSENT = "Quixotic"


def write_text_file(path: Path, ideographs: int, line_end: str) -> None:
    """Lines of 50 bytes on average, each with the given number of ideographs."""
    rng = random.Random(0)
    words = ["".join(rng.choices(string.ascii_lowercase, k=rng.randint(2, 9))) for _ in range(5000)]

    def line():
        tail = "".join(chr(rng.randrange(0x4E00, 0x9FA5)) for _ in range(ideographs))
        length = rng.randint(35, 65) - 3 * ideographs - len(line_end)
        return " ".join(rng.choices(words, k=22)).capitalize()[:length] + tail + line_end

    path.write_bytes("".join(rng.choices([line() for _ in range(20_000)], k=LINES)).encode())


def python_window(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        lines = file.readlines()
    return "".join(lines[OFFSET - 1 : OFFSET - 1 + LIMIT]), len(lines)


def python_search(path):
    keyword = ABSENT.lower()
    with open(path, encoding="utf-8", errors="replace") as file:
        return [number for number, line in enumerate(file, 1) if keyword in line.lower()]


def text_rows(path: str, kind: str):
    window = extract_text(path, OFFSET, LIMIT)
    assert (window["content"], window["total_units"]) == python_window(path)
    assert search_in_doc(path, ABSENT) == python_search(path) == []
    yield Row(
        f"100 lines of a 50 MB text file ({kind})",
        seconds(lambda: extract_text(path, OFFSET, LIMIT)),
        "plain Python",
        seconds(lambda: python_window(path)),
        target=5,
    )
    yield Row(
        f"search it for an absent word ({kind})",
        seconds(lambda: search_in_doc(path, ABSENT)),
        "plain Python",
        seconds(lambda: python_search(path)),
        target=2,
    )


def seconds_per_row(path: str, rows: int) -> float:
    book = openpyxl.Workbook()
    for number in range(rows):
        book.active.append([number, number / 7, number % 2 == 0])
    book.save(path)
    return seconds(lambda: extract_text(path, max_chars=10**9), rounds=3) / rows


def run():
    with tempfile.TemporaryDirectory() as directory:
        text, workbook = Path(directory, "big.txt"), f"{directory}/rows.xlsx"
        for kind, ideographs, line_end in [("ASCII, LF", 0, "\n"), ("mixed, CR LF", 5, "\r\n")]:
            write_text_file(text, ideographs, line_end)
            yield from text_rows(str(text), kind)
        yield Row(
            "extract one row of a workbook of 50,000 (linear is 1x)",
            seconds_per_row(workbook, 50_000),
            "one row of 5,000",
            seconds_per_row(workbook, 5_000),
            target=0.7,
        )
