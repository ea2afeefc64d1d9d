import asyncio
import json
import re
import sqlite3
import sys
from unittest.mock import Mock

import pytest

from core.executor import ExecutionEngine
from core.secret_store import SecretStore
from tests.peers.http import Reply

PASS = "condition", {"expression": "1"}
SECRET = "hunter2-hunter3"


@pytest.fixture
def script(engine):
    """Makes a step of a function of the run context."""
    actions = []
    engine._step_skill = lambda params, context: actions[params["action"]](context)

    def add(action):
        actions.append(action)
        return "skill", {"action": len(actions) - 1}

    return add


def column(record, key):
    return [entry[key] for entry in record["steps_log"]]


async def test_a_failure_skips_the_rest_and_is_recorded(engine, store, caplog):
    workflow = store(PASS, {"id": "second", "name": "N", "type": "nonsense"}, {}, name="W")
    record = await engine.run_workflow("7", workflow)
    run_id, (first, _, skipped) = record["run_id"], record["steps_log"]

    assert re.fullmatch(r"run_\d{10}_\w{6}", run_id) and record == engine.get_run("7", run_id)
    times = "status started_at finished_at duration_ms"
    assert " ".join(record) == f"run_id workflow_id agentid {times} steps_log"
    assert " ".join(first) == f"step_id name type {times} result error files"
    assert list(skipped) == list(first)[:-1] and skipped["duration_ms"] == 0
    assert column(record, "step_id") == [1, "second", 0]
    assert column(record, "status") == ["success", "failed", "skipped"]
    assert column(record, "error") == [
        None,
        "Unknown step type: nonsense",
        "Precondition not met, skipped",
    ]
    stored = engine.get_workflow("7", workflow)
    assert (stored["last_status"], stored["last_run_at"]) == ("failed", record["started_at"])
    assert caplog.messages[1:] == [
        f"========== Workflow started [{run_id}] W (3 steps) ==========",
        "  → Step #1 (id=1) [condition]  ...",
        "Condition [1] = True → next",
        "  ✓ Step #1 completed",
        "  → Step #2 (id=second) [nonsense] N ...",
        "  ✗ Step #2 (id=second) failed: Unknown step type: nonsense",
        f"========== Workflow ended [{run_id}] status: failed ==========",
    ]


@pytest.mark.parametrize(
    "step_id, shown", [(2.5, "2"), (True, "1"), ("2.5", "2.5"), (None, "None")]
)
async def test_a_step_id_is_logged_as_percent_d_formats_it(run, caplog, step_id, shown):
    steps = [
        {"id": step_id, "type": "condition", "params": {"expression": e}} for e in ("1", "1/0")
    ]
    await run(*steps)
    assert caplog.messages[2:-1] == [
        f"  → Step #1 (id={shown}) [condition]  ...",
        "Condition [1] = True → next",
        f"  ✓ Step #{shown} completed",
        f"  → Step #2 (id={shown}) [condition]  ...",
        f"Step #{shown} [condition] execution failed: division by zero",
        f"  ✗ Step #2 (id={shown}) failed: division by zero",
    ]


@pytest.mark.parametrize(
    "result, status", [("__STOP__", "stopped"), ("__stop__", "completed"), (None, "completed")]
)
async def test_only_the_exact_word_stops_a_run(run, script, result, status):
    record = await run(script(lambda _: result), PASS)
    assert (record["status"], column(record, "result")[0]) == (status, result)


