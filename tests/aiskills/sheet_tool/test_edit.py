import io
import json
import os
import zipfile

import openpyxl
import pytest
import xlsxwriter

from aiskills import sheet_tool
from tests.failing_writes import refused_for_directories
from tests.isolated import run_python, run_traced

edit = sheet_tool.XLSXEditSkill().execute
create = sheet_tool.XLSXCreateSkill().execute


@pytest.fixture
def path(tmp_path):
    with xlsxwriter.Workbook(tmp_path / "b.xlsx") as book:
        book.add_worksheet("First").write_column(
            0, 0, ["h", "=1+1"], book.add_format({"italic": 1})
        )
        book.add_worksheet("Second").write(0, 0, "only")
    return tmp_path / "b.xlsx"


@pytest.mark.parametrize(
    "action, data, summary, rows",
    [
        ("append_row", [1, "b"], "Appended 1 rows", [["h", None], ["=1+1", None], [1, "b"]]),
        (
            "append_row",
            [[1], [], [True]],
            "Appended 3 rows",
            [["h"], ["=1+1"], [1], [None], [True]],
        ),
        ("add_column", {}, "Added column 'New Column'", [["h", "New Column"], ["=1+1", None]]),
        (
            "add_column",
            {"header": 7, "values": [1, 2]},
            "Added column '7'",
            [["h", 7], ["=1+1", 1], [None, 2]],
        ),
        (
            "add_column",
            {"header": "f", "formula": "=A{ROW}*A{ROW}", "values": [1, 2]},
            "Added column 'f'",
            [["h", "f"], ["=1+1", "=A2*A2"]],
        ),
        ("update_cell", {"cell": "a2", "value": 1.5}, "Updated cell a2 = 1.5", [["h"], [1.5]]),
        ("update_cell", {"value": None}, "Updated cell A1 = None", [[None], ["=1+1"]]),
    ],
)
async def test_edits(path, action, data, summary, rows):
    result = await edit(str(path), action, data=json.dumps(data))
    where = "" if action == "update_cell" else " to worksheet 'First'"
    assert result.message == f"Edit successful: {summary}{where}"
    assert result.data == {"path": str(path), "action": action, "sheet": "First"}
    assert result.files == [str(path)]
    sheet = openpyxl.load_workbook(path)["First"]
    assert [list(row) for row in sheet.values] == rows
    assert sheet["A1"].font.italic and sheet["A2"].font.italic


async def test_a_new_column_is_styled_on_the_named_sheet(path):
    for name in ("First", "Second"):
        await edit(str(path), "add_column", name, '{"formula": "=1"}')
    first, second = openpyxl.load_workbook(path)
    assert list(second.values) == [("only", "New Column")]
    head, formula = first["B1"], first["B2"]
    assert (head.font.b, head.font.color.rgb, head.fill.fgColor.rgb) == (1, "00FFFFFF", "001A365D")
    assert (formula.font.name, formula.font.color.rgb) == ("Consolas", "00006400")


@pytest.mark.parametrize(
    "action, sheet, data, error",
    [
        ("fly", "", "{", "data JSON Parse failed: Expecting "),
        ("Append_Row", "", "[1]", "Unknown action: Append_Row"),
        ("append_row", "second", "[1]", "XLSX edit failed: no worksheet named 'second'"),
        ("append_row", "", "[]", "XLSX edit failed: "),
        ("append_row", "", '"abc"', "XLSX edit failed: "),
        ("append_row", "", '[[1], "abc"]', "XLSX edit failed: "),
        ("append_row", "", '[[1], {"a": 1}]', "XLSX edit failed: "),
        ("append_row", "", "[1, [2]]", "XLSX edit failed: "),
        ("add_column", "", "[]", "XLSX edit failed: "),
        ("add_column", "", '{"values": "abc"}', "XLSX edit failed: "),
        ("add_column", "", '{"values": {"a": 1}}', "XLSX edit failed: "),
        ("update_cell", "", '{"cell": "A1:XFD999999"}', "XLSX edit failed: "),
        ("update_cell", "", '{"value": "\\u0000"}', "XLSX edit failed: "),
    ],
)
async def test_a_refused_edit_leaves_the_file_alone(path, action, sheet, data, error):
    before = path.read_bytes()
    result = await edit(str(path), action, sheet, data)
    assert not result.success and result.error.startswith(error)
    assert path.read_bytes() == before


