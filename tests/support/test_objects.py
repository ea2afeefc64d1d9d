"""Functions, classes, text and errors follow Python's rules."""

import abc
import asyncio
import dataclasses
import inspect
import json
import pickle
import ssl
import warnings

import pytest

import support_probe as probe
from tests.isolated import run_python


def bind(a, b=2, *rest, c=None, **keywords):
    return a, b, rest, c, keywords


@pytest.mark.parametrize(
    "args, kwargs",
    [
        ((None,), {}),
        ((1, 3, 4, 5), {"c": 6}),
        ((), {"b": 1, "a": 0, "z": 1, "rest": 2, "keywords": 3}),
    ],
)
def test_arguments_bind_as_in_python(args, kwargs):
    assert probe.bind(*args, **kwargs) == bind(*args, **kwargs)


def test_a_function_of_many_parameters_binds_each():
    assert probe.wide(*range(7)) == (*range(7), "h")
    assert probe.wide(*range(6), h="x", g=6) == (*range(7), "x")
    with pytest.raises(TypeError, match="expected str, not int"):
        probe.wide(*range(8))


@pytest.mark.parametrize(
    "args, kwargs, complaint",
    [
        ((None, 1), {}, "expected str, not NoneType"),
        (("a", "1"), {}, "cannot be interpreted as an integer"),
    ],
)
def test_arguments_of_the_wrong_type_raise_type_errors(args, kwargs, complaint):
    with pytest.raises(TypeError, match=complaint):
        probe.typed(*args, **kwargs)


def test_calls_from_cpp_pass_keywords_as_python_would():
    def target(*args, **kwargs):
        return args, kwargs

    assert probe.call_as_cpp(target) == (((2,), {"a": 1, "b": 3}), ((4,), {"c": 5}))
    assert probe.call_as_cpp(target, {"b": 3}) == ((1,), {"a": 2, "b": 3})
    for call in lambda: probe.repeat_keyword(target), lambda: probe.call_as_cpp(target, {"a": 3}):
        with pytest.raises(TypeError, match="multiple values for keyword argument 'a'"):
            call()

    class Named(str):  # which Python names by its str(), as in target(1, a=2, **{Named("a"): 3})
        def __format__(self, spec):
            raise ValueError("no format")

        def __str__(self):
            return "str"

    with pytest.raises(TypeError, match="multiple values for keyword argument 'str'"):
        probe.call_as_cpp(target, {Named("a"): 3})


def test_functions_can_be_inspected_and_pickled():
    assert inspect.signature(probe.bind) == inspect.signature(bind)
    assert str(inspect.signature(probe.typed)) == "(text, count, *, ratio=None)"
    assert not inspect.iscoroutinefunction(probe.bind)
    assert pickle.loads(pickle.dumps(probe.bind)) is probe.bind
    assert probe.typed("a", 10**30, ratio=1) == ("a", 2**63 - 1, 1.0)


def test_a_class_derives_from_a_host_class_and_can_be_subclassed():
    class Base(abc.ABC):
        seen = []

        def __init_subclass__(cls):
            Base.seen.append(cls.name)

        def __init__(self, colour):
            self.colour = colour

        @abc.abstractmethod
        def increment(self): ...

    class Doubler(probe.derive_counter(Base)):
        name = "doubler"

        def increment(self):
            return 2 * super().increment()

    counter = Doubler(colour="red")
    assert (counter.increment(), counter.increment(), counter.colour) == (2, 4, "red")
    assert Base.seen == ["counter", "doubler"]
    counter._count = "something else"
    with pytest.raises(TypeError):
        counter.increment()


def test_records_and_enumerations_are_real():
    first, second = probe.Record("a"), probe.Record(key="a")
    assert dataclasses.asdict(first) == {"key": "a", "size": 3, "tags": []}
    assert first == second and first.tags is not second.tags
    assert probe.Colour("red") is probe.Colour.RED and f"{probe.Colour.GREEN}" == "green"


@pytest.mark.parametrize("text", ["", "a\0b", "héllo", "中文文本", "a😀b\ud800c"], ids=ascii)
@pytest.mark.parametrize("cut", [0, 2, -1, 99])
def test_text_counts_code_points(text, cut):
    assert probe.text_facts(text, cut) == (len(text), text[:cut], text[cut:], text, text)


@pytest.mark.parametrize(
    "error, handlers",
    [
        (LookupError, ["Exception"]),
        (TimeoutError, ["Exception", "OSError", "TimeoutError"]),
        (ssl.SSLCertVerificationError, ["Exception", "OSError", "ValueError"]),
        (asyncio.CancelledError, ["CancelledError"]),
        (KeyboardInterrupt, []),
    ],
)
def test_handlers_catch_what_python_would(error, handlers):
    def fail():
        raise error

    assert probe.handlers_for(fail) == handlers


