import asyncio
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

from aiskills.market_client import ClawHubClient
from tests.isolated import python_environment
from tests.peers.http import Reply

MAKE_SKILL = 'mkdir -p "$4/$6/$2"'
CUT_SHORT = Reply("par", headers={"Content-Length": 100})


def publish(registry, files, /, **metadata):
    """Serves the skill "maps", whose files are texts or Replies."""

    def serve(request):
        file = files.get(request.query["path"], Reply(status=404))
        return file if isinstance(file, Reply) else Reply(file)

    registry.routes["/api/v1/skills/maps"] = Reply(metadata)
    registry.routes["/api/v1/skills/maps/file"] = serve


def tree(directory):
    """Everything below the directory: a file's text, or None for anything else."""
    return {
        str(path.relative_to(directory)): path.read_text() if path.is_file() else None
        for path in directory.rglob("*")
    }


async def test_from_the_registry_and_away_again(without_tool, registry, skills, package, caplog):
    listed = [{"path": "references/a/b.md"}, "references/gone.md", "references/c.txt", "d.md", {}]
    listed += ["references/../../../x.md", {"path": "references/../SKILL.md"}, "/references/e.md"]
    files = {"SKILL.md": "地图", "skill.json": "{}", "references/a/b.md": "b"}
    publish(registry, files, version="1.3.0", files=listed)
    (skills / "maps").mkdir()
    (skills / "maps/old.md").touch()

    refusal = await without_tool.install("maps")
    assert refusal["error"] == "Skill maps already installed, use force=true to overwrite"
    assert registry.requests == []

    target = skills / "maps"
    result = await without_tool.install("maps", "1.2.0", force=True)
    assert result == {"ok": True, "slug": "maps", "version": "1.3.0", "path": str(target)}
    asked = [request.query.get("path") for request in registry.requests]
    assert asked == [None, *files, "references/gone.md"]
    assert tree(target) == files | {"references": None, "references/a": None}
    assert target.stat().st_mode == skills.stat().st_mode
    assert sorted(os.listdir(skills)) == ["_installed.json", "maps"]
    assert (package / "maps").readlink() == target
    entry = ClawHubClient()._installed_meta["maps"]
    assert (entry["version"], entry["source"]) == ("1.3.0", "clawhub-api")

    assert await without_tool.uninstall("maps") == {"ok": True, "slug": "maps"}
    assert (tree(skills), tree(package)) == ({"_installed.json": "{}"}, {})
    assert (await without_tool.uninstall("maps"))["error"] == "Skill maps not installed"
    assert caplog.messages == [
        f"Created symlink: {package / 'maps'} -> {target}",
        "ClawHub skill installation successful (API): maps v1.3.0",
        "ClawHub skill uninstalled: maps",
    ]


@pytest.mark.parametrize("had_it", [False, True])
@pytest.mark.parametrize(
    "files, error",
    [
        (None, "Skill does not exist: maps"),
        ({}, "Cannot fetch SKILL.md: maps"),
        ({"SKILL.md": ""}, "Cannot fetch SKILL.md: maps"),
        ({"SKILL.md": "new", "skill.json": CUT_SHORT}, "API installation failed: "),
        ({"SKILL.md": "new", "references/a.md": CUT_SHORT}, "API installation failed: "),
        (
            {"SKILL.md": "new", "references/a.md": "a file", "references/a.md/b.md": "below it"},
            "API installation failed: [Errno",
        ),
    ],
)
async def test_a_failure_changes_nothing(
    without_tool, registry, skills, home, had_it, files, error
):
    if had_it:
        publish(registry, {"SKILL.md": "old"})
        assert (await without_tool.install("maps", "2"))["version"] == "2"
        registry.routes.clear()
    if files is not None:
        publish(registry, files, files=list(files))
    before = tree(home)
    result = await without_tool.install("maps", force=True)
    assert result["ok"] is False and result["error"].startswith(error)
    assert tree(home) == before


