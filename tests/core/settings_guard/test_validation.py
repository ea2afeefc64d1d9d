import math
import random
import re

import pytest

from core import settings_guard
from core.settings_guard import SettingsGuard
from tests.odd_items import ODD_ITEMS, OddDict, outcome
from tests.product.plain_walks import PlainGuard

RANGE = "Exceeds valid port range (1-65535)"
ILLEGAL = "Contains illegal characters (only allow letters, numbers, underscores, hyphens, Chinese)"
UNWRITABLE = "Configuration data cannot be serialized to JSON: "


def errors_of(config):
    valid, errors = SettingsGuard("config.json").validate(config)
    assert valid is (not errors)
    return errors


def test_every_check_runs_and_reports_in_its_turn():
    config = {
        "db": {"port": 0},
        "server": {"port": "; rm"},
        "chat_platforms": [{"platform": "a b"}],
        "odd": {1, 2},
        "models_library": {},
        "agent": [],
        "executor": "",
        "llm": {"max_retries": -1, "provider": "gpt", "timeout": None, "unknown": 0},
    }
    assert errors_of(config) == [
        "llm.provider Value 'gpt' Invalid，Must be one of the following: "
        "anthropic, custom, ollama, openai, zhipu",
        "llm.max_retries Must be between 0 and 10",
        "executor RequiredYes dict Type",
        "agent RequiredYes dict Type",
        "models_library RequiredYes list Type",
        UNWRITABLE + "Object of type set is not JSON serializable",
        "Security risk - [server.port] Detected suspicious content: ...; rm...",
        f"chat_platforms[0].platform 'a b' {ILLEGAL}",
        "server.port Must be an integer",
        f"db.port Value 0 {RANGE}",
    ]
    assert errors_of({}) == errors_of({"llm": None, "models_library": None}) == []
    assert errors_of(["; rm"]) == errors_of(None) == ["ConfigurationdataRequiredYes dict Type"]


def bounded(path, most):
    return [
        (path, [1, most], None),
        (path, [True, 1.0, "1"], "Must be an integer"),
        (path, [0, -(10**30)], "Must be a positive integer"),
        (path, [most + 1, 2**64 + 1], f"Cannot exceed {most}"),
    ]


@pytest.mark.parametrize(
    "path, values, complaint",
    [
        *bounded("llm.max_tokens", 128000),
        *bounded("llm.timeout", 600),
        *bounded("executor.timeout", 3600),
        *bounded("agent.max_iterations", 200),
        *bounded("agent.max_parallel", 20),
        ("llm.provider", ["", "zhipu"], None),
        ("llm.provider", [0], "RequiredYesString"),
        ("llm.temperature", [True, 0, 2, 2.0], None),
        ("llm.temperature", [2.01, -0.1, math.nan, 10**400], "Must be between 0.0 and 2.0"),
        ("llm.temperature", ["0.7"], "RequiredYesNumber"),
        ("llm.max_retries", [0, 10], None),
        ("llm.max_retries", [11], "Must be between 0 and 10"),
        ("llm.max_retries", [False], "Must be an integer"),
        ("executor.execution_mode", ["local", "sandbox"], None),
        (
            "executor.execution_mode",
            ["", "Local"],
            "Value '{}' Invalid，RequiredYes: local, sandbox",
        ),
        ("executor.execution_mode", [[]], "RequiredYesString"),
        ("executor.sandbox_memory", ["512m", "2G", "５b", "512m\n"], None),
        ("executor.sandbox_memory", [512], "RequiredYesString"),
        (
            "executor.sandbox_memory",
            ["512", "1.5g", "512mb", " 1k"],
            r"Format error '{}'，RequiredMatch ^\d+[bkmg]$（such as 512m, 2g）",
        ),
        ("web.port", [1, 65535, None], None),
        ("web.ssl_port", ["8080", True, 0.0, math.nan], "Must be an integer"),
        ("api_server.port", [0, 65536, 2**64 + 80], "Value {} " + RANGE),
        ("db.port", [65535.9, "0", False, [0], [[{"port": 0}]]], None),
        ("db.port", [0.9, -0.9], "Value 0 " + RANGE),
        ("db.port", [math.nan, math.inf, -math.inf], "Must be an integer"),
    ],
)
def test_the_rule_of_each_key(path, values, complaint):
    section, key = path.split(".")
    for value in values:
        expected = [f"{path} {complaint.format(value)}"] if complaint else []
        assert errors_of({section: {key: value}}) == expected


