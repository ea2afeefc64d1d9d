import gc
import logging
import weakref

import pytest

from aiskills.plan_tool import TaskPlanSkill
from aiskills.registry import SkillRegistry


async def test_a_plan_from_creation_to_clearing(caplog):
    caplog.set_level(logging.INFO, "orvalle.skills.task_plan")
    skill = TaskPlanSkill()
    registry = SkillRegistry()
    registry.register(skill)

    async def call(agent, **arguments):
        result = await registry.execute("task-plan", _agent_path=agent, **arguments)
        assert result.success
        return result.message, result.data

    plan = "# Trip\r\n- [ ] pack\u2028\n  - [x] book - [x] twice"
    assert await call("1", action="create", plan=f" \n{plan}\n") == (
        "Task plan created，total 4 tasks",
        {"plan": plan, "task_count": 4},
    )
    updated = "# Trip\n- [x] pack\n\n  - [x] book - [x] twice"
    assert await call("2", action="update", task_index=1) == (
        "Task 1 Marked asComplete",
        {"plan": updated, "updated_index": 1, "completed": True},
    )
    assert await call("3") == (
        "Current plan: 2/4 completed",
        {"plan": updated, "task_count": 4, "completed_count": 2, "progress": "2/4"},
    )
    assert await call("1", action="clear") == ("Task plan cleared", {"cleared": True})
    assert await call("1") == ("No current task plan", {"plan": "", "task_count": 0})

    assert skill._plan_history == [
        {"action": "create", "plan": plan},
        {"action": "update", "index": 1, "completed": True},
        {"action": "clear"},
    ]
    assert caplog.messages == [
        "TaskPlan: Created new plan (4 tasks)",
        "TaskPlan: Update task 1 -> Complete",
        "TaskPlan: Clear task plan",
    ]


@pytest.mark.parametrize(
    "line, completed, marked",
    [
        ("  - [ ] a - [ ] b", True, "  - [x] a - [ ] b"),
        ("- [x] a - [ ] b", True, "- [x] a - [x] b"),
        ("  - [x] a", True, "  - [x] a"),
        ("x - [x] a - [x] b", False, "x - [ ] a - [x] b"),
        (" - [ ] a", False, " - [ ] a"),
        (" -- - \u3000step \ud800", True, "- [x] step \ud800"),
        ("\t- step", False, "- [ ] - step"),
        ("- [X] a", True, "- [x] [X] a"),
        ("", True, "- [x] "),
    ],
)
async def test_marking_a_line(line, completed, marked):
    skill = TaskPlanSkill()
    skill.set_plan(f" first\n{line}\nlast ")
    result = await skill.execute("update", task_index=1, completed=completed)
    assert skill.get_current_plan() == f"first\n{marked}\nlast"
    assert result.message.endswith("asComplete" if completed else "asIncomplete")


@pytest.mark.parametrize(
    "plan, call, error",
    [
        ("a", {"action": "create", "plan": " \n"}, "Creating a plan requires the plan parameter"),
        ("a", {"action": "create", "plan": None}, "Creating a plan requires the plan parameter"),
        (" ", {"action": "update"}, "No current task plan，Please use action='create'"),
        ("a", {"action": "update"}, "Updating task requires the task_index parameter"),
        ("a\nb", {"action": "update", "task_index": 2}, "Task index 2 Out of range（total 2 "),
        ("a", {"action": "update", "task_index": 2**70}, f"Task index {2**70} Out of range"),
        ("a", {"action": " get"}, "Unknown action:  get。Supported operations: create, "),
    ],
)
async def test_a_refusal_changes_nothing(plan, call, error):
    skill = TaskPlanSkill()
    skill.set_plan(plan)
    result = await skill.execute(**call)
    assert not result.success and result.error.startswith(error)
    assert (skill.get_current_plan(), skill._plan_history) == (plan.strip(), [])


async def test_an_error_in_an_action_is_logged_and_returned(caplog):
    skill = TaskPlanSkill()
    skill.set_plan("a")
    result = await skill.execute("update", task_index="0")
    assert not result.success and "'str' and 'int'" in result.error
    assert caplog.messages == [f"TaskPlanSkill Execution failed: {result.error}"]


def test_a_call_never_awaited_whose_argument_holds_it_is_collected():
    context = {}
    context["me"] = TaskPlanSkill().execute(context)
    alive = weakref.ref(context["me"])
    with pytest.warns(RuntimeWarning, match="coroutine 'TaskPlanSkill.execute' was never awaited"):
        del context
        gc.collect()
    assert alive() is None