async def test_a_cancelled_download_changes_nothing(without_tool, registry, skills):
    publish(registry, {"SKILL.md": "new", "skill.json": Reply(delay=120)})
    installing = asyncio.create_task(without_tool.install("maps"))
    while len(registry.requests) < 3:
        await asyncio.sleep(0.01)
    installing.cancel()
    with pytest.raises(asyncio.CancelledError):
        await installing
    assert tree(skills) == {}


# Installs "maps" from the registry in a process of its own, which does something to itself when it
# starts writing the new skill or putting it in place.
INSTALL_ON_ITS_OWN = """
import asyncio, json, logging, os, signal, sys
from aiskills import market_client

registry, moment, action = sys.argv[1:]
market_client.CLAWHUB_REGISTRY = registry
market_client.__file__ = os.path.expanduser("~/aiskills/market_client.so")
logging.basicConfig(format="%(levelname)s %(message)s", level=logging.INFO)

def hook(event, arguments, done=[]):
    path = str(arguments[0]) if arguments else ""
    writing = event == "open" and "/new/" in path
    swapping = event == "os.rename" and path.endswith("/new")
    if done or not (writing if moment == "writing" else swapping):
        return
    done.append(event)
    if action == "block":  # a file appears where the new skill should go
        open(arguments[1], "w").close()
    else:
        os.kill(os.getpid(), getattr(signal, action))

sys.addaudithook(hook)
print(json.dumps(asyncio.run(market_client.ClawHubClient().install("maps", force=True))))
"""


def install_on_its_own(registry, moment, action):
    command = [sys.executable, "-c", INSTALL_ON_ITS_OWN, registry.url, moment, action]
    environment = python_environment(PATH="/nonexistent")
    pipe = subprocess.PIPE
    return subprocess.Popen(command, env=environment, text=True, stdout=pipe, stderr=pipe)


def outcome(child):
    output, log = child.communicate(timeout=60)
    return child.returncode, output and json.loads(output), log.splitlines()


def scratch_folders(skills):
    return set(skills.glob(".new-*"))


def wait_until_stopped(child):
    deadline = time.monotonic() + 60
    while Path(f"/proc/{child.pid}/stat").read_text().rpartition(")")[2].split()[0] != "T":
        assert time.monotonic() < deadline
        time.sleep(0.01)


async def test_what_killed_installations_leave_is_cleared(without_tool, registry, skills, caplog):
    target = skills / "maps"
    publish(registry, {"SKILL.md": "old"})
    assert (await without_tool.install("maps"))["ok"]
    publish(registry, {"SKILL.md": "new"})

    live = install_on_its_own(registry, "writing", "SIGSTOP")
    try:
        wait_until_stopped(live)
        [in_use] = scratch_folders(skills)
        # Killed between setting the old skill aside and putting the new one in place.
        assert outcome(install_on_its_own(registry, "swapping", "SIGKILL"))[0] == -9
        [holding_the_old] = scratch_folders(skills) - {in_use}
        assert not target.exists()
        # Killed while writing the new skill.
        assert outcome(install_on_its_own(registry, "writing", "SIGKILL"))[0] == -9
        [abandoned] = scratch_folders(skills) - {in_use, holding_the_old}
        (abandoned / "new/link").symlink_to(holding_the_old)

        caplog.clear()
        assert (await without_tool.install("maps", force=True))["ok"]
        assert scratch_folders(skills) == {in_use, holding_the_old}
        assert (target / "SKILL.md").read_text() == "new"
        assert (holding_the_old / "old/SKILL.md").read_text() == "old"
        assert caplog.messages[0] == (
            f"An unfinished installation set a skill aside in {holding_the_old / 'old'}; "
            "it is kept there"
        )
    finally:
        live.send_signal(signal.SIGCONT)
    assert outcome(live)[:2] == (
        0,
        {"ok": True, "slug": "maps", "version": "", "path": str(target)},
    )
    assert scratch_folders(skills) == {holding_the_old}


