import dataclasses
from types import SimpleNamespace

import pytest

from core.llm import Message
from core.prompt_budget import ContextBudget, ContextConfig, PromptBudget, compress_tool_output

NOTE = "\n... [System prompt simplified, full version ~ {} chars]"


@pytest.fixture
def builder():
    return PromptBudget()


def message(role, content):
    return {"role": role, "content": content}


def test_budgets_follow_the_window_and_the_shares():
    assert dataclasses.astuple(ContextConfig()) == (
        *(200_000, (0.1, 0.1, 0.15, 0.12, 0.4, 0.05, 0.08)),
        *(20, 20_000, 6000, 2000, 3000, 10_000, True),
    )
    assert ContextConfig().budget is not ContextConfig().budget
    config = ContextConfig(8192, ContextBudget(recent_messages=0.5))
    categories = ["system_prompt", "recent_messages", "total_history", "other", "__doc__"]
    assert [config.get_budget_chars(name) for name in categories] == [819, 4096, 5079, 0, 0]


def test_each_text_is_cut_to_its_share_and_counted(builder, caplog):
    caplog.set_level("DEBUG", "orvalle.context")
    buffer = builder.get_summary_buffer()
    assert buffer.config is builder.config
    buffer.get_summary("s").summary = "s" * 15_000
    prompt = "\n".join(["p" * 99] * 130)
    history = [message("user", "hello"), Message("assistant", "hi")]

    built = builder.build_context(prompt, "忆" * 18_001, history, "go", "s")
    assert built == [
        message("system", prompt[:9599] + NOTE.format(12_999)),
        message("system", f"[Memory context]\n{'忆' * 18_000}\n... [Memory context cropped]"),
        message("system", buffer.get_summary_text("s")[:14_400] + "\n... [Summary cropped]"),
        message("user", "hello"),
        message("assistant", "hi"),
        message("user", "go"),
    ]
    assert built[3] is history[0]
    builder.get_build_stats().clear()
    assert list(builder.get_build_stats().items()) == [
        ("total_budget", 120_000.0),
        ("system_chars", 9658),
        ("tools_chars", 0),
        ("memory_chars", 18_029),
        ("summary_chars", 14_422),
        ("recent_chars", 7),
        ("recent_count", 2),
        ("compressed_count", 0),
    ]
    assert caplog.messages == [
        "Context build complete: system=9658, memory=18029, summary=14422, recent=2msgs/7chars, "
        "budget=120000.0"
    ]


def test_without_a_session_no_summary_is_sent(builder):
    builder.summary_buffer.update_summary("", "text", 1)
    builder.summary_buffer._last_access[""] = 0
    assert builder.build_context(None, None) == [message("user", "")]
    assert builder.summary_buffer._last_access[""] > 0


@pytest.mark.parametrize("length, budget", [(200, 119_294), (100_000, 24_000)])
def test_the_history_gets_what_is_left(builder, length, budget):
    asked = []
    builder._select_recent_messages = lambda history, **limits: asked.append(limits) or []
    builder.build_context("four", "tw", user_message="u" * length)
    assert asked == [{"max_count": 20, "max_chars": budget}]


def test_switched_off_nothing_is_cut(builder):
    builder.config.enabled = False
    builder.summary_buffer.update_summary("s", "text", 1)
    long = "x" * 50_000
    history = [Message("assistant", f"{number}{long}") for number in range(25)]
    assert builder.build_context(long, long, history, "go", "s") == [
        message("system", long),
        message("system", f"[Memory context]\n{long}"),
        *(item.to_dict() for item in history[5:]),
        message("user", "go"),
    ]
    assert builder.get_build_stats() == {}


@pytest.mark.parametrize(
    "prompt, budget, kept",
    [
        ("x" * 12_001, 12_000, "x" * 9600),
        ("abc\ndef\nghi", 10.9, "abc\ndef"),
        ("abc\ndefg\nhi", 10, "abc"),
        ("abcdefgh\nij", 10, "abcdefgh"),
        ("\nabcdefghij", 10, ""),
        ("abc", -1, ""),
    ],
)
def test_a_long_prompt_is_cut_at_a_line_where_one_fits(builder, prompt, budget, kept):
    assert builder._trim_system_prompt(prompt, budget) == kept + NOTE.format(len(prompt))
    assert builder._trim_system_prompt(prompt, len(prompt)) == prompt


@pytest.mark.parametrize(
    "limits, first",
    [((), 2), ((0, 10**30), 0), ((99, 1200), 0), ((5.9, 400.5), 8), ((5, 0), 9), ((2, 0), 10)],
)
def test_the_oldest_messages_go_first_and_three_stay(builder, limits, first):
    history = [message("user", f"{number:100}") for number in range(12)]
    assert builder._select_recent_messages(history, *limits) == history[first:]
    assert len(history) == 12


def test_only_marked_tool_output_and_long_replies_are_shortened(builder):
    markers = ["[Execution result]", "tool_result", "```output", "[tool call result]"]
    outputs = [marker + "x" * 2500 for marker in markers]
    marked = [message(role, text) for role in ("tool", "user") for text in outputs]
    untouched = [
        message("tool", "x" * 2500),
        message("system", outputs[0] * 5),
        message("assistant", "tool_result".ljust(10_000)),
        message("tool", f'["tool_result{"x" * 2500}"]'),
        message("user", [{"type": "image"}]),
        {},
    ]
    selected = builder._select_recent_messages(marked + untouched, 0, 10**6)
    assert [item["content"] for item in selected[:8]] == [*map(compress_tool_output, outputs)] * 2
    assert list(map(id, selected[8:])) == list(map(id, untouched))


@dataclasses.dataclass(frozen=True)
class Frozen:
    role: str
    content: str


class Unique(SimpleNamespace):
    def __copy__(self):
        raise RuntimeError("there is only one")


@pytest.mark.parametrize("kind", [dict, Frozen, SimpleNamespace, Unique])
def test_a_shortened_item_is_a_copy_where_one_can_be_made(builder, kind):
    long, short = "x" * 10_001, "x" * 10_000 + "\n... [Output compressed]"
    item = kind(role="assistant", content=long)
    assert builder._select_recent_messages([item]) == [kind(role="assistant", content=short)]
    assert item == kind(role="assistant", content=short if kind is Unique else long)


@pytest.mark.parametrize("item, error", [(3, AttributeError), (message("user", None), TypeError)])
def test_a_malformed_item_raises_and_leaves_the_stats(builder, item, error):
    builder.build_context("four")
    with pytest.raises(error):
        builder.build_context(conversation_history=[item])
    assert builder.get_build_stats()["system_chars"] == 4