async def test_what_a_step_sees(engine, store, script):
    for scope, name in [("_global", "A"), ("_global", "B"), ("7", "B"), ("8", "C")]:
        SecretStore().set_secret(scope, name, scope)
    seen = {}

    def look(context):
        seen.update(
            context, results=dict(context["steps_results"]), stored=engine.list_runs("7")[0]
        )

    long = {"type": "skill", "params": script(lambda _: "x" * 60_000)[1]}
    steps = long, {"id": 1, "type": "condition", "params": PASS[1]}, long, script(look)
    workflow = store(*steps, variables={"x": 1, "y": 5})
    record = await engine.run_workflow("7", workflow, {"x": 2, "_trigger_source": "api"}, 1, 2, 3)

    assert seen["variables"] == {"x": 2, "y": 5, "_trigger_source": "api"}
    assert seen["secrets"] == {"A": "_global", "B": "7"} and seen["trigger_source"] == "api"
    assert [seen[key] for key in ("skill_registry", "executor", "llm_client")] == [1, 2, 3]
    results = seen["results"]
    assert results[0] is results[3] and results[1] is results[2]
    assert results[3] == {"result": "x" * 60_000, "error": None, "status": "success"}
    assert column(record, "result")[0] == "x" * 50_000 + "..."
    assert column(seen["stored"], "status") == ["success"] * 3 + ["running"]


async def test_a_run_needs_no_steps_no_secret_store_and_not_even_its_definition(
    engine, run, script, caplog, monkeypatch
):
    monkeypatch.setitem(sys.modules, "core.secret_store", None)
    assert (await run())["status"] == "completed"
    assert "has no steps" in caplog.text and "Failed to load secret store: " in caplog.text
    record = await run(script(lambda context: engine.delete_workflow("7", context["workflow_id"])))
    assert (record["status"], column(record, "result")) == ("completed", ["True"])


async def test_200_runs_at_once_keep_apart(engine, store):
    workflow = store(
        ("delay", {"seconds": 0}), ("condition", {"expression": "{{variables.n}} % 2"})
    )
    runs = await asyncio.gather(*(engine.run_workflow("7", workflow, {"n": n}) for n in range(200)))
    assert [run["status"] for run in runs] == ["stopped", "completed"] * 100
    assert engine.list_runs("7", limit=999) == runs[::-1]
    assert engine.get_workflow("7", workflow)["run_count"] == 200


@pytest.mark.parametrize(
    "last, error, entry",
    [
        (("delay", {"seconds": 300}), asyncio.CancelledError, ("failed", "")),
        ({"params": [1]}, AttributeError, ("failed", "'list' object has no attribute 'items'")),
        ("no map", AttributeError, ("success", None)),
    ],
)
async def test_an_interrupted_run_is_wound_up(engine, run, script, last, error, entry):
    page = Mock(**{"quit.side_effect": OSError})
    task = asyncio.create_task(run(script(lambda context: context.update(browser_page=page)), last))
    await asyncio.sleep(0)
    task.cancel()
    with pytest.raises(error):
        await task
    (record,), (workflow,) = engine.list_runs("7"), engine.list_workflows()
    assert record["status"] == "failed" and record["finished_at"] and page.quit.call_count == 1
    assert (column(record, "status")[-1], column(record, "error")[-1]) == entry
    assert (workflow["last_status"], workflow["run_count"]) == ("failed", 1)


async def test_a_broken_storage_reaches_the_caller_and_the_browser_is_closed(engine, run, script):
    page = Mock()

    def sabotage(context):
        context["browser_page"] = page
        engine._storage._get_conn().execute("DROP TABLE workflow_runs")

    with pytest.raises(sqlite3.OperationalError):
        await run(script(sabotage))
    assert page.quit.call_count == 1 and engine.list_workflows()[0]["last_status"] == "failed"


async def test_secrets_reach_steps_but_neither_log_nor_record(engine, run, caplog, tmp_path):
    for name, value in {
        "A": SECRET,
        "IN": "hunter2",
        "OVER": "hunter3+more",
        "PIN": "12345",
    }.items():
        SecretStore().set_secret("7", name, value)
    record = await run(
        (
            "shell",
            {"command": "echo {{secrets.A}}+more {{secrets.IN}}{{secrets.IN}} {{secrets.PIN}}"},
        ),
        ("shell", {"command": f"echo {{{{steps.1.result}}}} > {tmp_path}/out"}),
        ("condition", {"expression": "'{{secrets.A}}'.x"}),
    )
    assert (tmp_path / "out").read_text() == f"{SECRET}+more hunter2hunter2 12345\n"
    assert column(record, "result")[0] == "*** ****** 12345"
    assert "Constant(value='***')" in column(record, "error")[2]
    assert "hunter" not in f"{caplog.text} {record} {engine.list_all_runs()}"