async def test_an_old_skill_that_cannot_go_back_is_kept(without_tool, registry, skills):
    publish(registry, {"SKILL.md": "old"})
    assert (await without_tool.install("maps"))["ok"]
    publish(registry, {"SKILL.md": "new"})

    status, result, log = outcome(install_on_its_own(registry, "swapping", "block"))
    [scratch] = scratch_folders(skills)
    target, aside = skills / "maps", scratch / "old"
    failed = f"[Errno 20] Not a directory: '{scratch / 'new'}' -> '{target}'"
    assert result == {"ok": False, "error": "API installation failed: " + failed}
    assert (aside / "SKILL.md").read_text() == "old"
    failed_back = f"[Errno 20] Not a directory: '{aside}' -> '{target}'"
    assert log == [
        f"ERROR Cannot put the old skill back into {target}: {failed_back}; it is kept in {aside}"
    ]


async def test_without_aiohttp(without_tool, monkeypatch):
    monkeypatch.setitem(sys.modules, "aiohttp", None)
    error = (await without_tool.install("maps"))["error"]
    assert error == "Missing aiohttp library，Please install: pip install aiohttp"


async def test_through_the_tool(with_tool, tool, registry, skills, package):
    tool.does(f"""case $1 in
        install) {MAKE_SKILL} ;;
        inspect) echo '{{"version": "3.0"}}' ;;
        update) echo fresh; echo progress >&2 ;;
        uninstall) exit 1 ;;
    esac""")
    result = await with_tool.install("maps")
    assert result == {"ok": True, "slug": "maps", "version": "3.0", "path": str(skills / "maps")}
    assert (await with_tool.install("maps", "1.2.0", True))["version"] == "1.2.0"
    assert with_tool._installed_meta["maps"]["source"] == "clawhub"
    assert (package / "maps").is_dir()
    assert await with_tool.update() == {"ok": True, "output": "fresh\n"}
    assert (await with_tool.update("maps"))["ok"]
    assert (await with_tool.uninstall("maps"))["ok"]
    assert (tree(skills), tree(package)) == ({"_installed.json": "{}"}, {})

    here = ["--workdir", str(skills.parent), "--dir", "skills"]
    online = ["--registry", registry.url, "--no-input"]
    assert tool.calls == [
        ["install", "maps", *here, *online],
        ["inspect", "maps", "--json", *online],
        ["install", "maps", *here, *online, "--force", "--version", "1.2.0"],
        ["update", *here, *online, "--all"],
        ["update", *here, *online, "maps"],
        ["uninstall", "maps", *here, "--no-input", "--yes"],
    ]


async def test_a_nested_skill_is_lifted(with_tool, tool, skills):
    tool.does('[ $1 = install ] && mkdir -p "$4/$6/skills/$2/inner"')
    assert (await with_tool.install("maps"))["version"] == ""
    assert (skills / "maps/inner").is_dir()


async def test_a_failing_tool(with_tool, without_tool, tool, skills, caplog):
    tool.does("printf '%0400d' 0; printf '%400s' '' >&2; exit 2")
    excerpt = "0" * 400 + " " * 100
    assert await with_tool.install("x") == {"ok": False, "error": "Installation failed: " + excerpt}
    assert await with_tool.update("x") == {"ok": False, "error": "Update failed: " + excerpt}
    assert caplog.messages == ["clawhub install failed: " + excerpt + " " * 300]

    tool.does("")
    error = (await with_tool.install("x"))["error"]
    assert error == f"Installation directory does not exist: {skills / 'x'}"
    tool.does(MAKE_SKILL + r"; printf '\377' >&2")
    assert (await with_tool.install("x"))["error"].startswith("Installation exception: 'utf-8'")
    assert with_tool._installed_meta == {}
    assert (await without_tool.update())["error"] == "clawhub CLI unavailable，Cannot update"


