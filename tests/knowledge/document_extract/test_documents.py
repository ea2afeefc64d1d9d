import re
import sys
import types
import zipfile

import openpyxl
import pytest

from knowledge.document_extract import (
    extract_structure,
    extract_text,
    get_doc_meta,
    search_in_doc,
)

PARAGRAPHS = [
    (" Intro ", "Title"),
    ("", "Heading 1"),
    ("Setup", "Heading 2"),
    ("first", "List Bullet"),
    ("second", "List Number"),
    ("Main", "Heading 1"),
    ("Deep", "Heading 3"),
    ("Deeper", "Heading 7"),
]
TABLES = [[], [[" Name ", "Age"], ["Pen", "setup 30"]], [["x" * 90, "y"]]]


def content(path, *window):
    return extract_text(path, *window)["content"]


def outline(path, max_items):
    return extract_structure(path, max_items=max_items)["outline"]


def matches(path, *query):
    return [tuple(match.values()) for match in search_in_doc(path, *query)]


def test_word(word):
    path = word(PARAGRAPHS, TABLES)
    assert get_doc_meta(path) == {"doc_type": "word", "summary": "5headings, 3tables"}

    body = "Intro\n## Setup\n  * first\n  - second\n# Main\n### Deep\n#### Deeper"
    tables = f"\n\n[table(s) 2]\nName | Age\n{'-' * 10}\nPen | setup 30"
    tables += f"\n\n[table(s) 3]\n{'x' * 90} | y"
    assert list(extract_text(path).values()) == [body + tables, 8, "word", False]
    assert content(path, 2, 2) == "## Setup" + tables
    assert content(path, 0, 2) == "Intro" + tables
    assert content(path, -1, 2) == body + tables
    assert content(path, 0, 0, 2) == "In\n\n... [Document truncated, total 8 paragraphs, 3 tables]"

    assert extract_structure(path, max_depth=1) == {
        "doc_type": "word",
        "title": "Main",
        "outline": [
            *["## Setup", "# Main", "### Deep", "#### Deeper"],
            "[table(s) 1] 0 × 2cols — ",
            "[table(s) 2] 2 × 2cols — Name | Age",
            f"[table(s) 3] 1 × 2cols — {'x' * 20} | y",
        ],
        "stats": {"paragraphs": 8, "tables": 3, "headings": 4},
    }
    assert outline(path, 1) == ["## Setup"]

    found = [("Page3paragraph(s)", 3, "Setup"), ("table(s)2Page2row, col2cols", 2, "setup 30")]
    assert (matches(path, "SETUP"), matches(path, "setup", 1)) == (found, found[:1])


def test_word_without_headings(word):
    assert get_doc_meta(word([]))["summary"] == "0paragraphs"
    path = word([("x" * 101, "List")] * 7, [[["a" * 90, "b"], ["c", "d"]]])
    assert get_doc_meta(path)["summary"] == "1tables"
    assert outline(path, 2) == ["  " + "x" * 100] * 5
    assert content(path).endswith(f" | b\n{'-' * 80}\nc | d")


def test_excel(excel):
    path = excel(A=[["x" * 31, None, "n"], [0], [1.5, True, 2024]], Chart=None, B=[[], ["x"]])
    assert get_doc_meta(path) == {"doc_type": "excel", "summary": "3worksheets, 5 of data"}

    def listing(a, b):
        heads = [f"\n=== Worksheets: {name} ===" for name in ("A", "Chart", "B")]
        return "\n".join(["Worksheets: A, Chart, B", heads[0], *a, heads[1], heads[2], *b])

    a, b = ["x" * 31 + "\t\tn", "0\t\t", "1.5\tTrue\t2024"], ["", "x"]
    one, two = "... (Only showing first 1 )", "... (Only showing first 2 )"
    assert list(extract_text(path).values()) == [listing(a, b), 5, "excel", False]
    assert content(path, 2, 2) == listing([a[1], two], b[1:])
    assert list(extract_text(path, 2, 1).values())[:2] == [listing([one], [one]), 4]
    first_row_end = listing(a, b).index("\n0")
    for most, walked in [(first_row_end - 1, 1), (first_row_end, 2)]:
        cut = listing(a, b)[:most] + f"\n\n... [File truncated, total {walked} ]"
        assert list(extract_text(path, max_chars=most).values()) == [cut, walked, "excel", True]

    first = ["📊 A", f"  Columns: {'x' * 30} |  | n", "  Data: 3 × 3cols"]
    assert extract_structure(path) == {
        "doc_type": "excel",
        "title": "A",
        "outline": [*first, "📊 Chart", "📊 B", "  Data: 2 × 1cols"],
        "stats": {"sheets": 3},
    }
    assert outline(path, 2) == first

    assert matches(path, "202") == [("worksheet(s)'A'Page3row, col3cols", 3, "2024")]
    assert [match[1] for match in matches(path, "X")] == [1, 2]
    assert len(matches(path, "", 7)) == 7


