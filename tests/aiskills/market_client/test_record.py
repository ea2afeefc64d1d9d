import json
import time

import pytest

from aiskills.market_client import ClawHubClient
from tests.failing_writes import refused_for_directories
from tests.isolated import run_python


def test_the_defaults(home):
    child = run_python(
        "from aiskills.market_client import *; print(CLAWHUB_REGISTRY, INSTALLED_META_FILE)"
    )
    assert child.stdout == f"https://clawhub.ai {home}/.orvalle/skills/_installed.json\n"
    assert not (home / ".orvalle").exists()


@pytest.mark.parametrize("damaged", [b"{", b"[]", b"\xff", b"[" * 100_000], ids=len)
def test_the_record_file(skills, damaged):
    file = skills / "_installed.json"
    skills.mkdir(parents=True)
    file.write_bytes(damaged)
    client = ClawHubClient()
    for arguments in [("地图", "1", "clawhub-api"), ("b",), ("c",), ("地图",)]:
        client._record_install(*arguments)
    client._remove_install_record("b")

    record = ClawHubClient()._installed_meta
    assert file.read_text() == json.dumps(record, ensure_ascii=False, indent=2)
    assert list(record) == ["地图", "c"]
    assert record["地图"] == {
        "slug": "地图",
        "version": "",
        "source": "clawhub",
        "installed_at": pytest.approx(time.time(), abs=120),
        "path": str(skills / "地图"),
    }


def test_a_failed_save_keeps_the_old_file(without_tool):
    without_tool._record_install("a")
    with pytest.raises(UnicodeError):
        without_tool._record_install("b", "\ud800")
    with refused_for_directories(), pytest.raises(OSError, match="Input/output error"):
        ClawHubClient()._record_install("c")
    assert list(ClawHubClient()._installed_meta) == ["a"]


@pytest.mark.parametrize(
    "content, header",
    [
        ("---\nname: W\ndescription: [first, second]\n---\na --- b", ("W", "first\nsecond")),
        ("---\nname: 7\ndescription: [1]\n---", (7, [1])),
        ("\n---\nname: W\n---", ("", "")),
        ("---\nname: W\n", ("", "")),
        ("---\n- name\n---", ("", "")),
        ("---\nname: !!python/name:os.system\n---", ("", "")),
    ],
)
def test_front_matter(without_tool, content, header):
    assert without_tool._parse_skill_md_header(content) == header


def test_the_listings(without_tool, skills, tmp_path):
    record = {
        "good": {"installed_at": 100, "version": "1", "source": "x", "path": str(tmp_path)},
        "broken": {"installed_at": 300},
        "bare": {},
        "deleted": {"installed_at": 300},
    }
    without_tool._installed_meta = record
    (tmp_path / "SKILL.md").write_text("---\nname: Good\ndescription: Fine\n---")
    (skills / "bare").mkdir()
    (skills / "broken").mkdir()
    (skills / "broken/SKILL.md").write_bytes(b"---\nname: \xff\n---")

    assert without_tool.list_installed() == [
        {"installed_at": 300, "exists": True, "skill_name": "broken", "description": ""},
        {"installed_at": 300, "exists": False, "skill_name": "deleted", "description": "(Deleted)"},
        record["good"] | {"exists": True, "skill_name": "Good", "description": "Fine"},
        {"exists": True, "skill_name": "bare", "description": ""},
    ]
    assert record["bare"] == {}

    good, broken, bare = without_tool.get_all_external_skills()
    assert good == bare | record["good"] | {"name": "Good", "slug": "good", "description": "Fine"}
    assert (broken["name"], broken["description"]) == ("broken", "")
    assert bare == {
        "name": "bare",
        "slug": "bare",
        "description": "",
        "category": "clawhub",
        "skill_type": "clawhub",
        "source": "clawhub",
        "version": "",
        "installed_at": 0,
        "path": str(skills / "bare"),
        "disabled": False,
    }