async def test_a_tool_that_hangs_is_ended(with_tool, tool, skills, tmp_path, monkeypatch, caplog):
    pid_file = tmp_path / "pid"
    tool.does(f"echo $$ >{pid_file}.new; mv {pid_file}.new {pid_file}; sleep 120")
    limits, pids = [], []
    wait_for = asyncio.wait_for

    async def impatient(awaitable, timeout):
        if timeout < 15:  # the wait for the killed child
            return await wait_for(awaitable, 60)
        while not pid_file.exists():
            await asyncio.sleep(0.01)
        limits.append(timeout)
        pids.append(pid_file.read_text().strip())
        pid_file.unlink()
        return await wait_for(awaitable, 0.01)

    monkeypatch.setattr(asyncio, "wait_for", impatient)
    assert await with_tool.search("x") == await with_tool.explore() == []
    assert caplog.messages == ["clawhub search timeout", "clawhub explore error: "]
    assert await with_tool.get_skill_info("x") is None
    assert (await with_tool.install("x"))["error"] == "Installation timeout (60s)"
    assert (await with_tool.update())["error"] == "Update failed: "
    (skills / "x").mkdir()
    assert (await with_tool.uninstall("x"))["ok"]
    assert limits == [30, 30, 15, 60, 60, 30]
    assert [pid for pid in pids if Path("/proc", pid).exists()] == []


async def test_no_hostile_slug_gets_through(with_tool, without_tool, tool, registry, home):
    with_tool._record_install("maps")
    before = tree(home)
    slugs = [".", "..", "_installed.json", "-x", "--all", "../..", str(home), "a\\b", "a?b", "a#b"]
    for client in (with_tool, without_tool):
        for slug in ["", None, *slugs, "%2e%2e", "a\0", ".\t.", ".\udc80.", 5]:
            missing = {"ok": False, "error": f"Skill {slug} not installed"}
            unknown = {"ok": False, "error": f"Skill does not exist: {slug}"}
            assert await client.install(slug, force=True) == unknown
            assert await client.uninstall(slug) == missing
            assert not slug or await client.update(slug) == missing
            assert await client.get_skill_info(slug) is None
            assert await client.get_moderation(slug) is None
    assert (tool.calls, registry.requests, tree(home)) == ([], [], before)


async def test_a_relative_directory_on_a_fresh_home(tool, tmp_path, package, skills, monkeypatch):
    monkeypatch.chdir(tmp_path)
    tool.does(MAKE_SKILL)
    (package / "maps").symlink_to("dangling")
    assert (await ClawHubClient(Path("my/skills")).install("maps", "1"))["ok"]
    assert (package / "maps").readlink() == tmp_path / "my/skills/maps"
    assert (skills / "_installed.json").is_file()


async def test_a_built_in_skill_is_left_alone(with_tool, tool, package, caplog):
    tool.does(f"[ $1 = install ] && {MAKE_SKILL}")
    (package / "maps").mkdir()
    assert (await with_tool.install("maps", "1"))["ok"]
    assert caplog.messages[0] == "Built-in skills directory already exists: maps，Skip symlink"
    assert (await with_tool.uninstall("maps"))["ok"]
    assert not (package / "maps").is_symlink() and (package / "maps").is_dir()


def test_a_link_that_cannot_be_made_is_only_logged(without_tool, package, skills, caplog):
    package.rmdir()
    without_tool._link_to_aiskills("maps", skills / "maps")
    assert caplog.messages[0].startswith("Create symlink failed: [Errno 2]")


async def test_uninstalling_what_is_half_there(without_tool, skills, package):
    for slug in ("gone", "stuck"):
        without_tool._record_install(slug)
        without_tool._link_to_aiskills(slug, skills / slug)
    (skills / "stuck").write_text("not a directory")
    assert (await without_tool.uninstall("gone"))["ok"]
    assert (await without_tool.uninstall("stuck"))["error"].startswith("Delete directory failed: ")
    assert os.listdir(package) == list(without_tool._installed_meta) == ["stuck"]
