import os
import random
import sys
import zipfile
from pathlib import Path

import pytest

from knowledge import document_extract as reader

UNKNOWN = {"doc_type": "unknown", "summary": ""}


@pytest.mark.parametrize(
    "names, doc, text",
    [
        (["Report.PDF", "data.xls", "t.csv", Path("a.docx")], True, False),
        (["script.R", "a..md", "x/\0\ud800.svelte"], False, True),
        (["a.doc", "README", ".md", "..txt", "a.md.bak", "a.", "a.md/b", ""], False, False),
    ],
)
def test_predicates(names, doc, text):
    for name in names:
        answers = (
            reader.is_doc_file(name),
            reader.is_text_file(name),
            reader.is_supported_file(name),
        )
        assert answers == (doc, text, doc or text), name


def test_an_unserved_extension_is_neither_opened_nor_logged(caplog):
    caplog.set_level("DEBUG")
    assert reader.get_doc_meta("no.doc") == reader.get_doc_meta("no.md") == UNKNOWN
    assert list(reader.extract_structure("no.doc").values()) == ["unknown", "", [], {}]
    assert reader.search_in_doc("no", "") == [] and not caplog.records


def assert_each_entry_fails_in_its_way(path, caplog):
    caplog.clear()
    with caplog.at_level("DEBUG", "orvalle.document_extract"):
        with pytest.raises(Exception) as raised:
            reader.extract_text(path)
        assert reader.get_doc_meta(path) == UNKNOWN
        failure = [f"[Structure extraction failed: {raised.value}]"]
        assert list(reader.extract_structure(path).values()) == ["unknown", "", failure, {}]
        assert reader.search_in_doc(path, "") == []
    assert [(r.levelname, r.message) for r in caplog.records if r.name == reader.logger.name] == [
        ("DEBUG", f"Failed to extract document metadata {path}: {raised.value}"),
        ("WARNING", f"Failed to extract document structure {path}: {raised.value}"),
        ("DEBUG", f"Failed to search document {path}: {raised.value}"),
    ]


def test_damaged_and_missing_files(word, excel, powerpoint, pdf, caplog, tmp_path):
    for path in (word([]), excel(A=[[1]]), powerpoint(["a"]), pdf("a")):
        whole = Path(path).read_bytes()
        for damaged in (whole[: len(whole) // 2], random.Random(1).randbytes(5000), b""):
            Path(path).write_bytes(damaged)
            assert_each_entry_fails_in_its_way(path, caplog)
    for name in ("no.csv", "no.docx", "no.xls", "100%s.pdf"):
        assert_each_entry_fails_in_its_way(str(tmp_path / name), caplog)


@pytest.mark.parametrize(
    "library, kind", [("docx", "docx"), ("openpyxl", "xlsx"), ("pptx", "pptx")]
)
def test_a_missing_library_is_a_failure(monkeypatch, caplog, library, kind):
    monkeypatch.setitem(sys.modules, library, None)
    with pytest.raises(ImportError):
        reader.extract_text(f"a.{kind}")
    assert_each_entry_fails_in_its_way(f"a.{kind}", caplog)


def test_a_workbook_that_breaks_halfway_is_closed_and_gives_no_partial_answer(excel, tmp_path):
    path = str(tmp_path / "broken.xlsx")
    with zipfile.ZipFile(excel(A=[[1]] * 5000)) as source, zipfile.ZipFile(path, "w") as target:
        for name in source.namelist():
            target.writestr(name, source.read(name).replace(b"</sheetData>", b"<"))
    with pytest.raises(SyntaxError) as still_held:  # and with it the frames that know the workbook
        reader.extract_text(path)
    assert reader.search_in_doc(path, "1", 9999) == []
    open_files = [os.path.realpath(link) for link in Path("/proc/self/fd").iterdir()]
    assert path not in open_files, still_held
