"""Validation of a large configuration, and of a text on which regular expressions are quadratic."""

import json
import random

from bench.harness import Row, seconds
from core.settings_guard import SUSPICIOUS_PATTERNS, SettingsGuard

SENTENCES = [
    "You are a careful assistant; answer briefly (two sentences at most). ",
    "Cite sources such as https://example.org/docs/guide_v2.html when you can. ",
    "Keep the user's formatting, and put code in `backticks`. ",
    "你是一个乐于助人的助手，请用简洁的中文回答问题。",
    "如果信息不足，请先向用户确认，不要编造事实。",
]


def large_config() -> dict:
    generator = random.Random(1)
    models = [
        {
            "id": f"model-{number}",
            "provider": "custom",
            "base_url": f"https://llm{number}.example.org/v1",
            "max_tokens": 4096,
            "enabled": True,
            "prompt": "".join(generator.choices(SENTENCES, k=6)),
        }
        for number in range(2000)
    ]
    return {"llm": {"provider": "openai"}, "web": {"port": 8080}, "models_library": models}


def nested_findings(depth: int) -> dict:
    """Maps nested `depth` deep, each with a suspicious text and a port out of range."""
    config = level = {}
    for _ in range(depth):
        level.update({"command": "; rm -rf /", "port": 0, "next": {}})
        level = level["next"]
    return config


def plain_validate(config: dict) -> list[str]:
    """The checks that grow with the configuration, in plain Python and in a single walk."""
    errors = []

    def walk(value, path):
        if isinstance(value, str):
            if any(pattern.search(value) for pattern in SUSPICIOUS_PATTERNS):
                errors.append(path)
        elif isinstance(value, dict):
            for key, member in value.items():
                if type(member) in (int, float) and "port" in key.lower():
                    if not 1 <= member <= 65535:
                        errors.append(f"{path}.{key}")
                walk(member, f"{path}.{key}")
        elif isinstance(value, list):
            for index, element in enumerate(value):
                walk(element, f"{path}[{index}]")

    ids = [model["id"] for model in config.get("models_library", [])]
    if len(set(ids)) < len(ids):
        errors.append("duplicate")
    if len(json.dumps(config, ensure_ascii=False).encode()) > 10 * 2**20:
        errors.append("size")
    walk(config, "root")
    return errors


def run():
    guard = SettingsGuard("config.json")

    def ours(config):
        assert guard.validate(config) == (True, [])
        return seconds(lambda: guard.validate(config))

    def plain(config):
        return seconds(lambda: plain_validate(config), rounds=3)

    config = large_config()
    size = len(json.dumps(config, ensure_ascii=False).encode())
    what = f"validate a configuration of {size / 1e6:.1f} MB"
    yield Row(what, ours(config), "plain Python", plain(config), 3)

    nested = nested_findings(700)
    assert len(guard.validate(nested)[1]) == len(plain_validate(nested)) == 1400
    what = "validate 700 nested maps, each with two findings"
    yield Row(what, seconds(lambda: guard.validate(nested)), "plain Python", plain(nested), 0.5)

    short, long = {"a": "$(" * 20_000}, {"a": "$(" * 200_000}
    yield Row('validate "$(" * 20,000', ours(short), "plain Python", plain(short))
    yield Row(
        'validate "$(" * 200,000', ours(long), "ten times the row above", 10 * ours(short), 0.5
    )