def test_repeated_model_ids_name_the_first_occurrence():
    models = [1, {"id": "a"}, {"id": "A"}, {"id": 1}, {"id": 1}, {}, {"id": "a"}, {"id": "a"}]
    assert errors_of({"models_library": models}) == [
        "models_library[0] RequiredYes dict Type",
        "Model ID in models_library 'a' duplicate（Index 1 and 6）",
        "Model ID in models_library 'a' duplicate（Index 1 and 7）",
    ]


def test_the_size_is_counted_in_bytes_of_json():
    filler = "é" * 5_000_000 + "x" * (10 * 2**20 - 10_000_000 - len('{"a": ""}'))
    assert errors_of({"a": filler}) == []
    assert errors_of({"a": filler + "x"}) == [
        "ConfigurationFile JSON SerializationbackSize 10.00 MB，Exceeds limit 10 MB"
    ]
    (error,) = errors_of({"a": "\ud800"})
    assert error.startswith(UNWRITABLE)


def test_findings_carry_the_path_of_their_value():
    config = {
        "; rm": 1,
        "grid": [[0, None, "../"]],
        "root": {"a": "eval(", "web": {"port": 0}},
        "services": [80, {"port": -1}],
        "port": 10**5000,
    }
    assert errors_of(config)[1:] == [
        "Security risk - [grid[0][2]] Detected suspicious content: ...../...",
        "Security risk - [root.a] Detected suspicious content: ...eval(...",
        f"root.web.port Value 0 {RANGE}",
        f"services[1].port Value -1 {RANGE}",
        f"port Value 1{'0' * 5000} {RANGE}",
    ]


@pytest.mark.parametrize("odd", ODD_ITEMS)
def test_the_items_of_a_map_are_unpacked_as_python_unpacks_them(odd):
    guard, plain = SettingsGuard("config.json"), PlainGuard()

    def content(scan):
        return outcome(
            lambda: scan({"a": OddDict([("s", "$(x)"), odd("t", "; rm -rf /")])}, "root")
        )

    def ports(scan):
        config, errors = {"a": OddDict([("port", -1), odd("port", 0)])}, []
        return outcome(lambda: scan(config, "root", [], errors) or errors)

    assert content(guard._scan_suspicious) == content(plain._scan_suspicious)
    assert ports(guard._scan_ports_recursive) == ports(plain._scan_ports_recursive)


class CountedKey(str):
    """A key that counts the times it is turned into text, by str() or by formatting."""

    made = 0

    def __str__(self):
        CountedKey.made += 1
        return str.__str__(self)


def test_each_path_is_built_once_from_its_parent():
    config = level = {}
    for _ in range(300):  # each level holds a finding of each scan, and the next level
        level.update({CountedKey("t"): "; rm", CountedKey("port"): 0, CountedKey("n"): {}})
        level = level["n"]
    guard, plain = SettingsGuard("config.json"), PlainGuard()

    def ports(scan):
        errors = []
        scan(config, "root", [], errors)
        return errors

    for ours, python in [
        (
            lambda: guard._scan_suspicious(config, "root"),
            lambda: plain._scan_suspicious(config, "root"),
        ),
        (lambda: ports(guard._scan_ports_recursive), lambda: ports(plain._scan_ports_recursive)),
    ]:
        expected = python()
        CountedKey.made = 0
        assert ours() == expected
        assert CountedKey.made < 600  # each key once: for a finding's place or for a parent's


