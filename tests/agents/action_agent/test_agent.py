import asyncio

import pytest

from agents.action_agent import ActionAgent
from agents.base import AgentContext
from aiskills.base import Skill, SkillResult
from aiskills.mail_tool import EmailSkill
from aiskills.registry import SkillRegistry
from core.executor import ExecutionEngine
from core.llm import Message

DEEP = '{"a":' * 100_000


class Echo(Skill):
    name = "echo"
    description = "Gives back its parameters"

    async def execute(self, **kwargs):
        await asyncio.sleep(kwargs.get("sleep", 0))
        return SkillResult(success=True, data=kwargs)


@pytest.fixture
def agent():
    skills = SkillRegistry()
    skills.register(Echo())
    return ActionAgent(executor=ExecutionEngine(), skills=skills)


async def result_of(agent, message="", *, history=(), state=(), **inputs):
    context = AgentContext(
        task_id="t1",
        user_message=message,
        conversation_history=list(history),
        metadata=inputs,
        working_memory=dict(state),
    )
    assert await agent.process(context) is context
    return context.working_memory["tool_result"]


def failure(error):
    return {"success": False, "error": error}


async def test_code_is_run(agent):
    result = await result_of(agent, tool_action="execute", code="print(6 * 7)")
    assert (
        " ".join(result)
        == "success stdout stderr error exit_code execution_time language llm_message"
    )
    assert (result["success"], result["stdout"], result["language"]) == (True, "42\n", "python")
    assert "42" in result["llm_message"]
    result = await result_of(agent, tool_action="execute", language="shell", code="exit 3")
    assert (result["success"], result["exit_code"]) == (False, 3)


async def test_a_skill_is_called(agent):
    agent.skills.register(EmailSkill())
    result = await result_of(
        agent, tool_action="call_skill", skill_name="email", skill_params={"action": "providers"}
    )
    assert result == (await EmailSkill().execute("providers")).to_dict()


@pytest.mark.parametrize(
    "inputs, expected",
    [
        ({"tool_action": "execute", "code": None}, failure("Code not provided")),
        ({"tool_action": "execute", "code": "1"}, failure("execution engine not initialized")),
        ({"tool_action": "call_skill"}, failure("skill name not specified")),
        ({"tool_action": "call_skill", "skill_name": "x"}, failure("skill system not initialized")),
        ({"tool_action": "Auto"}, {"error": "Unknown tool operation: Auto"}),
        ({"tool_action": None}, {"error": "Unknown tool operation: None"}),
    ],
)
async def test_refusals_are_logged_as_failures(inputs, expected):
    agent = ActionAgent()
    assert await result_of(agent, **inputs) == expected
    [entry] = agent.get_execution_log()
    assert entry.pop("timestamp")
    assert entry == {"action": inputs["tool_action"], "success": False, "task_id": "t1"}


@pytest.mark.parametrize(
    "message, params",
    [
        ("!echo", {}),
        ("! echo \n", {}),
        ("!echo\u3000two  words ", {"query": "two  words "}),
        ('!echo {"self-made": [1]} ', {"self-made": [1]}),
        ("!echo {broken", {"query": "{broken"}),
        ("!echo [1]", {"query": "[1]"}),
        pytest.param(f"!echo {DEEP}", {"query": DEEP}, id="deep"),
    ],
)
async def test_the_shortcut_needs_no_model(agent, message, params):
    result = await result_of(agent, message)
    assert result["success"] and result["data"] == params


@pytest.mark.parametrize(
    "request_",
    [
        {"message": "! "},
        {"tool_action": "call_skill", "skill_name": "echo", "skill_params": None},
        {"state": {"tool_result": object()}},
    ],
)
async def test_an_exception_becomes_a_result_without_a_log_entry(agent, caplog, request_):
    result = await result_of(agent, **request_)
    [line] = caplog.messages
    reason = line.removeprefix("tool agent execution failed: ")
    assert result == failure(f"tool execution Exception: {reason}")
    assert agent.get_execution_log() == []


async def test_cancellation_passes_through(agent):
    context = AgentContext(user_message='!echo {"sleep": 600}')
    with pytest.raises(TimeoutError):
        await asyncio.wait_for(agent.process(context), 0.01)
    assert context.working_memory == {}


async def test_the_model_sees_the_recent_history_and_the_skills(agent, model):
    peer = model(*[{"action": "execute_code", "code": "print('planned')"}] * 2)
    agent.llm, agent.SYSTEM_PROMPT = peer.client(), "Plan."
    history = [Message("user", str(number)) for number in range(25)]
    assert (await result_of(agent, "！echo", history=history))["stdout"] == "planned\n"
    catalogue = (
        "availableskilllist:\n- echo: Gives back its parameters\n\n"
        "You can also execute Python/Shell/PowerShell code directly。"
    )
    agent.skills = None
    await result_of(agent, "!echo")
    prompt = Message("system", "Plan.")
    assert [[Message(**sent) for sent in messages] for messages in peer.conversations] == [
        [prompt, *history[15:], Message("user", "！echo"), Message("system", catalogue)],
        [prompt, Message("user", "!echo")],
    ]


@pytest.mark.parametrize(
    "plan, expected",
    [
        (
            {"action": "call_skill", "skill_name": "echo", "skill_params": {"a": 1}},
            {"data": {"a": 1}},
        ),
        ({"action": "call_skill"}, failure("Skill not found: ")),
        ({"action": "execute_code"}, {"success": True, "stdout": ""}),
        ({"action": "analyze_result", "analysis": "", "suggestion": "s"}, {"message": ""}),
        ({"action": "analyze_result", "suggestion": "s"}, {"success": True, "message": "s"}),
        ({"action": "analyze_result"}, {"data": {"action": "analyze_result"}, "message": ""}),
        ({"action": "fly"}, failure("Unknown action: fly")),
        ({"action": "execute_code", "error": "refused"}, failure("refused")),
        ({"code": "1"}, failure("The model's answer lacks: action")),
    ],
)
async def test_a_plan_is_carried_out(agent, model, plan, expected):
    agent.llm = model(plan).client()
    assert (await result_of(agent, "do it")).items() >= expected.items()


async def test_an_earlier_result_is_analysed_first(agent, model):
    peer = model({"analysis": "fine"})
    agent.llm = peer.client()
    earlier = {"tool_result": {"stdout": "好"}}
    assert await result_of(agent, "!echo", state=earlier) == {"analysis": "fine"}
    [[system, user]] = peer.conversations
    assert system["content"].startswith("You are an execution result analysis expert。")
    assert user["content"] == 'execution result:\n{\n  "stdout": "好"\n}\n\nuser request: !echo'


async def test_the_log_gives_its_newest_entries(agent):
    for number in range(60):
        await result_of(agent, tool_action=number)
    log = agent._execution_log
    assert agent.get_execution_log() == log[10:]
    for limit in [2, 0, -58, 10**30, -(10**30)]:
        assert agent.get_execution_log(limit) == log[-limit:]
    agent.clear_execution_log()
    assert log == []