def test_a_workbook_that_states_no_size_and_stores_no_results(tmp_path):
    book = openpyxl.Workbook()
    book.active.append(["=1+1", "b"])
    book.save(sized := tmp_path / "sized.xlsx")
    assert outline(str(sized), 9)[1] == "  Columns: =1+1 | b"

    path = str(tmp_path / "unsized.xlsx")
    with zipfile.ZipFile(sized) as source, zipfile.ZipFile(path, "w") as target:
        for name in source.namelist():
            target.writestr(name, re.sub(rb"<dimension [^>]*>", b"", source.read(name)))
    assert get_doc_meta(path)["summary"] == "1worksheets"
    assert outline(path, 9) == ["📊 Sheet"]
    assert content(path).endswith("===\n\tb") and matches(path, "1+1") == []


def test_powerpoint(powerpoint):
    long = "x" * 130 + "plan"
    path = powerpoint([" ", " Plan ", "a", "Plan", "b\nc", "d", "e"], [""], [long])
    assert get_doc_meta(path) == {"doc_type": "ppt", "summary": "3slides"}

    first, third = "--- Slide 1 ---\nPlan\na\nPlan\nb\nc\nd\ne", f"--- Slide 3 ---\n{long}"
    assert list(extract_text(path).values()) == [f"{first}\n{third}", 3, "ppt", False]
    assert [content(path, *window) for window in [(2, 9), (-1, 2), (4, 0)]] == [third, first, ""]
    assert content(path, 0, 0, 0) == "\n\n... [File truncated, total 3 slides]"

    lines = ["📽️ Slide 1: Plan", "  - a", "  - b\nc", "  - d", "📽️ Slide 2: (No title)"]
    lines += [f"📽️ Slide 3: {'x' * 100}", f"  - {'x' * 80}"]
    assert list(extract_structure(path).values()) == ["ppt", "Plan", lines, {"slides": 3}]
    assert outline(path, 1) == lines[:4]

    found = [("Slide1", 1, " Plan "), ("Slide1", 1, "Plan"), ("Slide3", 3, "..." + long[10:])]
    assert (matches(path, "PLAN"), matches(path, "plan", 2)) == (found, found[:2])
    assert len(matches(path, "", 99)) == 8


@pytest.mark.filterwarnings("ignore:PyPDF2 is deprecated")
@pytest.mark.parametrize("missing", ["PyPDF2", "pypdf"])
def test_pdf(pdf, monkeypatch, missing):
    long = "x" * 130 + "Body"
    path = pdf("Title\nbody", " ", long)
    monkeypatch.setitem(sys.modules, missing, None)
    assert get_doc_meta(path) == {"doc_type": "pdf", "summary": "3pages"}

    first, third = "--- Page 1 pages ---\nTitle\nbody", f"--- Page 3 pages ---\n{long}"
    assert list(extract_text(path).values()) == [f"{first}\n\n{third}", 3, "pdf", False]
    assert content(path, 2, 2, -1) == third[:-1] + "\n\n... [File truncated, total 3 pages]"

    starts = ["Title", "(Blank page)", "x" * 100]
    lines = [f"📄 Page {number} pages: {start}" for number, start in enumerate(starts, 1)]
    assert list(extract_structure(path).values()) == ["pdf", "Title", lines, {"total_pages": 3}]
    assert outline(path, 2) == lines[:2]
    assert extract_structure(pdf("", "Later"))["title"] == ""

    found = [("Page1pages", 1, "Title\nbody"), ("Page3pages", 3, "..." + long[10:])]
    assert matches(pdf("Title\nbody", " ", long), "BODY") == found


def test_pdf_without_a_library(monkeypatch, caplog):
    caplog.set_level("DEBUG")
    for name in ("pypdf", "PyPDF2"):
        monkeypatch.setitem(sys.modules, name, None)
    need = "Need to install pypdf or PyPDF2"
    assert get_doc_meta("no.pdf") == {"doc_type": "pdf", "summary": "PDF document"}
    assert list(extract_text("no.pdf", max_chars=1).values()) == [
        f"[Error] {need}",
        0,
        "pdf",
        False,
    ]
    assert list(extract_structure("no.pdf").values()) == ["pdf", "", [f"[{need}]"], {}]
    assert search_in_doc("no.pdf", "") == [] and not caplog.records


@pytest.mark.filterwarnings("ignore:PyPDF2 is deprecated")
@pytest.mark.parametrize("error, summary", [(ImportError, "1pages"), (RuntimeError, "")])
def test_a_pdf_library_that_fails_after_loading(pdf, monkeypatch, error, summary):
    def fail(path):
        raise error

    path = pdf("text")
    monkeypatch.setitem(sys.modules, "pypdf", types.SimpleNamespace(PdfReader=fail))
    assert get_doc_meta(path)["summary"] == summary
    with pytest.raises(error):
        extract_text(path)
