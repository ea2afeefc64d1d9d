import json
import os
import re
import stat
from datetime import datetime, timedelta
from pathlib import Path

import pytest

from core.settings_guard import SettingsGuard
from tests.failing_writes import disk_full_after, kill_while_writing, refused_for_directories

EPOCH = 1_700_000_000


@pytest.fixture
def guard(tmp_path):
    return SettingsGuard(str(tmp_path / "config.json"))


def put(file, text, age=0):
    file.parent.mkdir(exist_ok=True)
    file.write_text(text)
    os.utime(file, (EPOCH - age, EPOCH - age))
    return file


def state_of(file):
    return file.read_text(), stat.S_IMODE(file.stat().st_mode), file.stat().st_mtime


def test_the_paths_are_expanded_and_resolved_but_not_created(home):
    (home / "link").symlink_to(home / "real")
    guard = SettingsGuard("~/link/config.json")
    assert (guard.config_file, guard.backup_dir) == (
        home / "real/config.json",
        home / "real/backups",
    )
    assert SettingsGuard("c.json", backup_dir="~/old").backup_dir == home / "old"

    with pytest.raises(FileNotFoundError) as raised:
        guard.backup()
    assert str(raised.value) == f"ConfigurationFiledoes not exist: {guard.config_file}"
    assert guard.restore_latest() == {"ok": False, "error": "No usable backup file"}
    assert os.listdir(home) == ["link"]


def test_saving_rejecting_and_restoring(tmp_path):
    guard = SettingsGuard(str(tmp_path / "new/dir/config.json"))
    file = guard.config_file
    assert guard.safe_save({"z": "中", "a": []}) == {"ok": True, "backup_path": ""}
    assert state_of(file)[:2] == ('{\n  "z": "中",\n  "a": []\n}', 0o600)

    put(file, file.read_text()).chmod(0o640)
    first = state_of(file)
    assert guard.safe_save({"llm": 1}) == {"ok": False, "errors": ["llm RequiredYes dict Type"]}
    assert state_of(file) == first and len(guard.list_backups()) == 1

    backup = Path(guard.safe_save({"second": 2})["backup_path"])
    assert re.fullmatch(r"config_\d{8}_\d{6}(_1)?\.json", backup.name)
    assert state_of(backup) == first and state_of(file)[:2] == ('{\n  "second": 2\n}', 0o600)

    newest = guard.list_backups()[0]["path"]
    assert guard.restore_latest() == {"ok": True, "restored_from": newest}
    assert state_of(file) == first and len(guard.list_backups()) == 2


def test_backups_are_known_by_name_and_ranked_by_time(guard):
    directory = guard.backup_dir
    put(directory / "config_20990101_000000.json", "old", age=9)
    manual = put(directory / "config_manual.json", "newest", age=-0.25)
    (directory / "config_link.json").symlink_to(put(directory / "backup.json", "linked", age=5))
    put(directory / "config_a.JSON", "")
    put(directory / "config_a.json.bak", "")
    (directory / "config_dir.json").mkdir()

    newest, *older = guard.list_backups()
    assert newest == {
        "filename": manual.name,
        "path": str(manual),
        "size_bytes": 6,
        "modified_at": datetime.fromtimestamp(EPOCH + 0.25).isoformat(),
    }
    assert [e["filename"] for e in older] == ["config_link.json", "config_20990101_000000.json"]
    assert guard.restore_latest()["ok"] and guard.config_file.read_text() == "newest"


def test_a_taken_name_gets_the_next_free_number(guard):
    put(guard.config_file, "{}")
    for second in range(180):
        stamp = f"{datetime.now() + timedelta(seconds=second - 1):%Y%m%d_%H%M%S}"
        (guard.backup_dir / f"config_{stamp}.json").mkdir(parents=True, exist_ok=True)
        (guard.backup_dir / f"config_{stamp}_1.json").mkdir(exist_ok=True)
    assert guard.backup().endswith("_2.json")


@pytest.mark.parametrize("age_of_config", [0, 100])
def test_twenty_backups_remain_and_the_new_one_is_among_them(guard, age_of_config):
    others = [put(guard.backup_dir / f"config_{n}.json", "{}", age=n) for n in range(1, 23)]
    guard._cleanup_old_backups()
    assert guard._get_sorted_backups() == others[:20]

    put(guard.config_file, '{"only": "copy"}', age_of_config)
    backup = Path(guard.safe_save({})["backup_path"])
    assert backup.read_text() == '{"only": "copy"}'
    assert set(guard.backup_dir.iterdir()) == {backup, *others[:19]}


