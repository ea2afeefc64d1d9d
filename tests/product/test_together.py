"""The modules at work together, installed into a copy of the stand-in host."""

import asyncio
import io
import json
import random
import shutil
import subprocess
import sys

import openpyxl
import pytest

from tests.chatbot.observing import until
from tests.isolated import python_environment, run_python
from tests.peers.http import Reply
from tests.peers.onebot import OneBotPeer, message_event
from tests.product.installing import MODULES, ROOT, install

PAGE = "<html><title>潮汐 Tides</title><body><p>High water at half past six</p></body></html>"

WORKFLOW_HOST = """
    import asyncio, json, sys
    from aiskills.registry import SkillRegistry
    from core.flow_runner import WorkflowEngine

    workflow = WorkflowEngine().create_workflow("7", json.loads(sys.argv[1]))
    skills = SkillRegistry().discover()
    run = asyncio.run(WorkflowEngine().run_workflow("7", workflow["id"], skill_registry=skills))
    print(json.dumps(WorkflowEngine().get_run("7", run["run_id"])))
"""

CHAT_HOST = """
    import asyncio, sys
    from agents.action_agent import ActionAgent
    from agents.base import AgentContext
    from aiskills.registry import SkillRegistry
    from chatbot.qq_link import QQBot
    from core.llm import LLMClient

    api_url, ws_url, model_url = sys.argv[1:]
    finished = asyncio.Event()
    agent = ActionAgent(
        llm=LLMClient(api_key="key", base_url=model_url, model="small"),
        skills=SkillRegistry().discover(),
    )

    async def answer(message):
        if message.text == "bye":
            return finished.set()
        context = await agent.process(AgentContext(user_message=message.text))
        return context.working_memory["tool_result"]["data"]["content"]

    async def serve():
        bot = QQBot(token=api_url, config={"ws_url": ws_url}, handler=answer)
        channel = asyncio.create_task(bot.run())
        await finished.wait()
        await bot.stop()
        await channel

    asyncio.run(serve())
"""

IMPORT_ALL = """
import importlib, os, sys
for name in sys.argv[1:]:
    assert importlib.import_module(name).__file__.endswith(".so")
assert len(os.listdir("/proc/self/task")) == 1, "a thread was started"
"""


@pytest.fixture(scope="module")
def host(tmp_path_factory):
    """Made of ordinary packages, as a real host is, where the stand-in has namespace packages."""
    tree = install(shutil.copytree(ROOT / "devhost", tmp_path_factory.mktemp("host") / "tree"))
    for package in tree.glob("*/"):
        (package / "__init__.py").touch()
    return tree


def test_a_workflow_mails_a_page_as_a_workbook(host, http, smtp, authority, tmp_path):
    site = http({"/tides": Reply(PAGE)})
    mail_server = smtp(start_tls=authority.server_context())
    workbook = str(tmp_path / "tides.xlsx")
    calls = [
        {"name": "email", "action": "config_save", "provider": "custom", **mail_server.settings},
        {"name": "web-read", "url": f"{site.url}/tides"},
        {"name": "xlsx-create", "headers": ["{{steps.2.result}}"], "output_path": workbook},
        {"name": "email", "action": "send", "to": "crew@example.test", "subject": "Tides"}
        | {"body": "{{steps.3.result}}", "attachments": json.dumps([workbook])},
    ]
    steps = [{"id": n, "type": "skill", "params": call} for n, call in enumerate(calls, 1)]

    definition = json.dumps({"name": "Tides", "steps": steps})
    child = run_python(WORKFLOW_HOST, definition, PYTHONPATH=str(host))

    assert (child.returncode, child.stderr) == (0, "")
    run = json.loads(child.stdout)
    assert run["status"] == "completed", run
    assert [file["name"] for file in run["steps_log"][2]["files"]] == ["tides.xlsx"]
    (attachment,) = mail_server.deliveries[-1].message.iter_attachments()
    sheet = openpyxl.load_workbook(io.BytesIO(attachment.get_content())).active
    assert "潮汐 Tides" in sheet["A1"].value
    assert "High water at half past six" in sheet["A1"].value


async def test_a_chat_message_reaches_the_tool_agent_and_is_answered(host, http, model):
    url = http({"/tides": Reply(PAGE)}).url + "/tides"
    planner = model(
        {"action": "call_skill", "skill_name": "web-read", "skill_params": {"url": url}}
    )
    async with OneBotPeer() as qq:
        arguments = (CHAT_HOST, qq.url, qq.ws_url, planner.url)
        running = asyncio.create_task(
            asyncio.to_thread(run_python, *arguments, PYTHONPATH=str(host))
        )
        await until(lambda: qq.sockets or running.done())
        await qq.push(message_event("When is high water?"))
        await until(lambda: qq.sent or running.done())
        await qq.push(message_event("bye"))
        child = await running

    assert (child.returncode, child.stderr) == (0, "")
    assert {"role": "user", "content": "When is high water?"} in planner.conversations[0]
    ((action, sent),) = qq.sent
    assert (action, sent["user_id"]) == ("send_private_msg", 42)
    assert "High water at half past six" in sent["message"]


@pytest.mark.parametrize("seed", range(4))
def test_all_import_in_any_order_without_any_package_and_exit_silently(host, seed):
    assert len(MODULES) == 24
    order = random.Random(seed).sample(MODULES, len(MODULES))
    child = subprocess.run(
        [sys.executable, "-S", "-W", "error", "-c", IMPORT_ALL, *order],  # -S: no site-packages
        env=python_environment(PYTHONPATH=str(host)),
        capture_output=True,
        text=True,
    )
    assert (child.returncode, child.stdout, child.stderr) == (0, "", "")
