"""Context budgeting against the same work in plain Python."""

import json
import logging
import random
import re
import time
from functools import partial

from bench.harness import Row, seconds
from core import prompt_budget
from core.utils import truncate_str

CHINESE = re.compile("[\u4e00-\u9fff]")
PRIORITY = "success error message result output summary key_points status content url title".split()
MARKERS = ["[Execution result]", "tool_result", "```output", "[tool call result]"]
logger = logging.getLogger("orvalle.context")


def estimate_tokens(text):
    chinese = len(CHINESE.findall(text))
    return int(chinese * 1.3 + (len(text) - chinese) * 0.35)


def dump(value):
    return json.dumps(value, ensure_ascii=False)


def compress_object(data, limit):
    kept = {}
    for key in PRIORITY:
        if key in data:
            value = data[key]
            kept[key] = value[:500] + "..." if isinstance(value, str) and value[500:] else value
    room = limit - len(dump(kept))
    if room > 200:
        for key, value in data.items():
            if key in kept:
                continue
            text = value if isinstance(value, str) else dump(value)
            if len(text) > 300:
                value = text = text[:300] + "..."
            kept[key] = value
            room -= len(key) + len(text) + 10
            if room < 100:
                break
    return dump(kept)


def compress_tool_output(content, limit=2000):
    if len(content) <= limit:
        return content
    try:
        data = json.loads(content)
    except ValueError:
        half = limit // 2 - 50
        return (
            f"{content[:half]}\n... [omitted {len(content) - limit} chars] ...\n{content[-half:]}"
        )
    if isinstance(data, dict):
        return compress_object(data, limit)
    if not isinstance(data, list):
        return truncate_str(dump(data), limit)
    if len(data) <= 5:
        return dump(data)
    return f"{truncate_str(dump(data[:5]), limit).rstrip(']')}, ... (total {len(data)} items)]"


def field(item, name):
    return getattr(item, name) if hasattr(item, name) else item.get(name, "")


class PlainBudget:
    """The budgeted build, for a history of maps and texts that fit their shares."""

    def __init__(self):
        self.config = prompt_budget.ContextConfig()
        self.summaries, self.last_access = {}, {}

    def select(self, history, budget):
        config = self.config
        recent = history[-config.recent_message_count :]
        for index, item in enumerate(recent):
            role, content = field(item, "role"), field(item, "content")
            if role in ("tool", "user") and len(content) > config.tool_output_max_chars:
                if any(marker in content for marker in MARKERS):
                    short = compress_tool_output(content, config.tool_output_max_chars)
                    if len(short) < len(content):
                        recent[index] = {**item, "content": short}
            elif role == "assistant" and len(content) > config.max_message_chars:
                short = content[: config.max_message_chars] + "\n... [Output compressed]"
                recent[index] = {**item, "content": short}
        total = sum(len(field(item, "content")) for item in recent)
        while total > budget and len(recent) > 3:
            total -= len(field(recent.pop(0), "content"))
        return recent

    def build_context(self, prompt, memory, history, message, session):
        total, shares = self.config.model_context_window * 0.6, self.config.budget
        self.last_access[session] = time.time()
        prompt = prompt[: int(total * shares.system_prompt)]
        memory = memory[: int(total * shares.memory_context)]
        summary = self.summaries.get(session, "")[: int(total * shares.history_summary)]
        texts = [prompt, memory and f"[Memory context]\n{memory}", summary]
        messages = [{"role": "system", "content": text} for text in texts if text]
        left = total - len(prompt) - len(memory) - len(summary) - len(message) - 500
        recent = self.select(history, int(max(left, int(total * shares.recent_messages) // 2)))
        messages += [item.to_dict() if hasattr(item, "to_dict") else item for item in recent]
        messages.append({"role": "user", "content": message})
        chars = sum(len(field(item, "content")) for item in recent)
        self.stats = {
            "total_budget": total,
            "system_chars": len(prompt),
            "tools_chars": 0,
            "memory_chars": len(memory),
            "summary_chars": len(summary),
            "recent_chars": chars,
            "recent_count": len(recent),
            "compressed_count": 0,
        }
        logger.debug(
            f"Context build complete: system={len(prompt)}, memory={len(memory)}, "
            f"summary={len(summary)}, recent={len(recent)}msgs/{chars}chars, budget={total}"
        )
        return messages


def compare(what, ours, plain, *arguments, target=1):
    assert ours(*arguments) == plain(*arguments)
    # Taking turns, so that a busy spell of the machine falls on both.
    turns = [[seconds(partial(side, *arguments), 1) for side in (ours, plain)] for _ in range(10)]
    our_time, their_time = map(min, zip(*turns, strict=True))
    return Row(what, our_time, "plain Python", their_time, target)


def run():
    mixed = "".join(random.Random(1).choices("上下文预算 context", k=1_000_000))
    what = "estimate_tokens, a million mixed characters"
    yield compare(what, prompt_budget.estimate_tokens, estimate_tokens, mixed, target=10)

    rows = [
        {"id": number, "title": f"第 {number} 行", "score": number / 7} for number in range(200)
    ]
    outputs = {
        "text": "[Execution result]\n" + "a line of a log\n" * 1000,
        "JSON object": dump({"success": True, "source": "tool_result", "rows": rows, "count": 200}),
        "JSON array": dump(rows),
    }
    for kind, output in outputs.items():
        what = f"compress_tool_output, {kind}"
        yield compare(what, prompt_budget.compress_tool_output, compress_tool_output, output)

    chat = [{"role": role, "content": "word " * 80} for role in ("user", "assistant")]
    tools = [{"role": "tool", "content": outputs[kind]} for kind in ("text", "JSON object")]
    builders = prompt_budget.PromptBudget().build_context, PlainBudget().build_context
    for kind, history in {"a chat": chat * 50, "with tool output": (chat * 4 + tools) * 10}.items():
        inputs = "a rule\n" * 500, "a fact\n" * 100, history, "What next?", "session"
        yield compare(f"build_context, {kind}", *builders, *inputs)
