"""Makes one kind of call many times and prints how much the process grew meanwhile.

Run as `python -m tests.product.repeated_calls KIND COUNT WORKDIR`. After a warm-up of a tenth of
COUNT calls it takes the process's footprint, makes COUNT more calls, and prints a JSON map of the
growth: allocated blocks of Python's allocator, objects the cycle collector tracks, and bytes in use
on the C heap. A leak of one object or a few bytes a call shows as a growth of about COUNT.
"""

import asyncio
import ctypes
import gc
import json
import sys
from pathlib import Path

KINDS = {}


def kind(make):
    """Registers `make(workdir)`, which returns a function that makes one call."""
    KINDS[make.__name__] = make
    return make


CONTEXT = {
    "steps_results": {1: {"result": "潮汐 tides", "error": None, "status": "success"}},
    "variables": {"city": "Brest", "n": 3},
    "secrets": {"key": "s3cr3t"},
    "agentid": "agent/7",
}


@kind
def templates(_):
    from core.flow_runner import WorkflowEngine

    engine = WorkflowEngine()
    params = {"text": "{{steps.1.result}} at {{variables.city}} for {{agentid}}", "list": ["{{n}}"]}
    return lambda: engine._render_params(params, CONTEXT)


NAMES = {"steps": CONTEXT["steps_results"], "variables": CONTEXT["variables"]}


@kind
def conditions(_):
    from core.flow_runner import _safe_eval

    def call():
        assert _safe_eval("variables['n'] > 2 and 'tides' in steps[1]['result']", NAMES)

    return call


@kind
def refused_conditions(_):
    from core.flow_runner import _safe_eval

    def call():
        try:
            _safe_eval("__import__('os').system('true')", NAMES)
        except ValueError:
            return
        raise AssertionError("the condition was not refused")

    return call


@kind
def token_estimates(_):
    from core.prompt_budget import compress_tool_output, estimate_tokens

    output = json.dumps({"rows": [{"id": i, "name": f"row {i}"} for i in range(40)]})
    return lambda: (
        estimate_tokens("潮汐 tides at half past six " * 8),
        compress_tool_output(output, 300),
    )


@kind
def tokenizer(_):
    from knowledge.rag import KnowledgeRAG

    index = KnowledgeRAG(chunk_size=60, overlap=10)
    text = "知识库 holds the tides.\n\nHigh water at half past six; low water at noon.\n\n" * 3
    return lambda: (KnowledgeRAG._tokenize(text), index._split_text(text))


@kind
def guard_validation(workdir):
    from core.settings_guard import SettingsGuard

    guard = SettingsGuard(str(workdir / "config.json"))
    good = {"llm": {"provider": "openai", "model": "small"}, "web": {"port": 8080}}
    bad = {"llm": {"provider": "nobody"}, "web": {"port": 70000}, "hook": "; rm -rf /"}
    return lambda: (guard.validate(good), guard.validate(bad))


@kind
def vault(workdir):
    from core.vault_store import VaultStore

    store = VaultStore(data_dir=str(workdir))

    def call():
        store.set_secret("token", "s3cr3t", agent_path="agent_7")
        assert store.get_secret("token", agent_path="agent_7") == "s3cr3t"
        assert store.get_secret("absent") is None

    return call


def awaited(coroutine_function):
    loop = asyncio.new_event_loop()
    return lambda: loop.run_until_complete(coroutine_function())


@kind
def refused_skill_calls(_):
    from aiskills.plan_tool import TaskPlanSkill

    skill = TaskPlanSkill()

    async def call():
        result = await skill.execute(action="update", task_index="first")
        assert not result.success

    return awaited(call)


@kind
def cancelled_steps(_):
    from core.flow_runner import WorkflowEngine

    engine = WorkflowEngine()

    async def call():
        step = asyncio.ensure_future(engine._step_delay({"seconds": 30}, CONTEXT))
        await asyncio.sleep(0)
        step.cancel()
        try:
            await step
        except asyncio.CancelledError:
            return
        raise AssertionError("the step was not cancelled")

    return awaited(call)


class MallInfo2(ctypes.Structure):
    _fields_ = [
        (name, ctypes.c_size_t)
        for name in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                     "uordblks", "fordblks", "keepcost")
    ]  # fmt: skip


def heap_bytes() -> int:
    """The bytes that malloc has handed out and not had back; 0 where it cannot say."""
    try:
        mallinfo2 = ctypes.CDLL(None).mallinfo2
    except AttributeError:
        return 0
    mallinfo2.restype = MallInfo2
    info = mallinfo2()
    return info.uordblks + info.hblkhd


def footprint() -> dict:
    gc.collect()
    return {
        "blocks": sys.getallocatedblocks(),
        "objects": len(gc.get_objects()),
        "heap": heap_bytes(),
    }


def main(name: str, count: str, workdir: str) -> None:
    call = KINDS[name](Path(workdir))
    for _ in range(int(count) // 10):
        call()
    before = footprint()
    for _ in range(int(count)):
        call()
    after = footprint()
    print(json.dumps({key: after[key] - before[key] for key in before}))


if __name__ == "__main__":
    main(*sys.argv[1:])