def test_names_hold_word_characters_and_hyphens_only():
    platforms = ["微信-é_1", "", 5, "a\n", "e\u0301"]
    config = {
        "chat_platforms": [None, *({"platform": name} for name in platforms)],
        "organization": {"knowledge_admins": ["ok", 5, "", "a@b"]},
    }
    assert errors_of(config) == [
        f"chat_platforms[4].platform 'a\n' {ILLEGAL}",
        f"chat_platforms[5].platform 'e\u0301' {ILLEGAL}",
        f"organization.knowledge_admins '' {ILLEGAL}",
        f"organization.knowledge_admins 'a@b' {ILLEGAL}",
    ]
    assert errors_of({"chat_platforms": 1, "organization": {"knowledge_admins": "a b"}}) == []


def test_a_port_key_has_port_as_one_of_its_words():
    ports = ["port", "SMTP_PORT", "httpPort", "port2", "max-ports", "portNumber", "caféPort"]
    ports += ["HTTPPort", "SSLPort", "APIPorts", "ÉTATPort"]
    # Where the script changes, Unicode's word boundaries decide; digits of any script end a word.
    ports += ["服务port", "监听Port", "port服务", "監聽Ports", "サーバーport", "portサーバー"]
    ports += ["ひらがなport", "ไทยport", "сервисPort", "2port", "port٢", "port２"]
    others = ["support", "maxExports", "report_interval", "import_limit", "portal", "porté", "", 5]
    others += ["passport", "SSLPortal", "HTTPSupport", "APIReport", "PORTs"]
    others += ["服务passport", "服务portal", "サーバーpassport", "ポート", "сервисport", "αport"]
    others += ["서버port", "port서버"]
    assert errors_of(dict.fromkeys(others + ports, 0)) == [f"{k} Value 0 {RANGE}" for k in ports]


def test_the_content_scan_agrees_with_the_published_patterns():
    fragments = (
        "; ; | ` ` $( $ ( ( ) . .. / \\ _ /etc/ /etc/ passwd shadow hosts eval exec EVAL __import__ "
        "os. OS. oſ. subprocess. SubProceſs. system popen Popen call run rm RM sudo ſh sh bash "
        "chmod chown curl wget nc python perl ruby php x 1 é 中 😀 ² \u0301 \ud800 \0 "
        "twenty-odd-characters-of-filler"
    ).split(" ") + [" ", " ", "\n", "\x1c", "\x85", "\u3000"]
    patterns = settings_guard.SUSPICIOUS_PATTERNS
    guard, generator, deciding = SettingsGuard("config.json"), random.Random(17), set()
    for _ in range(60_000):
        choices = generator.sample(fragments, generator.choice([4, 8, 30]))
        text = "".join(generator.choices(choices, k=generator.randrange(25)))
        expected = []
        if match := next(filter(None, (pattern.search(text) for pattern in patterns)), None):
            excerpt = text[max(0, match.start() - 20) : match.end() + 20]
            expected.append(f"[p] Detected suspicious content: ...{excerpt}...")
            deciding.add(match.re)
        assert guard._scan_suspicious(text, "p") == expected, ascii(text)
    assert deciding == set(patterns)
    ignoring_case = [n for n, pattern in enumerate(patterns, 1) if pattern.flags & re.IGNORECASE]
    assert ignoring_case == [1, 2, 3, 10, 11]


def test_cyclic_and_very_deep_input_raises():
    guard, cyclic, deep = SettingsGuard("config.json"), {}, {}
    cyclic["a"] = [cyclic]
    for _ in range(100_000):
        deep = {"a": deep}
    for config in (cyclic, deep):
        for operation, *arguments in [
            (guard.validate,),
            (guard._validate_no_injection, []),
            (guard._validate_ports, []),
            (guard._diff_recursive, config, "", [], [], []),
        ]:
            with pytest.raises(RecursionError):
                operation(config, *arguments)
