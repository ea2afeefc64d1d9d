"""Stores a workflow that watches a warehouse, runs it, and prints its step log.

The warehouse's API and the mail server are real servers on loopback.
"""

import asyncio
import os
import tempfile
import textwrap
from pathlib import Path

from aiskills.registry import SkillRegistry
from core.flow_runner import WorkflowEngine
from core.secret_store import SecretStore
from tests.peers.http import HttpPeer, Reply
from tests.peers.smtp import SmtpPeer

AGENT = "buyer"
STEPS = [
    {
        "name": "Ask the warehouse",
        "type": "api_call",
        "params": {
            "url": "{{variables.api}}/stock",
            "headers": {"Authorization": "Bearer {{secrets.API_TOKEN}}"},
        },
    },
    {
        "name": "Count the open orders",
        "type": "shell",
        # Placeholders are not quoted, so a command gets only values that we control.
        "params": {"command": "wc -l < '{{variables.orders}}'"},
    },
    {
        "name": "Have the nuts run out?",
        "type": "condition",
        "params": {"expression": """'"nuts": 0' in steps[1]['result']"""},
    },
    {
        "name": "Write down what to do",
        "type": "skill",
        "params": {
            "name": "task-plan",
            "action": "create",
            "plan": "- [ ] Chase {{steps.2.result}} open orders\n- [ ] Reorder nuts",
        },
    },
    {
        "name": "Tell the team",
        "type": "send_email",
        "params": {
            "to": "team@example.test",
            "subject": "No nuts left, {{steps.2.result}} orders open",
            "body": "{{workflow_name}} found:\n{{steps.1.result}}",
        },
    },
]


def print_indented(text: str) -> None:
    print(textwrap.indent(text, "      "), end="\n\n")


def print_run(run: dict) -> None:
    for step in run["steps_log"]:
        mark = {"success": "✓", "failed": "✗", "skipped": "-"}[step["status"]]
        print(
            f"{mark} {step['step_id']}. {step['name']} [{step['type']}, {step['duration_ms']} ms]"
        )
        print_indented(step["error"] or step["result"])
    print(f"Run {run['run_id']} {run['status']} in {run['duration_ms']} ms.\n")


async def main(warehouse: HttpPeer, mail_server: SmtpPeer) -> None:
    for name, value in (mail_server.settings | {"api_token": "open-sesame"}).items():
        SecretStore().set_secret(AGENT, name.upper(), str(value))

    orders = Path.home() / "orders"
    orders.write_text("500 washers\n200 screws\n")

    engine = WorkflowEngine()
    workflow = engine.create_workflow(
        AGENT,
        {
            "name": "Stock watch",
            "variables": {"api": warehouse.url, "orders": str(orders)},
            "steps": [{"id": number} | step for number, step in enumerate(STEPS, 1)],
            "schedule_config": {"mode": "weekdays", "time": "07:30"},
        },
    )
    print(f"Workflow {workflow['name']!r}, scheduled for {workflow['schedule']}\n")

    run = await engine.run_workflow(
        AGENT, workflow["id"], skill_registry=SkillRegistry().discover()
    )
    print_run(run)
    if run["status"] != "completed":
        raise SystemExit(1)

    mail = mail_server.deliveries[0].message
    print(f"The mail server received {mail['Subject']!r} for {mail['To']}:")
    print_indented(mail.get_body().get_content())


if __name__ == "__main__":
    stock = Reply({"bolts": 120, "nuts": 0, "washers": 0})
    with tempfile.TemporaryDirectory() as os.environ["HOME"]:
        asyncio.run(main(HttpPeer({"/stock": stock}).start(), SmtpPeer().start()))
