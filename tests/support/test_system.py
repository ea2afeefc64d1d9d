"""Files are replaced whole or not at all, and children do not outlive their callers."""

import asyncio
import errno
import os
import stat
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import support_probe as probe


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
