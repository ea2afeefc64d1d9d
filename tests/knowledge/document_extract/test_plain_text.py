import random
import sys

import pytest

from knowledge.document_extract import (
    _context_around,
    extract_structure,
    extract_text,
    get_doc_meta,
    search_in_doc,
)

HUGE = 10**30


@pytest.fixture
def write(tmp_path):
    def make(content, name="a.txt"):
        (tmp_path / name).write_bytes(content if isinstance(content, bytes) else content.encode())
        return str(tmp_path / name)

    return make


def python_lines(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.readlines()


def python_text(lines, offset, limit, max_chars):
    content = "".join(lines[max(offset - 1, 0) :][: limit if limit > 0 else None])
    if truncated := len(content) > max_chars:
        content = content[:max_chars] + f"\n... [File truncated, total {len(lines)} ]"
    return dict(content=content, total_units=len(lines), doc_type="text", truncated=truncated)


def found_lines(path, keyword, most=HUGE):
    return [match["line_number"] for match in search_in_doc(path, keyword, most)]


def test_windows_and_searches_agree_with_python_on_generated_files(write):
    rng = random.Random(6)
    letters = "abAB ikK\u212a\u0130\u0307ΣσςЖж文😀\ufffd\ufeff\x0c\x1c\x85\u2028\0"
    pieces = [letter.encode() for letter in letters] + [b"\n", b"\r", b"\r\n"] * 2
    pieces += [b"\xff", b"\xe6\x96", b"\xf0\x9f", b"\x87", b"\xed\xa0\x80", b"\xc0\x8a"]
    for size in [0, 1, 2, 3, *range(5, 400, 4), 200_000]:
        path = write(b"".join(rng.choices(pieces, k=size)))
        lines = python_lines(path)
        for _ in range(10):
            offset, limit = (rng.choice([rng.randint(-1, len(lines) + 2), 0, HUGE]) for _ in "12")
            window = offset, limit, rng.choice([rng.randint(-9, size), HUGE, -HUGE])
            assert extract_text(path, *window) == python_text(lines, *window)
            keyword = "".join(rng.choices(letters + "\n", k=rng.randint(0, 3)))
            expected = [n for n, line in enumerate(lines, 1) if keyword.lower() in line.lower()]
            assert found_lines(path, keyword) == expected


@pytest.mark.parametrize("unit", [b"\r\n", b"\r", "文\r\n".encode(), "文".encode()])
def test_nothing_is_torn_where_one_read_ends(write, unit):
    for padding in range(len(unit)):
        path = write(b"x" * padding + unit * 150_000 + b"Needle")
        lines = python_lines(path)
        assert extract_text(path, max_chars=HUGE) == python_text(lines, 0, 0, HUGE)
        assert found_lines(path, "needle") == [len(lines)]


def test_every_cased_letter_is_found_by_its_lower_case(write):
    cased = [c for c in map(chr, range(sys.maxunicode + 1)) if c.lower() != c]
    path = write("\n".join(f"{n}:{letter}." for n, letter in enumerate(cased, 1)))
    for number, letter in enumerate(cased, 1):
        assert found_lines(path, f"{number}:{letter.lower()}.", 1) == [number]


def test_the_default_cut(write):
    assert not extract_text(write("文" * 50_000, "README"))["truncated"]
    content = extract_text(write("文" * 50_001, "old.doc"))["content"]
    assert content == "文" * 50_000 + "\n... [File truncated, total 1 ]"


def test_matches_are_limited_and_show_the_stripped_line(write):
    path = write("none\n" + " Total total\u3000\n" * 9, "DATA.CSV")
    assert found_lines(path, "TOTAL", 5) == [2, 3, 4, 5, 6] and len(search_in_doc(path, "t")) == 5
    first = {"location": "Page2", "line_number": 2, "context": "Total total"}
    assert search_in_doc(path, "total", 0) == [first]


@pytest.mark.parametrize(
    "text, window, context",
    [
        ("0123KEY789", 2, "...23KEY78..."),
        ("0123KEY789", 3, "...123KEY789"),
        ("0123KEY789", HUGE, "0123KEY789"),
        ("0123456789", 2, "0123"),
        ("İİ23KEY789ab", 0, "...Y78..."),  # the position is that in the lower-cased copy
    ],
)
def test_context(text, window, context):
    assert _context_around(text, "key", window) == context


@pytest.mark.parametrize(
    "content, max_items, title, outline, lines, headings",
    [
        ("In\n\n # Guide \nx\n## Set", 100, "Guide", ["  In", "# Guide", "## Set"], 5, 2),
        ("\ufeff# Guide\r\ufeff# no\r# B", 100, "Guide", ["# Guide", "# B"], 3, 2),
        (("文" * 101 + "\n") * 12, 100, "", ["  " + "文" * 100] * 5, 12, 0),
        ("a\n" * 99_999 + "# Late", 100, "Late", ["  a"] * 5 + ["# Late"], 100_000, 1),
        ("#\n# B\n" * 50_000, 3, "", ["#", "# B", "#"], 100_000, 3),
        ("\n# A", 0, "", [], 2, 0),
        ("", 100, "", [], 0, 0),
    ],
    ids=["headings", "byte-order mark", "previews", "late", "limit", "no room", "empty"],
)
def test_outline(write, content, max_items, title, outline, lines, headings):
    assert extract_structure(write(content, "a.md"), max_items=max_items) == {
        "doc_type": "text",
        "title": title,
        "outline": outline,
        "stats": {"total_lines": lines, "headings": headings},
    }


@pytest.mark.parametrize("content, count", [(b"", "0"), (b'\xef\xbb\xbf"a\nb",\xff\r\rc\r\n', "3")])
def test_a_csv_file_is_summarised_by_its_records(write, content, count):
    assert get_doc_meta(write(content, "t.csv")) == {"doc_type": "csv", "summary": count}
