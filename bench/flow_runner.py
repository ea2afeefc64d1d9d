"""The workflow engine: rendering parameters, finding files in a result, and the run loop."""

import asyncio
import re
from typing import TypedDict

import jinja2
from langgraph.graph import START, StateGraph

from bench.harness import Row, seconds, side_by_side
from core.flow_runner import _FILE_EXT_PATTERN, WorkflowEngine, _detect_files_in_result
from core.secret_store import SecretStore

STEPS = 40
PLACEHOLDER = re.compile(r"\{\{(.*?)\}\}")
CONTEXT = {
    "agentid": "7",
    "variables": {"city": "Lyon", "days": 3},
    "secrets": {"TOKEN": "0123456789abcdef"},
    "steps_results": {1: {"result": "light rain, 14 degrees", "error": None, "status": "success"}},
}
TEMPLATE = (
    "Agent {{agentid}} reports {{steps.1.result}} in {{variables.city}} "
    "for the next {{variables.days}} days (token {{secrets.TOKEN}})."
)


def render_in_python(params: dict, context: dict) -> dict:
    def resolve(match: re.Match) -> str:
        key = match[1].strip()
        family, _, name = key.partition(".")
        if family == "steps":
            number, _, field = name.partition(".")
            value = context["steps_results"].get(int(number), {}).get(field)
        elif family in ("variables", "secrets"):
            value = context[family].get(name)
        else:
            value = context.get(key)
        return "" if value is None else str(value)

    return {
        name: PLACEHOLDER.sub(resolve, value) if isinstance(value, str) else value
        for name, value in params.items()
    }


def rendering():
    params = {f"text{number}": f"{number}. {TEMPLATE}" for number in range(20)}
    compiled = {name: jinja2.Template(text) for name, text in params.items()}
    names = CONTEXT | {"steps": CONTEXT["steps_results"]}
    engine = WorkflowEngine(MemoryStorage())
    contenders = [
        lambda: engine._render_params(params, CONTEXT),
        lambda: render_in_python(params, CONTEXT),
        lambda: {name: template.render(names) for name, template in compiled.items()},
    ]
    assert contenders[0]() == contenders[1]() == contenders[2]()
    ours, python, jinja = side_by_side(*contenders)
    yield Row("render 20 texts of 5 placeholders", ours, "re.sub in Python", python, 5)
    yield Row("render 20 texts of 5 placeholders", ours, "precompiled Jinja2", jinja, 1)


def detection():
    sentence = "The figures rose by 3.5 per cent, and/or so the quarterly report would have it. "
    prose = (sentence * 13_000)[:1_000_000] + " See /tmp/report.pdf."
    for what, text in ('"/a" * 8000', "/a" * 8000), ("1 MB of prose", prose):
        ours = seconds(lambda text=text: _detect_files_in_result("shell", text, {}))
        pattern = seconds(lambda text=text: _FILE_EXT_PATTERN.findall(text), rounds=3)
        yield Row(f"find file paths in {what}", ours, "the regular expression", pattern, 10)


class MemoryStorage:
    """As much of the agent storage as one workflow and its latest run need."""

    def workflow_save(self, agent, workflow):
        self.workflow = dict(workflow)

    def workflow_load(self, agent, workflow_id):
        return dict(self.workflow)

    def workflow_update(self, agent, workflow_id, changes):
        self.workflow.update(changes)

    def workflow_run_save(self, agent, run):
        self.run = dict(run)

    def workflow_run_update(self, run_id, changes):
        self.run.update(changes)


class State(TypedDict):
    ready: bool


def chains():
    graph = StateGraph(State)

    async def check(state: State) -> State:
        return {"ready": state["ready"]}

    graph.add_sequence([(f"step{number}", check) for number in range(STEPS)])
    chain = graph.add_edge(START, "step0").compile()
    step = {"type": "condition", "params": {"expression": "variables['ready']"}}
    steps = [step | {"id": number + 1} for number in range(STEPS)]

    with asyncio.Runner() as loop:

        def running_on(engine: WorkflowEngine):
            workflow = engine.create_workflow("7", {"steps": steps, "variables": {"ready": True}})

            async def run_once():
                assert (await engine.run_workflow("7", workflow["id"]))["status"] == "completed"

            return lambda: loop.run(run_once())

        in_memory, on_sqlite, theirs = side_by_side(
            running_on(WorkflowEngine(MemoryStorage())),
            running_on(WorkflowEngine()),
            lambda: loop.run(chain.ainvoke({"ready": True}, {"recursion_limit": 99})),
        )
    what, baseline = f"run {STEPS} condition steps", f"{STEPS}-node LangGraph chain"
    yield Row(f"{what}, in memory", in_memory, baseline, theirs, 5)
    yield Row(f"{what}, on SQLite", on_sqlite, baseline, theirs)


def masking():
    """Every log line and every step end of a run hides its secrets."""
    for number in range(20):
        SecretStore().set_secret("8", f"KEY{number}", f"pa55!word {number}")
    step = {"type": "condition", "params": {"expression": "variables['ready']"}}
    steps = [step | {"id": number + 1} for number in range(STEPS)]

    with asyncio.Runner() as loop:

        def running_for(agent: str):
            engine = WorkflowEngine(MemoryStorage())
            workflow = engine.create_workflow(agent, {"steps": steps, "variables": {"ready": True}})
            return lambda: loop.run(engine.run_workflow(agent, workflow["id"]))

        with_secrets, without = side_by_side(running_for("8"), running_for("7"))
    what = f"run {STEPS} condition steps with 20 secrets to hide"
    yield Row(what, with_secrets, "the same run without secrets", without)


def run():
    yield from rendering()
    yield from detection()
    yield from chains()
    yield from masking()
