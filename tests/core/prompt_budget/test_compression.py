import json
import random
import re

import pytest

from core import prompt_budget, utils
from core.prompt_budget import _compress_json, compress_tool_output, estimate_tokens


def cut(text, limit):
    half = limit // 2 - 50
    return f"{text[:half]}\n... [omitted {len(text) - limit} chars] ...\n{text[-half:]}"


def test_what_fits_is_untouched():
    text = "中" * 2000
    assert compress_tool_output(text) is text
    assert compress_tool_output("", -5) == ""
    assert compress_tool_output(text, 10**30) is text


@pytest.mark.parametrize(
    "text",
    [
        "".join(map(chr, range(0xD000, 0xE400))),
        '{"unfinished": "' + "\0x" * 2000,
        "[" * 200_000,
        "[" * 200_000 + "]" * 200_000,
        '{"a":' * 100_000 + "1" + "}" * 100_000,
        '{"result": ' + "7" * 5000 + "}",
        "[" + "0," * 9 + "[" * 200_000 + "]" * 200_001,
        "[" + "0," * 9 + "7" * 5000 + "]",
    ],
    ids=lambda text: ascii(text[:21]),
)
def test_what_cannot_be_parsed_keeps_head_and_tail(text):
    assert compress_tool_output(text) == cut(text, 2000)
    assert compress_tool_output(text, 301) == cut(text, 301)


def test_a_tiny_limit_leaves_the_marker():
    assert compress_tool_output("a" * 500, 100) == "\n... [omitted 400 chars] ...\n"
    assert compress_tool_output("a", -(10**30)).startswith("\n... [omitted ")


def test_exactly_what_the_parser_accepts_counts_as_json(monkeypatch):
    monkeypatch.setattr(prompt_budget, "_compress_json", lambda data, limit: "json")
    pieces = [*'[[]]{} \t\n\r,-07\f\ufeff中😀"', '"a"', "true", "false", "null", "NaN", "Infinity"]
    generator = random.Random(1)
    for _ in range(20_000):
        text = "".join(generator.choices(pieces, k=generator.randint(1, 4)))
        try:
            json.loads(text)
        except ValueError:
            assert compress_tool_output(text, 0) != "json"
        else:
            assert compress_tool_output(text, 0) == "json"


def test_a_long_array_is_read_as_the_parser_reads_it():
    items = ["-0.5E+10", "120", "1e-2", "null", "-Infinity", r'"\u00eF\/\"],"', '"中"', '"😀"']
    items += ["[ ]", "{}", "[true,\t[false]]", '{ "a" :NaN,\r\n"b":{"c": 0} }']
    slips = ["", "", *'[]{}",:\\ue.-+0 \n\f\0g١']
    generator = random.Random(3)
    for _ in range(30_000):
        text = f" [{' , '.join(generator.choices(items, k=generator.randint(5, 9)))}]\n"
        at = generator.randint(0, len(text))
        text = text[:at] + generator.choice(slips) + text[at + generator.randint(0, 1) :]
        try:
            expected = _compress_json(json.loads(text), 10)
        except ValueError:
            expected = f"\n... [omitted {len(text) - 10} chars] ...\n"
        assert compress_tool_output(text, 10) == expected, text


NESTED = {"k": "é" * 400}


@pytest.mark.parametrize(
    "data, limit, expected",
    [
        (
            {"extra": "e" * 400, "message": "m" * 1200, "n": [5], "success": True},
            1000,
            {"success": True, "message": "m" * 500 + "...", "extra": "e" * 300 + "...", "n": [5]},
        ),
        ({"more": 1, "error": "e" * 3000}, 600, {"error": "e" * 500 + "..."}),
        ({"result": ["r" * 900], "url": "u" * 500}, 10, {"result": ["r" * 900], "url": "u" * 500}),
        (
            {"title": "T", "data": NESTED, "status": "ok"},
            400,
            {"status": "ok", "title": "T", "data": '{"k": "' + "é" * 293 + "..."},
        ),
        (
            {"a": [1] * 100, "b": [2] * 999},
            900,
            {"a": [1] * 100, "b": str([2] * 999)[:300] + "..."},
        ),
        ({"a": "x" * 300}, 202, {}),
        ({"a": "x" * 90, "b": "y" * 300, "c": 1}, 203, {"a": "x" * 90, "b": "y" * 300}),
        ({"a": "x" * 91, "b": "y" * 300}, 203, {"a": "x" * 91}),
        (["x" * 300] * 5, 100, ["x" * 300] * 5),
    ],
)
def test_json_keeps_what_matters(data, limit, expected):
    rendered = json.dumps(expected, ensure_ascii=False)
    assert compress_tool_output(f" {json.dumps(data)}\n", limit) == rendered


@pytest.mark.parametrize(
    "arguments, expected",
    [
        (([1, 2, 3, 4, 5, 6, 7], 100), "[1, 2, 3, 4, 5, ... (total 7 items)]"),
        (([[n] for n in range(6)], 100), "[[0], [1], [2], [3], [4, ... (total 6 items)]"),
        ((["long"] * 6, 10), '<["long", ">, ... (total 6 items)]'),
        (("a\nb" * 9, 6), '<"a\\nba>'),
        ((None, 6), "<null>"),
        (({"url": 1}, 6, 3), '{"url": 1}'),
        (({"url": 1}, 6, 4), '<{"url">'),
    ],
)
def test_long_arrays_and_plain_values_are_cut_by_the_host(monkeypatch, arguments, expected):
    monkeypatch.setattr(utils, "truncate_str", lambda text, limit: f"<{text[:limit]}>")
    assert _compress_json(*arguments) == expected


def test_a_failure_of_the_host_is_not_hidden(monkeypatch):
    monkeypatch.setattr(utils, "truncate_str", lambda text, limit: 1 / 0)
    with pytest.raises(ZeroDivisionError):
        compress_tool_output("1" * 3000)


def test_the_token_estimate_agrees_with_counting_by_pattern():
    generator = random.Random(2)
    for alphabet in ["ab é", "a。\u4dff\u4e00中\u9fff\ua000\ud800", "a中\U00014e00😀"]:
        for length in range(400):
            text = "".join(generator.choices(alphabet, k=length))
            chinese = len(re.findall("[\u4e00-\u9fff]", text))
            assert estimate_tokens(text) == int(chinese * 1.3 + (length - chinese) * 0.35)
