import datetime

import openpyxl
import pytest
import xlsxwriter

from aiskills import sheet_tool

read = sheet_tool.XLSXReadSkill().execute


@pytest.fixture
def path(home):
    with xlsxwriter.Workbook(home / "b.xlsx", {"default_date_format": "yyyy-mm-dd"}) as book:
        first = book.add_worksheet("First")
        first.write_row(0, 0, ["名", None, 0, 1.5, True])
        first.write(2, 0, datetime.datetime(2024, 1, 2, 3, 4, 5))
        first.write_formula(2, 1, "=1+1", None, 2)
        book.add_worksheet("Second").write_column(0, 0, ["a", "b", "c"])
    return home / "b.xlsx"


@pytest.mark.parametrize("sheet", ["", "First", "second"])
async def test_the_first_sheet_is_read_unless_another_is_named_exactly(path, sheet):
    result = await read("~/b.xlsx", sheet)
    assert result.output == "名\t\t0\t1.5\tTrue\n\t\t\t\t\n2024-01-02 03:04:05\t2\t\t\t"
    assert result.message == "Excel read: b.xlsx (Worksheet: First, 3 rows)"
    sheets = ["First", "Second"]
    assert result.data == {"path": str(path), "sheets": sheets, "active_sheet": "First", "rows": 3}


@pytest.mark.parametrize(
    "limits, output, rows",
    [
        ({"max_rows": 3, "max_chars": 5}, "a\nb\nc", 3),
        ({"max_rows": 10**30, "max_chars": 10**30}, "a\nb\nc", 3),
        ({"max_rows": 2}, "a\nb\n\n... (Showing first 2 rows)", 2),
        ({"max_rows": 0}, "\n... (Showing first 0 rows)", 0),
        ({"max_chars": 4}, "a\nb\n\n...", 3),
        ({"max_chars": -2}, "a\nb\n...", 3),
    ],
)
async def test_limits(path, limits, output, rows):
    result = await read(str(path), "Second", **limits)
    assert (result.output, result.data["rows"]) == (output, rows)


async def test_a_formula_without_a_stored_result_is_empty(tmp_path):
    book = openpyxl.Workbook()
    book.active.append(["=1+1", "x"])
    book.save(tmp_path / "f.xlsx")
    assert (await read(str(tmp_path / "f.xlsx"))).output == "\tx"


async def test_a_chart_sheet_has_no_rows(tmp_path):
    with xlsxwriter.Workbook(tmp_path / "c.xlsx") as book:
        chart = book.add_chart({"type": "bar"})
        chart.add_series({"values": "=Data!$A$1:$A$2"})
        book.add_chartsheet("Chart").set_chart(chart)
        book.add_worksheet("Data").write_column(0, 0, [1, 2])
    result = await read(str(tmp_path / "c.xlsx"))
    assert (result.message, result.output) == ("Excel read: c.xlsx (Worksheet: Chart, 0 rows)", "")
    assert result.data["sheets"] == ["Chart", "Data"]


async def test_csv(tmp_path):
    file = tmp_path / "t.CSV"
    file.write_bytes(b'\xef\xbb\xbfa,"b,""c"""\r\n"two\r\nlines",\xff\rx\x0cy,\xe2\x80\xa8\nlast')
    result = await read(str(file), max_rows=3)
    assert result.output == 'a\tb,"c"\ntwo\nlines\t\ufffd\nx\x0cy\t\u2028'
    assert (result.message, result.data) == ("CSV read: t.CSV (3 rows)", {"rows": 3})
    assert (await read(str(file), max_chars=3)).output == "a\tb\n..."


async def test_failures(path):
    assert (await read("~/none.xlsx")).error == "File does not exist: ~/none.xlsx"
    assert (await read(str(path), max_rows=None)).error.startswith("XLSX Read failed: ")
    path.write_bytes(path.read_bytes()[:500])
    (path.parent / "folder.csv").mkdir()
    for name in (str(path), "", "~/folder.csv"):
        assert (await read(name)).error.startswith("XLSX Read failed: ")