def test_a_text_from_a_reused_address_has_its_new_contents():
    texts = ["abc", "ab", "abcd", "abd", "", "abc", "潮汐", "abc"]
    assert probe.texts_at_one_address(texts) == texts


def test_only_constants_count_as_memory_that_cannot_change():
    # A literal, a constant array, then a writable static, the stack and the heap: only the first
    # two may be known by their address alone.
    assert probe.read_only_kinds() == [True, True, False, False, False]


def test_a_warning_watch_sees_each_warning_and_leaves_what_becomes_of_it_to_the_filters():
    registry = {}

    def warn():  # without a registry, as the parser and the compiler warn
        warnings.warn_explicit("w", UserWarning, "f.py", 1)

    def warn_once():
        warnings.warn_explicit("r", UserWarning, "f.py", 2, registry=registry)

    filters = list(warnings.filters)
    for action, shown in [("ignore", 0), ("default", 1), ("always", 1)]:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter(action)
            assert probe.warns(warn) and not probe.warns(int)
            probe.ignoring_warnings(warn)
            assert len(caught) == shown
    with warnings.catch_warnings(action="error"):
        with pytest.raises(UserWarning):
            probe.warns(warn)
        probe.ignoring_warnings(warn)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("default")
        for _ in range(2):  # shown once: what the filters remember is not reset
            warn_once()
            probe.warns(warn_once)
    assert len(caught) == 1
    assert warnings.filters == filters


def test_cyclic_data_raises():
    cycle = []
    cycle.append(cycle)
    with pytest.raises(RecursionError):
        probe.depth_of(cycle)


def test_a_conversion_that_calls_the_function_again_raises():
    class Endless:
        __index__ = probe.count_up  # a coroutine function whose parameter is an integer

    with pytest.raises(RecursionError):
        probe.count_up(Endless())


def test_the_host_exits_cleanly_while_daemon_threads_are_in_native_code():
    code = """
        import threading, time, support_probe
        for work in (lambda: time.sleep(0.0001), lambda: sum(range(100))) * 2:
            threading.Thread(target=support_probe.repeat_forever, args=[work], daemon=True).start()
        time.sleep(0.02)
    """
    for _ in range(20):
        child = run_python(code)
        assert (child.returncode, child.stderr) == (0, "")


class Shown:
    """Counts the calls of its __format__, which gives `shown`, or raises it."""

    def __init__(self, shown):
        self.shown, self.calls = shown, 0

    def __format__(self, spec):
        self.calls += 1
        if isinstance(self.shown, BaseException):
            raise self.shown
        return self.shown


class Word(str):
    def __format__(self, spec):
        return f"<{self}>"


@pytest.mark.parametrize(
    "pattern, values",
    [
        ("{} and {}", ["a", 1]),
        ("{{}} {} }}{{{{", ["x", "unused"]),
        ("é{}", ["中"]),
        ("{}:{}", ["a😀", "\ud800"]),
        ("{}{}", ["", ""]),
        ("", []),
        ("{}, {}, {}", [True, 1.5, None]),
        ("[{}|{}]", [Word("w"), 10**30]),
        ("{}", [Shown("made")]),
        ("{}" * 9, list(range(9))),  # more fields than the native way takes
        ("{0}-{0} {}", ["a", "b"]),
        ("{:>4}{!r}", [1, "b"]),
        ("{name}", []),
        ("{} {}", ["only one"]),
        ("}", []),
        ("{", []),
        ("{} {0}", [Shown("first"), "b"]),
        ("{} and {}", [Shown(5), "b"]),
        ("{} and {}", [Shown(LookupError("no")), "b"]),
    ],
    ids=repr,
)
def test_format_gives_what_str_format_gives(pattern, values):
    def outcome(format):
        try:
            return format()
        except Exception as error:
            return type(error), str(error)

    ours = outcome(lambda: probe.formatted(pattern, values))
    calls = [value.calls for value in values if isinstance(value, Shown)]
    assert ours == outcome(lambda: pattern.format(*values))
    assert [value.calls for value in values if isinstance(value, Shown)] == [2 * c for c in calls]


class Document(str):
    pass


@pytest.mark.parametrize(
    "text",
    [
        ' {"a": [1, 2.5, null, true, "\u00e9"]} ',
        "\t\n\r 1 \t",
        '"\\ud800"',
        "NaN",
        Document("[]"),
        b'{"a": 1}',
        bytearray(b"[1]"),
        "",
        " ",
        "\ufeff{}",
        "1 2",
        "[1,",
        "\u3000 1",
        "[" * 100_000,
        5,
    ],
    ids=lambda text: repr(text)[:20],
)
def test_json_is_parsed_as_json_loads_parses_it(text):
    def outcome(parse):
        try:
            return parse(text)
        except Exception as error:
            return type(error), str(error), getattr(error, "pos", None)

    assert repr(outcome(probe.parse_json)) == repr(outcome(json.loads))  # NaN is not NaN
