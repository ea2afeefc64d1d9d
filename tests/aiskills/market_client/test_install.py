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


def publish(registry, files, /, slug="maps", **metadata):
    """Serves a skill, whose files are texts or Replies."""

    def serve(request):
        file = files.get(request.query["path"], Reply(status=404))
        return file if isinstance(file, Reply) else Reply(file)

    registry.routes[f"/api/v1/skills/{slug}"] = Reply(metadata)
    registry.routes[f"/api/v1/skills/{slug}/file"] = serve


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


# Installs a skill from the registry in a process of its own, which does something to itself when it
# starts writing the new skill or putting it in place.
INSTALL_ON_ITS_OWN = """
import asyncio, json, logging, os, signal, sys
from aiskills import market_client

registry, slug, moment, action = sys.argv[1:]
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
print(json.dumps(asyncio.run(market_client.ClawHubClient().install(slug, force=True))))
"""


def install_on_its_own(registry, moment, action, slug="maps"):
    command = [sys.executable, "-c", INSTALL_ON_ITS_OWN, registry.url, slug, moment, action]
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
        (holding_the_old / "label.json").unlink()  # as an older build left it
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
    without_tool.list_installed()  # what is in the way stays, and so does the old skill
    assert (target.is_file(), (aside / "SKILL.md").read_text()) == (True, "old")


def put_back(scratch, target):
    return (
        f"An unfinished installation set a skill aside in {scratch / 'old'}; "
        f"it is put back into {target}"
    )


async def installed_anew(client):
    return (await client.install("maps", force=True))["ok"]


def listed(client):
    return [(item["slug"], item["exists"], item["description"]) for item in client.list_installed()]


@pytest.mark.parametrize(
    "operation, result, left",
    [
        pytest.param(
            lambda client: client.install("maps"),
            {"ok": False, "error": "Skill maps already installed, use force=true to overwrite"},
            "old",
            id="install",
        ),
        pytest.param(installed_anew, True, "new", id="forced install"),
        pytest.param(
            lambda client: client.update("maps"), {"ok": True, "output": "old"}, "old", id="update"
        ),
        pytest.param(
            lambda client: client.update(), {"ok": True, "output": "old"}, "old", id="update all"
        ),
        pytest.param(
            lambda client: client.uninstall("maps"),
            {"ok": True, "slug": "maps"},
            None,
            id="uninstall",
        ),
        pytest.param(listed, [("maps", True, "")], "old", id="list_installed"),
    ],
)
async def test_the_next_operation_puts_back_what_a_killed_installation_set_aside(
    without_tool, tool, registry, skills, caplog, operation, result, left
):
    target = skills / "maps"
    publish(registry, {"SKILL.md": "old"})
    assert (await without_tool.install("maps"))["ok"]
    publish(registry, {"SKILL.md": "new"})
    assert outcome(install_on_its_own(registry, "swapping", "SIGKILL"))[0] == -9
    [scratch] = scratch_folders(skills)
    assert json.loads((scratch / "label.json").read_text()) == {"slug": "maps"}
    assert not target.exists()

    tool.does(f"""case $1 in
        install) {MAKE_SKILL}; echo new >"$4/$6/$2/SKILL.md" ;;
        update) cat "$3/$5/maps/SKILL.md" ;;
    esac""")
    caplog.clear()
    answer = operation(ClawHubClient())
    assert (await answer if asyncio.iscoroutine(answer) else answer) == result
    assert caplog.messages[0] == put_back(scratch, target)
    assert scratch_folders(skills) == set()
    skill = target / "SKILL.md"
    assert (skill.read_text().strip() if skill.exists() else None) == left


async def test_only_what_no_installation_holds_goes_back_and_only_to_its_own_skill(
    without_tool, registry, skills, tmp_path, caplog
):
    for slug in ("maps", "atlas"):
        publish(registry, {"SKILL.md": f"old {slug}"}, slug=slug)
        assert (await without_tool.install(slug))["ok"]
        publish(registry, {"SKILL.md": f"new {slug}"}, slug=slug)

    # Stopped between setting the old "maps" aside and putting the new one in place.
    live = install_on_its_own(registry, "swapping", "SIGSTOP")
    try:
        wait_until_stopped(live)
        [in_use] = scratch_folders(skills)
        assert outcome(install_on_its_own(registry, "swapping", "SIGKILL", "atlas"))[0] == -9
        [of_atlas] = scratch_folders(skills) - {in_use}
        # Labelled for "maps" by a link, and holding a link as the old "maps".
        elsewhere = tmp_path / "elsewhere"
        (elsewhere / "old").mkdir(parents=True)
        (elsewhere / "old/SKILL.md").write_text("planted")
        (elsewhere / "label.json").write_text('{"slug": "maps"}')
        linked_label, linked_old = skills / ".new-linked-label", skills / ".new-linked-old"
        (linked_label / "old").mkdir(parents=True)
        (linked_label / "label.json").symlink_to(elsewhere / "label.json")
        linked_old.mkdir()
        (linked_old / "label.json").write_text('{"slug": "maps"}')
        (linked_old / "old").symlink_to(elsewhere / "old")

        caplog.clear()
        # "maps" comes first in the record, and so finds the folder of "atlas" before "atlas" does.
        assert [(item["slug"], item["exists"]) for item in without_tool.list_installed()] == [
            ("atlas", True),
            ("maps", False),
        ]
        assert caplog.messages == [put_back(of_atlas, skills / "atlas")]
        assert (skills / "atlas/SKILL.md").read_text() == "old atlas"
        assert (in_use / "old/SKILL.md").read_text() == "old maps"
    finally:
        live.send_signal(signal.SIGCONT)
    assert outcome(live)[0] == 0
    assert (skills / "maps/SKILL.md").read_text() == "new maps"
    assert scratch_folders(skills) == {linked_label, linked_old}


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
