import logging

import pytest

from aiskills.alarm_skill import AlarmScheduler
from core.flow_runner import WorkflowEngine
from core.workflow_timer import get_workflow_timer_scheduler


@pytest.fixture
def engine(home, caplog):
    """An engine on an empty database, with no timer or alarm set and its whole log captured."""
    caplog.set_level(logging.DEBUG, "orvalle.workflow")
    get_workflow_timer_scheduler.cache_clear()
    AlarmScheduler.get_instance.cache_clear()
    return WorkflowEngine()


@pytest.fixture
def store(engine):
    """Stores a workflow of agent "7" and gives its id. A step may be a (type, params) pair."""

    def create(*steps, **fields):
        steps = [
            {"id": number, "type": step[0], "params": step[1]} if type(step) is tuple else step
            for number, step in enumerate(steps, 1)
        ]
        return engine.create_workflow("7", {"steps": steps, **fields})["id"]

    return create


@pytest.fixture
def run(engine, store):
    """Stores the steps and runs them, with the keywords of run_workflow."""
    return lambda *steps, **options: engine.run_workflow("7", store(*steps), **options)


@pytest.fixture
def step(engine):
    """Executes one step and gives its result, or "failed: " and its error."""

    async def execute(kind, context=None, /, **params):
        outcome = await engine._execute_step({"type": kind, "params": params}, context or {})
        return outcome["result"] if outcome["error"] is None else "failed: " + outcome["error"]

    return execute
