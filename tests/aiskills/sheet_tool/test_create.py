import json
import sys
import time

import openpyxl
import pytest

from aiskills import sheet_tool
from aiskills.registry import SkillRegistry

create = sheet_tool.XLSXCreateSkill().execute


async def build(sheets, **options):
    result = await create(json.dumps(sheets), **options)
    assert result.success, result.error
    return result, openpyxl.load_workbook(result.files[0])


async def test_the_three_skills_work_together_through_the_registry(home):
    registry = SkillRegistry().discover()
    made = await registry.execute("xlsx-create", headers=["n"], rows="[[1]]", _agent_path="a/3")
    path = made.data["path"]
    assert path.startswith(f"{home}/.orvalle/data/agents/3/workspace/userfiles/report_")
    await registry.execute("xlsx-edit", path=path, action="append_row", data="[2]", raw_input="")
    assert (await registry.execute("xlsx-read", path=path, _agent_path="3")).output == "n\n1\n2"


async def test_a_report_is_styled(home):
    content = {
        "headers": ["a", "b", "sum"],
        "rows": [[1, 2.5, 0], [True, None, "=A3"], []],
        "formulas": {"C2": "=A2+B2"},
        "freeze_panes": "A2",
        "auto_filter": True,
        "col_widths": [5, 80],
    }
    result, book = await build({"S": content}, output_path="~/new/r.xlsx", title="T")
    path = str(home / "new" / "r.xlsx")
    assert result.message == f"Excel file generated: {path} (1 worksheets, 3 rows of data)"
    assert (result.data, result.files) == ({"path": path, "sheets": ["S"], "total_rows": 3}, [path])

    sheet = book["S"]
    assert list(sheet.values) == [("a", "b", "sum"), (1, 2.5, "=A2+B2"), (True, None, "=A3")]
    assert (book.properties.title, sheet.freeze_panes, sheet.auto_filter.ref) == (
        "T",
        "A2",
        "A1:C4",
    )
    assert [sheet.column_dimensions[letter].width for letter in "AB"] == [5, 80]
    for reference, look in {
        "A1": ("SimHei", 11, True, "00FFFFFF", "001A365D", "center"),
        "A2": ("SimHei", 10, False, None, "00F7FAFC", None),
        "B3": ("SimHei", 10, False, None, "00000000", None),
        "C2": ("Consolas", 10, False, "00006400", "00F7FAFC", None),
    }.items():
        cell = sheet[reference]
        font, aligned, line = cell.font, cell.alignment, cell.border.bottom
        colour = font.color and font.color.rgb
        assert (
            font.name,
            font.sz,
            font.b,
            colour,
            cell.fill.fgColor.rgb,
            aligned.horizontal,
        ) == look
        assert (aligned.vertical, aligned.wrap_text) == ("center", True)
        assert (line.style, line.color.rgb) == ("thin", "00D0D5DD")


async def test_automatic_widths_measure_the_header_and_fifty_rows():
    rows = [["abc", "长" * 30, "x" * 60, "", "x" * 40]] + [[]] * 48
    rows += [["", "", "", 12345678], ["x" * 40]]
    _, book = await build({"S": {"headers": list("abcd"), "rows": rows, "col_widths": None}})
    widths = {letter: column.width for letter, column in book["S"].column_dimensions.items()}
    assert widths == {"A": 10, "B": 34, "C": 50, "D": 12}


async def test_the_result_names_the_worksheets_that_were_made():
    result, book = await build({"x" * 40: {}, "note": "skipped", "a": {}, "A": {}})
    assert result.data["sheets"] == book.sheetnames == ["x" * 31, "a", "A1"]
    assert result.message.endswith("(3 worksheets, 0 rows of data)")


@pytest.mark.parametrize(
    "call, title, values",
    [
        ({"raw_input": '{"R": {"headers": ["h"]}}', "headers": ["no"]}, "R", [("h",)]),
        ({"raw_input": "[[1, 2]]"}, "Sheet1", [(None, None), (1, 2)]),
        ({"raw_input": "{", "headers": ["h"], "rows": "[[1]]"}, "Sheet1", [("h",), (1,)]),
        ({"sheets": None, "raw_input": {"a": {}}, "headers": '["h"]'}, "Sheet1", [("h",)]),
    ],
)
async def test_fall_backs_for_an_empty_description(call, title, values):
    result = await create(**call)
    assert list(openpyxl.load_workbook(result.files[0])[title].values) == values