@pytest.mark.parametrize(
    "old_size, operation, failure",
    [
        (500, lambda guard: guard.safe_save({})["errors"][0], "backupFailed: "),
        (5, lambda guard: guard.safe_save({"a": "x" * 500})["errors"][0], "Write failed: "),
        (5, lambda guard: guard.restore_latest()["error"], "RecoveryFailed: "),
    ],
)
def test_a_full_disk_leaves_no_partial_file(guard, tmp_path, old_size, operation, failure):
    before = state_of(put(guard.config_file, "x" * old_size))
    put(guard.backup_dir / "config_big.json", "y" * 500)
    with disk_full_after(100):
        error = operation(guard)
    assert error.startswith(failure + "[Errno 27]")
    assert state_of(guard.config_file) == before
    contents = {file.read_text() for file in tmp_path.rglob("*") if file.is_file()}
    assert contents == {"x" * old_size, "y" * 500}


@pytest.mark.parametrize(
    "failing, operation, result, new_backups",
    [
        ("backups", "safe_save", {"errors": ["backupFailed: [Errno 5] Input/output error"]}, 0),
        (".", "safe_save", {"errors": ["Write failed: [Errno 5] Input/output error"]}, 1),
        (".", "restore_latest", {"error": "RecoveryFailed: [Errno 5] Input/output error"}, 0),
    ],
)
def test_a_directory_that_cannot_be_synced_leaves_every_file_as_it_was(
    guard, tmp_path, failing, operation, result, new_backups
):
    before = state_of(put(guard.config_file, '{"old": 1}'))
    put(guard.backup_dir / "config_old.json", '{"backup": 1}', age=5)
    with refused_for_directories(only=tmp_path / failing):
        outcome = getattr(guard, operation)(*[{"new": 1}][: operation == "safe_save"])
    assert outcome == {"ok": False} | result
    assert state_of(guard.config_file) == before
    assert set(tmp_path.iterdir()) == {guard.config_file, guard.backup_dir}
    assert len(list(guard.backup_dir.iterdir())) == 1 + new_backups


def test_a_killed_writer_leaves_the_old_configuration_or_the_new(tmp_path):
    code = """
        import json, pathlib
        from core.settings_guard import SettingsGuard
        CONFIGS = [{"a": "a" * 50_000}, {"b": "b" * 70_000}]

        def write(directory, number):
            guard = SettingsGuard(directory + "/config.json")
            assert guard.safe_save(CONFIGS[number % 2])["ok"]
            guard.restore_latest()

        def check(directory):
            for file in pathlib.Path(directory).rglob("config*.json"):
                assert json.loads(file.read_text()) in CONFIGS
    """
    kill_while_writing(code, tmp_path)


def test_the_diff_names_changed_added_and_removed_paths(guard):
    saved = {
        "llm": {"provider": "openai", "temperature": 0.7, "max_tokens": 4096},
        "chat_platforms": [{"a": 1}, {}],
        "models": [{}, {"id": "m2", "enabled": True}],
        "agent": {"a": 1},
        "Row": [1] * 11,
    }
    proposed = {
        "llm": {"provider": "ollama", "max_tokens": 4096.0},
        "chat_platforms": [{"a": 2}],
        "models": [{}, {"id": "m3", "enabled": 1}],
        "agent": "off",
        "Row": [1, 1, "1", *[1] * 7, None],
        "executor": {"timeout": 1},
    }
    put(guard.config_file, json.dumps(saved))
    assert guard.get_diff(proposed) == {
        "changed_keys": "Row[10] Row[2] agent chat_platforms llm.provider models[1].id".split(),
        "added_keys": ["executor"],
        "removed_keys": ["llm.temperature"],
    }
    assert guard.get_diff([])["changed_keys"] == ["root"]


def test_a_subclass_can_leave_nested_paths_out_of_the_diff(guard):
    class Discreet(SettingsGuard):
        def _diff_recursive(self, old, new, path, *found):
            if path not in ("llm.api_key", "row[0]"):
                super()._diff_recursive(old, new, path, *found)

    put(guard.config_file, '{"llm": {"api_key": 1, "model": 1}, "row": [1, 1]}')
    diff = Discreet(guard.config_file).get_diff({"llm": {"api_key": 2, "model": 2}, "row": [2, 2]})
    assert diff["changed_keys"] == ["llm.model", "row[1]"]


@pytest.mark.parametrize("content", [None, b'{"a": ', b'\xef\xbb\xbf{"a": 1}', b'{"a": "\xff"}'])
def test_the_diff_takes_an_unusable_file_for_an_empty_one(guard, content):
    if content:
        guard.config_file.write_bytes(content)
    expected = {"changed_keys": [], "added_keys": ["a", "b"], "removed_keys": []}
    assert guard.get_diff({"b": {"c": 1}, "a": 1}) == expected