async def test_the_secrets_of_the_moment_are_hidden(run, script):
    class Token:
        text = "pa55!word-1"

        def __str__(self):
            return self.text

    def add(context):
        context["secrets"] |= {"B": "added!secret", "C": token}
        return f"added!secret {token}"

    def change(context):
        token.text = "pa55!word-2"  # the map stays as it is
        return "pa55!word-1 pa55!word-2"

    def replace(context):
        context["secrets"] = {"D": "replaced!secret"}
        return f"{SECRET} added!secret replaced!secret"

    token = Token()
    SecretStore().set_secret("7", "A", SECRET)
    record = await run(script(add), script(change), script(replace))
    assert column(record, "result") == [
        "*** ***",
        "pa55!word-1 ***",
        f"{SECRET} added!secret ***",
    ]


@pytest.mark.parametrize(
    "secrets, text, shown",
    [
        (["aaaaaa"], "aaaaaaaa", "***aa"),  # a secret's own matches do not overlap
        (["abcdef"], "abcdefabcdef", "******"),  # nor are they joined when they only touch
        (["abcdef", "defghi"], "xabcdefghix", "x***x"),  # those of two secrets are
        (["defghi", "abcdef", "bcdefg"], "abcdefghi", "***"),
        (["秘密的口令啊"], "前秘密的口令啊后😀秘密的口令", "前***后😀秘密的口令"),
        (["ab😀cdef", "ab😀cdeg"], "ab😀cdegab😀cdef", "******"),
    ],
)
async def test_every_spelling_is_found_wherever_it_begins(run, script, secrets, text, shown):
    for number, secret in enumerate(secrets):
        SecretStore().set_secret("7", f"K{number}", secret)
    assert column(await run(script(lambda _: text)), "result") == [shown]


async def test_no_cut_leaves_part_of_a_secret(run, script, caplog, http, model):
    SecretStore().set_secret("_global", "KEY", SECRET)

    def across(limit):
        return "x" * (limit - 8) + SECRET + "y" * 20

    def fail(_):
        raise OSError(across(2000))

    api = http({"*": Reply(across(500), status=400)})
    services = {"executor": ExecutionEngine(), "llm_client": model("fine").client()}
    for step in [
        script(lambda _: across(50_000)),
        script(fail),
        ("code", {"code": f"#{across(200)}\nprintf {across(500)} >&2; false"}),
        ("llm", {"prompt": across(200)}),
        ("api_call", {"url": f"{api.url}/?key={SECRET}"}),
    ]:
        caplog.clear()
        shown = f"{await run(step, **services)} {caplog.text}"
        assert "x***y" in shown and "hunt" not in shown


@pytest.mark.parametrize("secret", ["hunter\\2's é", 'hunter "2"\nline\n', "hunter2\n"])
async def test_a_secret_is_hidden_however_the_run_writes_it(
    run, caplog, http, tmp_path, monkeypatch, secret
):
    SecretStore().set_secret("7", "KEY", secret)
    (tmp_path / "key").write_text(secret)
    api = http({"/json": Reply({"key": secret}), "/text": Reply(json.dumps([secret]) + ".")})
    monkeypatch.setitem(sys.modules, "aiohttp", None)  # requests names the address in its errors
    monkeypatch.setattr("config.get_config", Mock(side_effect=OSError(secret)))
    for step in [
        ("shell", {"command": f"cat {tmp_path}/key"}),
        ("delay", {"seconds": "{{secrets.KEY}}"}),
        ("delay", {"seconds": '"{{secrets.KEY}}"'}),
        ("api_call", {"url": f"{api.url}/json"}),
        ("api_call", {"url": f"{api.url}/text"}),
        ("api_call", {"url": "http://127.0.0.1:1/?key={{secrets.KEY}}"}),
        ("llm", {"prompt": "Hello"}),
    ]:
        caplog.clear()
        shown = f"{await run(step)} {caplog.text}"
        assert "***" in shown and "hunter" not in shown