@pytest.mark.parametrize(
    "call, error",
    [
        ({"raw_input": "[]", "rows": []}, "Missing required parameter: sheets。Please provide "),
        ({"sheets": "{", "headers": ["h"]}, "sheets JSON Parse failed: Expecting "),
        ({"sheets": "[" * 100_000}, "sheets JSON Parse failed: "),
        ({"headers": "Name, Age"}, "sheets JSON Parse failed: Expecting value"),
        ({"rows": 5}, "sheets JSON Parse failed: "),
        ({"sheets": "null"}, "sheets must be a JSON object (key=worksheet name)"),
        ({"sheets": '"{}"'}, "sheets must be a JSON object (key=worksheet name)"),
        ({"sheets": '{"a/b": {}}'}, "XLSX Generation failed: Invalid character"),
        ({"sheets": '{"S": {"rows": ["abc"]}}'}, "XLSX Generation failed: a row must be"),
        ({"sheets": '{"S": {"headers": null}}'}, "XLSX Generation failed: headers must be"),
        ({"sheets": '{"S": {"formulas": null}}'}, "XLSX Generation failed: formulas must be"),
        ({"sheets": '{"S": {"formulas": {"A1:XFD999999": 1}}}'}, "XLSX Generation failed: Invalid"),
        ({"headers": ["h"], "output_path": "a\0b"}, "XLSX Generation failed: "),
        ({"headers": ["h"], "output_path": "~"}, "XLSX Generation failed: [Errno 21] "),
    ],
)
async def test_refusals(home, call, error):
    result = await create(**call)
    assert not result.success and result.error.startswith(error)
    assert not any(path.is_file() for path in home.rglob("*"))


async def test_reports_of_one_second_are_numbered_but_a_given_path_is_replaced(monkeypatch):
    monkeypatch.setattr(time, "time", lambda: 1700000000.9)
    paths = [(await build({f"S{n}": {}}, output_path=" "))[0].files[0] for n in range(3)]
    names = [path.rpartition("/report_")[2] for path in paths]
    assert names == ["1700000000.xlsx", "1700000000_1.xlsx", "1700000000_2.xlsx"]
    result, book = await build({"New": {}}, output_path=paths[0])
    assert (result.files, book.sheetnames) == (paths[:1], ["New"])


async def test_a_report_never_replaces_one_saved_in_the_same_second(monkeypatch, home):
    monkeypatch.setattr(time, "time", lambda: 1700000000.9)
    real_save, rival = openpyxl.Workbook.save, []

    def save_after_a_rival(workbook, file):
        if not rival:  # another process takes the name that this call found free
            rival.append(home / ".orvalle/data/workspace/userfiles/report_1700000000.xlsx")
            rival[0].write_bytes(b"rival")
        real_save(workbook, file)

    monkeypatch.setattr(openpyxl.Workbook, "save", save_after_a_rival)
    result, book = await build({"Mine": {}})
    assert result.files[0].endswith("/report_1700000000_1.xlsx") and book.sheetnames == ["Mine"]
    assert rival[0].read_bytes() == b"rival"
    assert sorted(path.name for path in rival[0].parent.iterdir()) == [
        "report_1700000000.xlsx",
        "report_1700000000_1.xlsx",
    ]


@pytest.mark.parametrize(
    "skill, hint",
    [
        (sheet_tool.XLSXCreateSkill, ": pip install openpyxl"),
        (sheet_tool.XLSXReadSkill, ": pip install openpyxl"),
        (sheet_tool.XLSXEditSkill, ""),
    ],
)
async def test_without_openpyxl(monkeypatch, skill, hint):
    monkeypatch.setitem(sys.modules, "openpyxl", None)
    assert (await skill().execute()).error == "openpyxl not installed" + hint