async def test_missing_and_damaged_files(path):
    assert (await edit("~/no.xlsx", "x", data="{")).error == "File does not exist: ~/no.xlsx"
    path.write_bytes(b"junk")
    assert (await edit(str(path), "append_row", data="[1]")).error.startswith("XLSX edit failed: ")


@pytest.mark.parametrize("name, kept", [("m.XLSM", True), ("m.xltm", True), ("m.xlsx", False)])
async def test_macros_are_kept_in_macro_workbooks_only(tmp_path, name, kept):
    with xlsxwriter.Workbook(tmp_path / name) as book:
        book.add_worksheet()
        book.add_vba_project(io.BytesIO(b"macros"), is_stream=True)
    assert (await edit(str(tmp_path / name), "append_row", data="[1]")).success
    with zipfile.ZipFile(tmp_path / name) as archive:
        assert ("xl/vbaProject.bin" in archive.namelist()) == kept
        assert (b"macroEnabled" in archive.read("[Content_Types].xml")) == kept


async def test_saving_keeps_permissions_and_links_and_never_replaces_a_special_file(path):
    path.chmod(0o640)
    link, pipe = path.with_name("link.xlsx"), path.with_name("pipe.xlsx")
    link.symlink_to(path)
    os.mkfifo(pipe)
    assert (await edit(str(link), "append_row", data="[1]")).files == [str(path)]
    assert (await create('{"S": {}}', str(link))).files == [str(path)]
    assert not (await create('{"S": {}}', str(pipe))).success
    assert link.is_symlink() and pipe.is_fifo() and path.stat().st_mode & 0o777 == 0o640


def test_no_skill_opens_a_fifo(tmp_path):
    pipe = tmp_path / "pipe.xlsx"
    os.mkfifo(pipe)
    code = """
        import asyncio, signal, sys
        from aiskills.sheet_tool import XLSXCreateSkill, XLSXEditSkill, XLSXReadSkill
        signal.alarm(20)  # ends a call that waits for a writer at the other end
        path = sys.argv[1]
        print(asyncio.run(XLSXCreateSkill().execute('{"S": {}}', path)).error)
        print(asyncio.run(XLSXEditSkill().execute(path, "append_row", data="[1]")).error)
        print(asyncio.run(XLSXReadSkill().execute(path)).error)
    """
    output, calls = run_traced(code, pipe, calls=["openat", "open"])
    refusal = f"not a regular file: {pipe}"
    assert output.splitlines() == [
        f"XLSX Generation failed: {refusal}",
        f"XLSX edit failed: {refusal}",
        f"XLSX Read failed: {refusal}",
    ]
    assert [call for call in calls if str(pipe) in call] == []


def test_a_failed_save_leaves_the_old_bytes(path):
    before = path.read_bytes()
    code = """
        import asyncio, resource, sys
        from aiskills.sheet_tool import XLSXCreateSkill, XLSXEditSkill
        create, edit, path = XLSXCreateSkill().execute, XLSXEditSkill().execute, sys.argv[1]
        print(asyncio.run(create("{}", path)).error)
        resource.setrlimit(resource.RLIMIT_FSIZE, (2000, 2000))  # a disk that fills up halfway
        print(asyncio.run(create('{"S": {}}', path)).error)
        print(asyncio.run(edit(path, "append_row", data="[1]")).error)
    """
    assert run_python(code, path).stdout.splitlines() == [
        "XLSX Generation failed: At least one sheet must be visible",
        "XLSX Generation failed: [Errno 27] File too large",
        "XLSX edit failed: [Errno 27] File too large",
    ]
    assert path.read_bytes() == before and list(path.parent.iterdir()) == [path]


async def test_a_directory_that_cannot_be_synced_leaves_the_old_bytes_and_no_new_file(path, home):
    before = path.read_bytes()
    with refused_for_directories():
        edited = await edit(str(path), "append_row", data="[1]")
        made = await create('{"S": {}}')
    assert edited.error == "XLSX edit failed: [Errno 5] Input/output error"
    assert made.error == "XLSX Generation failed: [Errno 5] Input/output error"
    assert path.read_bytes() == before and list(path.parent.iterdir()) == [path]
    assert [file for file in home.rglob("*") if file.is_file()] == []
