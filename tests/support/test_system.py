"""Files are replaced whole or not at all, and children do not outlive their callers."""

import asyncio
import errno
import os
import re
import stat
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import pytest

import support_probe as probe
from tests.failing_writes import refused_for_directories
from tests.isolated import run_traced


def mode_of(path):
    return stat.S_IMODE(path.stat().st_mode)


def test_a_failed_replacement_keeps_the_old_file_and_leaves_no_other(tmp_path):
    target = tmp_path / "file"
    target.write_text("old")

    def fill(temporary):
        temporary.write_text("half")
        raise OSError("disk full")

    with pytest.raises(OSError, match="disk full"):
        probe.replace(target, fill)
    assert not probe.create(target, b"new")
    assert target.read_text() == "old" and list(tmp_path.iterdir()) == [target]


@pytest.mark.parametrize("owner_only, final_mode", [(False, 0o664), (True, 0o600)])
def test_replacement_follows_a_link_and_sets_the_mode(tmp_path, owner_only, final_mode):
    target, link, modes = tmp_path / "file", tmp_path / "link", []
    assert probe.create(target, b"old")
    target.chmod(0o664)
    link.symlink_to(target)

    def fill(temporary):
        modes.append(mode_of(temporary))
        temporary.write_text("new")

    probe.replace(link, fill, owner_only)
    assert link.is_symlink() and target.read_text() == "new"
    assert (modes, mode_of(target)) == ([0o600], final_mode)


def calls_on(directory, lines):
    """Each call that names the directory or a file in it, with what it names relative to it."""
    calls = []
    for line in lines:
        named = [
            path
            for path in re.findall(r'["<]([^">]*)[">]', line)
            if path.startswith(str(directory))
        ]
        if named:
            names = [os.path.relpath(path, directory) for path in dict.fromkeys(named)]
            names = [re.sub(r"^\.[0-9a-f]{16}\.tmp$", "temporary", name) for name in names]
            call = re.search(r"(\w+)\(", line)[1].removesuffix("at2").removesuffix("at")
            calls.append(" ".join([call, *names]))
    return calls


@pytest.mark.parametrize("function, claim", [("write", "rename"), ("create", "link")])
def test_the_bytes_go_through_one_descriptor_and_the_new_name_is_synced(tmp_path, function, claim):
    code = f"import sys, support_probe; support_probe.{function}(sys.argv[1], b'new')"
    calls = "open openat write fsync rename renameat renameat2 link linkat".split()
    _, lines = run_traced(code, tmp_path / "file", calls=calls)
    assert calls_on(tmp_path, lines) == [
        "open temporary",
        "write temporary",
        "fsync temporary",
        f"{claim} temporary file",
        "open .",
        "fsync .",
    ]
    assert (tmp_path / "file").read_bytes() == b"new"


@pytest.mark.parametrize(
    "call, code", [("open", errno.EACCES), ("fsync", errno.EINVAL)], ids=["unreadable", "refused"]
)
def test_a_directory_that_cannot_be_synced_is_no_failure(tmp_path, call, code):
    target = tmp_path / "file"
    with refused_for_directories(call, code):
        probe.write(target, b"new")
    assert target.read_bytes() == b"new" and list(tmp_path.iterdir()) == [target]


def fail_for(name_ends_with, real):
    def failing(source, *rest, **options):
        if str(source).endswith(name_ends_with):
            raise OSError(errno.EROFS, os.strerror(errno.EROFS))
        return real(source, *rest, **options)

    return failing


@pytest.mark.parametrize("hard_links", ["working", "refused"])
def test_a_failed_sync_puts_the_old_file_back(tmp_path, monkeypatch, hard_links):
    target = tmp_path / "file"
    target.write_bytes(b"old")
    target.chmod(0o640)
    os.utime(target, (1_700_000_000, 1_700_000_000))
    before = target.stat()
    if hard_links == "refused":
        monkeypatch.setattr(os, "link", fail_for("", os.link))

    with (
        refused_for_directories(),
        pytest.raises(OSError, match=r"^\[Errno 5\] Input/output error$"),
    ):
        probe.write(target, b"new")
    after = target.stat()
    assert target.read_bytes() == b"old" and list(tmp_path.iterdir()) == [target]
    assert (mode_of(target), after.st_mtime) == (0o640, before.st_mtime)
    assert (after.st_ino == before.st_ino) == (hard_links == "working")


@pytest.mark.parametrize("function", [probe.write, probe.create])
def test_a_failed_sync_removes_a_new_file(tmp_path, function):
    with refused_for_directories(), pytest.raises(OSError, match="Input/output error"):
        function(tmp_path / "file", b"new")
    assert list(tmp_path.iterdir()) == []


def test_what_cannot_be_undone_is_reported_and_kept(tmp_path, monkeypatch):
    target = tmp_path / "file"
    target.write_bytes(b"old")
    monkeypatch.setattr(os, "replace", fail_for(".old", os.replace))
    with refused_for_directories(), pytest.raises(OSError) as raised:
        probe.write(target, b"new")
    kept = re.fullmatch(
        r"\[Errno 5\] Input/output error, and the old file could not be put back "
        r"\(\[Errno 30\] Read-only file system\); it is kept as '(.*)'",
        str(raised.value),
    )[1]
    assert (Path(kept).read_bytes(), target.read_bytes()) == (b"old", b"new")
    assert sorted(tmp_path.iterdir()) == sorted([target, Path(kept)])

    monkeypatch.setattr(os, "unlink", fail_for("new", os.unlink))
    with refused_for_directories(), pytest.raises(OSError) as raised:
        probe.write(tmp_path / "new", b"new")
    assert str(raised.value) == (
        "[Errno 5] Input/output error, and the new file could not be removed "
        "([Errno 30] Read-only file system)"
    )


@pytest.mark.parametrize("hard_links", ["working", "refused", "absent"])
def test_one_of_several_rivals_creates_a_file(tmp_path, monkeypatch, hard_links):
    target, real_replace = tmp_path / "file", os.replace

    def refuse(*_):
        raise OSError(errno.EPERM, "Operation not permitted")

    def slow_replace(*paths):
        time.sleep(0.1)  # time enough for every rival to find the name free
        real_replace(*paths)

    monkeypatch.setattr(os, "replace", slow_replace)
    if hard_links == "refused":
        monkeypatch.setattr(os, "link", refuse)
    elif hard_links == "absent":
        monkeypatch.delattr(os, "link")

    with ThreadPoolExecutor(8) as pool:
        won = list(pool.map(lambda rival: probe.create(target, bytes([rival])), range(8)))
    assert won.count(True) == 1 and not probe.create(target, b"late")
    assert target.read_bytes() == bytes([won.index(True)])
    assert list(tmp_path.iterdir()) == [target]


async def test_a_child_gives_its_status_and_both_streams():
    assert await probe.shell(r"printf 'a\377'; printf b >&2; exit 3", 30) == (3, "a\ufffd", "b")


@pytest.mark.parametrize("own_limit, callers_limit", [(0.2, 30), (30, 0.2)])
async def test_an_abandoned_child_is_killed_with_its_children(tmp_path, own_limit, callers_limit):
    command = f"(sleep 0.6; touch {tmp_path}/survived) & wait"
    with pytest.raises(TimeoutError):
        await asyncio.wait_for(probe.shell(command, own_limit), callers_limit)
    await asyncio.sleep(0.8)
    assert not (tmp_path / "survived").exists()
