import random

import pytest

from aiskills import file_send
from core.flow_runner import _FILE_EXT_PATTERN, _detect_files_in_result, _safe_path_segment


def names(result, kind="shell", **params):
    return [file["name"] for file in _detect_files_in_result(kind, result, params)]


def touch(path):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text("content")
    return path


def test_files_are_found_once_in_parameters_and_results(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    shot, table = touch(tmp_path / "shot.png"), touch(tmp_path / "报告.XLSX")
    (tmp_path / "link").symlink_to(shot)
    (tmp_path / "folder.zip").mkdir()
    result = [f"{shot}, {table}; {tmp_path}/folder.zip {tmp_path}/gone.pdf"]
    params = {"save_path": "link", "output": str(shot), "file": 0, "path": "a\0b", "dest": "\ud800"}
    assert _detect_files_in_result("browser-screenshot", result, params) == [
        {"path": str(shot), "name": "link"},
        {"path": str(table), "name": "报告.XLSX"},
    ]
    assert names(f"http{shot}") == ["shot.png"] and names(f" http{shot}") == names(None) == []
    assert names(f"{'/a' * 500_000} /{'a' * 5000}.png {shot}", output="b" * 5000) == ["shot.png"]


def test_credential_files_are_never_found(home, tmp_path, monkeypatch):
    (tmp_path / "home").symlink_to(home)
    monkeypatch.setenv("HOME", str(tmp_path / "home"))
    backup = "backups/config_20260301_090000.json"
    for name in "config.json", backup, "data/email_config.json", "data/secrets/7/secrets.json":
        path = touch(home / ".orvalle" / name)
        link = tmp_path / f"{path.stem}.txt"
        link.symlink_to(path)
        assert names(f"{path} {link}", "browser-screenshot", save_path=str(link)) == []
    assert names(touch(home / ".orvalle/data/secrets.json")) == ["secrets.json"]


def test_the_scanner_agrees_with_the_pattern(monkeypatch):
    extensions = (
        "png JPG jpeg gif webp bmp svg pdf csv xls xlsx doc docx ppt pptx txt json xml htm "
    )
    extensions += "html zip tar.gz tgz rar 7z mp4 mp3 wav avi mov tar gz jpe ſvg gıf zİp"
    pieces = [*"///...", *"-_ax :é中😀²\n", "//"]
    generator, asked = random.Random(5), []
    with monkeypatch.context() as patch:
        patch.setattr("os.path.isfile", asked.append)
        for _ in range(20_000):
            choices = pieces + ["." + name for name in generator.sample(extensions.split(), 6)]
            text = "".join(generator.choices(choices, k=generator.randrange(14)))
            asked.clear()
            names(text)
            assert asked == list(dict.fromkeys(_FILE_EXT_PATTERN.findall(text))), text


async def test_each_file_is_registered_on_its_own(run, tmp_path, monkeypatch, caplog):
    store_file, descriptions = file_send.store_file, set()

    def choosy(path, *, description):
        descriptions.add(description)
        answers = {"refused.txt": {}, "partial.txt": {"success": True}}
        return answers.get(path.rpartition("/")[2], store_file(path))

    monkeypatch.setattr(file_send, "store_file", choosy)
    for name in "partial.txt", "refused.txt", "the output":
        touch(tmp_path / name)
    params = {"command": f"ls {tmp_path}/*.txt", "output": "{{variables.folder}}/the output"}
    record = await run(
        ("shell", params),
        ("shell", params | {"command": "false"}),
        variables={"folder": str(tmp_path)},
    )

    (file,), none = (entry["files"] for entry in record["steps_log"])
    assert list(file) == ["file_id", "name", "type", "size", "url", "download_url"]
    assert (file["name"], file["size"], none) == ("the output", 7, [])
    assert descriptions == {"Workflow step #1 [shell] generated"}
    assert [line for line in caplog.messages if "File regist" in line] == [
        f"  📎 File registered: the output -> {file['file_id']}",
        "File registration failed partial.txt: 'file_id'",
    ]


def test_safe_path_segments():
    assert [_safe_path_segment(value) for value in ("a_1-é.txt", "..")] == ["a_1-é.txt", ".."]
    for value in "", "a/b", "a\\b", "a b", "a\n":
        with pytest.raises(ValueError) as raised:
            _safe_path_segment(value, "id")
        assert str(raised.value).startswith(f"Invalid id: '{value}', only letters, numbers")
