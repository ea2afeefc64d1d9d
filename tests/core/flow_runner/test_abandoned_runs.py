"""A run that its loop leaves pending is freed by the collector, whatever a step keeps of it."""

import asyncio
import gc
import logging
import weakref

import pytest

from core.flow_runner import WorkflowEngine

# Where a step that wants to be cancellable keeps the Task that runs it.
KEEPERS = {
    "params": lambda params, context: params,
    "context": lambda params, context: context,
    "variables": lambda params, context: context["variables"],
    "steps_results": lambda params, context: context["steps_results"],
    "nowhere": lambda params, context: {},
}


class PythonEngine:
    """The same run, written in Python: what the native engine must match."""

    def __init__(self, step):
        self._step_shell = step

    async def run_workflow(self, agent, workflow_id):
        context = {"variables": {}, "steps_results": {}}
        record = {"steps_log": []}
        params = {"command": "true"}
        record["steps_log"].append(await self._step_shell(params, context))
        return record


def abandon_a_run(make_engine, keep, caplog):
    """Leaves a run waiting in its step, closes the loop and drops everything; gives whether its
    Task was freed and how often the step's `finally` ran."""
    finished = []

    async def step(params, context):
        keep(params, context)["task"] = asyncio.current_task()
        try:
            await asyncio.sleep(3600)
        finally:
            finished.append(True)

    engine = make_engine(step)
    loop = asyncio.new_event_loop()
    task = loop.create_task(engine.run_workflow("7", engine.workflow_id))
    for _ in range(5):
        loop.run_until_complete(asyncio.sleep(0))
    assert not task.done()
    loop.close()
    alive = weakref.ref(task)
    del task, engine, step
    with caplog.at_level(logging.CRITICAL, "asyncio"):
        gc.collect()
    return alive() is None, len(finished)


@pytest.fixture
def native_engine(home):
    def make(step):
        class Engine(WorkflowEngine):
            async def _step_shell(self, params, context):
                return await step(params, context)

        engine = Engine()
        engine.workflow_id = engine.create_workflow(
            "7", {"steps": [{"id": 1, "type": "shell", "params": {"command": "true"}}]}
        )["id"]
        return engine

    return make


def python_engine(step):
    engine = PythonEngine(step)
    engine.workflow_id = "w"
    return engine


@pytest.mark.parametrize("keeper", KEEPERS)
def test_a_pending_run_is_freed_and_its_step_ends_once(native_engine, keeper, caplog):
    keep = KEEPERS[keeper]
    assert abandon_a_run(python_engine, keep, caplog) == (True, 1)  # what Python does
    assert abandon_a_run(native_engine, keep, caplog) == (True, 1)
