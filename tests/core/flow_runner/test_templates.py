import ast
import collections
import contextlib
import random
import re
import sys
import warnings

import pytest

from core import flow_runner
from core.flow_runner import WorkflowEngine, _safe_eval
from tests.isolated import run_python
from tests.odd_items import ODD_ITEMS, OddDict, OddMapping, outcome
from tests.product.plain_walks import PlainEngine

CONTEXT = {
    "agentid": "7",
    "variables": {
        "n": 3,
        "a.b": [1.0, "x"],
        "none": None,
        "tricky": r"{{now}}\1",
        "名": "值\ud800",
    },
    "secrets": {"KEY": "k"},
    "steps_results": {1: {"result": "ok", "error": None, "status": "success"}, -2: {"result": 0}},
    "browser_page": None,
}


@pytest.mark.parametrize(
    "template, rendered",
    [
        ("{{ steps.1.result }}/{{steps. +0_1 .status}}/{{steps.-2.result}}", "ok/success/0"),
        ("{{steps.1}}{{steps.1.error}}{{steps.1.result.x}}{{steps.3.result}}{{steps..result}}", ""),
        ("{{steps.000000000001.result}}{{steps." + "9" * 30 + ".result}}", "ok"),
        ("{{variables.a.b}} {{variables.none}}{{variables.名}}", "[1.0, 'x'] 值\ud800"),
        ("{{variables.tricky}}", r"{{now}}\1"),
        ("{{agentid}} {{secrets.KEY}} {{browser_page}} {{now}}{{Agentid}}{{}}", "7 k None noon"),
        ("{{agent\nid}} {{agentid}}}", "{{agent\nid}} 7}"),
        pytest.param("{{" * 500_000, "{{" * 500_000, id="a megabyte of openings"),
    ],
)
def test_placeholders(engine, monkeypatch, template, rendered):
    monkeypatch.setattr(flow_runner, "timestamp", lambda: "noon")
    assert engine._render_template(template, CONTEXT) == rendered


def test_the_scanner_agrees_with_re(engine):
    pieces = ["{", "}", "{{", "}}", "\n", "\r", " ", "\u3000", "a", "é", "😀", "\0"]
    context, generator = {"a": "<A>", "{a": "<B>", "é": "<E>", "": "<>"}, random.Random(3)
    for _ in range(20_000):
        text = "".join(generator.choices(pieces, k=generator.randrange(12)))
        expected = re.sub(r"\{\{(.*?)\}\}", lambda m: context.get(m[1].strip(), ""), text)
        assert engine._render_template(text, context) == expected


def test_names_that_come_again_across_a_map_find_their_own_values(engine):
    # More names than a rendering keeps, some the beginning of another, in texts of every width.
    names = ["a", "ab", "b", "é", "名", "😀", "a" * 20] + [f"v{number}" for number in range(20)]
    context = {"variables": {name: f"<{name}>" for name in names[:-1]}, "agentid": "7"}
    generator = random.Random(5)
    params = {
        f"text{number}": "".join(
            generator.choice(
                [f"{{{{variables.{name}}}}}" for name in names] + ["名", "{{agentid}}"]
            )
            for _ in range(6)
        )
        for number in range(40)
    }

    def value(match):
        family, _, name = match[1].partition(".")
        return context["variables"].get(name, "") if name else context[family]

    expected = {key: re.sub(r"\{\{(.*?)\}\}", value, text) for key, text in params.items()}
    assert engine._render_params(params, context) == expected


def test_only_a_missing_secret_and_a_bad_number_are_logged(engine, caplog):
    engine._render_template("{{secrets.X}}{{variables.x}}{{steps.x.result}}", CONTEXT)
    assert [(record.levelname, record.message) for record in caplog.records] == [
        ("WARNING", "Template references secret {{secrets.X}} but not found (agent=7)"),
        (
            "DEBUG",
            "Template rendering failed 'steps.x.result': invalid literal for int() with base 10: 'x'",
        ),
    ]


def test_maps_are_rendered_at_any_depth_but_lists_at_one(engine):
    n = "{{variables.n}}"
    params = {n: 3, "map": {"deep": {"n": n}}, "list": [n, {"n": n}, [n], None]}
    rendered = engine._render_params(params, CONTEXT)
    assert rendered == {n: 3, "map": {"deep": {"n": "3"}}, "list": ["3", {"n": n}, [n], None]}
    assert params["list"][0] == n and rendered["list"][1] is params["list"][1]

    params["map"] = params
    with pytest.raises(RecursionError):
        engine._render_params(params, CONTEXT)
    with pytest.raises(AttributeError):
        engine._render_params({"n": n}, {"variables": []})


class PlainRendering(PlainEngine):
    """The walk over a parameter map as the contract writes it in Python, around our rendering of
    each text."""

    def __init__(self, engine):
        self.engine = engine

    def _render_template(self, template, context):
        return self.engine._render_template(template, context)


@pytest.mark.parametrize("odd", ODD_ITEMS)
def test_the_items_of_a_map_are_unpacked_as_python_unpacks_them(engine, odd):
    def rendered(render):
        def items():
            return [("a", "{{agentid}}"), odd("k", "{{agentid}}")]

        return [
            outcome(lambda: render(engine, OddMapping(items()), CONTEXT)),
            outcome(lambda: render(engine, {"p": OddDict(items())}, CONTEXT)),
        ]

    ours = rendered(lambda engine, params, context: engine._render_params(params, context))
    assert ours == rendered(
        lambda engine, params, context: PlainRendering(engine)._render_params(params, context)
    )


class Shouting(WorkflowEngine):
    def _render_template(self, template, context):
        return super()._render_template(template, context).upper()


class Marking(WorkflowEngine):
    def _render_params(self, params, context):
        return super()._render_params(params, context) | {"seen": True}


def Replaced():
    engine = WorkflowEngine()
    engine._render_template = lambda template, context: "!"
    return engine


@pytest.mark.parametrize(
    "make, rendered",
    [
        (Shouting, {"t": "3X", "map": {"deep": {"t": "A"}}, "list": ["B", {"t": "c"}, 1]}),
        (
            Marking,
            {
                "t": "3x",
                "map": {"deep": {"t": "a", "seen": True}, "seen": True},
                "list": ["b", {"t": "c"}, 1],
                "seen": True,
            },
        ),
        (Replaced, {"t": "!", "map": {"deep": {"t": "!"}}, "list": ["!", {"t": "c"}, 1]}),
    ],
)
def test_a_subclass_or_an_instance_may_render_in_its_own_way(home, make, rendered):
    params = {"t": "{{variables.n}}x", "map": {"deep": {"t": "a"}}, "list": ["b", {"t": "c"}, 1]}
    assert make()._render_params(params, CONTEXT) == rendered


def test_a_value_may_empty_the_parameters_while_they_are_rendered(engine):
    class Saboteur:
        def __str__(self):
            params["list"].clear()
            params.clear()
            return "x"

    params = {"list": ["{{s}}", "b"], "later": "c"}
    assert engine._render_params(params, {"s": Saboteur()}) == {"list": ["x", "b"], "later": "c"}


MET = "Condition met (={}), continue execution"
FAILED = "failed: Condition evaluation failed: "
FORBIDDEN = FAILED + "Condition expression contains disallowed operation: "


@pytest.mark.parametrize(
    "expression, actions, start",
    [
        (" steps[1]['status'] == 'success' and 0 < variables['n'] % 2 <= 1", {}, MET.format(True)),
        ("'{{steps.1.result}}' not in 'okay'", {}, "__STOP__"),
        ("len is None", {"on_false": "next"}, MET.format(False)),
        ("-1", {"on_true": "stop"}, "__STOP__"),
        ("0", {"on_false": "STOP"}, MET.format(False)),
        ("", {}, "failed: Condition expression cannot be empty"),
        ("  ", {}, FAILED + "Condition expression syntax error: invalid syntax"),
        ("not steps.keys or len(steps)", {}, FORBIDDEN + "Call(func=Name(id='len'"),
        ("1 / 0 or ''.__class__", {}, FORBIDDEN + "Attribute("),
        ("1 in (1, 2)", {}, FORBIDDEN + "Tuple("),
        ("9 ** 9", {}, FORBIDDEN + "Pow()"),
        ("'a' < 1", {}, FAILED + "'<' not supported"),
        ("steps['1']", {}, "failed: '1'"),
        ("secrets or open", {}, "failed: name 'secrets' is not defined"),
        pytest.param("-" * 100_000 + "1", {}, "failed: ", id="too deep"),
    ],
)
async def test_conditions(step, expression, actions, start):
    assert (await step("condition", CONTEXT, expression=expression, **actions)).startswith(start)


def test_evaluation_gives_a_bool_and_sees_only_the_allowed_builtins():
    with warnings.catch_warnings(action="error"):
        assert _safe_eval("x * 2", {"x": "a"}) is True
    with pytest.raises(NameError):
        _safe_eval("open", {})
    with pytest.raises(ValueError) as raised:
        _safe_eval("1 +", {})
    assert isinstance(raised.value.__cause__, SyntaxError)


@pytest.mark.parametrize(
    "expression",
    [
        "'x' * 60_000_000",
        "1 < 2 and 60 * page",
        "rows * 60",
        "'%60000000d' % 1",
        "b'%-.60000000f' % 1",
        "'%((a))060000000s' % keyed",
        "'%((a))s' * 60 % keyed",
        "'%*d' % wide",
        "'%(a)s' * 60 % lazy",
        pytest.param(" + ".join(["page"] * 60), id="a long sum"),
        *["'%.60000000f' % 0.5", "'%.60000000d' % 1", "'%.60000000e' % 1", "'%.60000000x' % 1"],
        *["'%#.60000000g' % 0.5", "'%.3s' % pages"],
        *[
            "array * 60_000_000",
            "60_000_000 * array",
            "b'%s' * 60 % views",
            "b'%(a)s' * 60 % bytes_keyed",
        ],
        *["array_pattern * 60 % bytes_keyed", "array * 25_000_000 + view"],
        pytest.param("b''" + " + view" * 60, id="a long sum of views"),
    ],
)
def test_a_condition_cannot_exhaust_memory(expression):
    page = "x" * 1_000_000
    names = {"page": page, "rows": [page], "keyed": {"(a)": page}, "wide": (60_000_000, 1)}
    names["lazy"] = collections.defaultdict(lambda: page)
    names["pages"] = [page] * 60
    view = memoryview(page.encode())
    names.update(array=bytearray(b"x"), view=view, views=(view,) * 60, bytes_keyed={b"a": view})
    names["array_pattern"] = bytearray(b"%(a)s")
    with pytest.raises(ValueError, match="too large a value"):
        _safe_eval(expression, names)


@pytest.mark.parametrize(
    "expression",
    [
        "'%.60000000s' % 'abc' == 'abc'",
        "'%.60000000g' % 0.5 == '0.5'",
        "'%.60000000G' % 1e-300 == '%.800G' % 1e-300",
        "'%.60000000r' % 'abc' == \"'abc'\"",
        "'%.60000000c' % 'a' == 'a'",
        "b'%.60000000s' % view == b'abc'",
        "'%-5.60000000s|' % 'abc' == 'abc  |'",
        "'%.*s' % cut == 'abc'",
    ],
)
def test_a_precision_that_shortens_is_not_a_width(expression):
    names = {"view": memoryview(b"abc"), "cut": (60_000_000, "abc")}
    assert eval(expression, dict(names)) is True
    assert _safe_eval(expression, names) is True


class Rows(list):
    pass


class Table(dict):
    pass


class Pair(tuple):
    pass


class Bag(set):
    pass


class Frozen(frozenset):
    pass


class Hashable(list):
    __hash__ = object.__hash__


Point = collections.namedtuple("Point", "x yy")


def in_cycles():
    """Containers met again inside themselves, which print as "[...]" or in their own way."""
    looped, subclassed = [1], Rows([1])
    looped.append(looped)
    subclassed.append(subclassed)
    lazy = collections.defaultdict(list, {"k": 1})
    lazy["me"] = lazy
    ordered = collections.OrderedDict(a=1)
    ordered["me"] = ordered
    queue = collections.deque([1])
    queue.append(queue)
    inner = Hashable()
    bag = Bag({inner})
    inner.append(bag)
    a, b = [], []
    a.append(b)
    b.append(a)
    return [looped, subclassed, lazy, ordered, queue, bag, [a, b, a], {1: lazy, 2: [lazy, ordered]}]


def kinds(part):
    """The built-in containers' subclasses, namedtuples, Counters and deques, holding `part`."""
    counter = collections.Counter("abca")
    counter["part"] = part
    return [
        *[collections.defaultdict(int, {1: part}), collections.defaultdict(None, {part: "é"})],
        *[collections.OrderedDict(a=part), counter, collections.deque([1, part])],
        *[collections.deque([part], maxlen=3), Point(part, "x"), Point(Point(1, part), [])],
        *[Rows([part]), Table({1: part}), Pair((part,)), Bag({part, 1}), Frozen({part})],
    ]


def empty_kinds():
    return [collections.defaultdict(lambda: 0), collections.OrderedDict(), collections.Counter()]


@pytest.mark.parametrize(
    "item",
    [
        *["it's", 'a "b"', "'c\"", "\\ \t\n\r\0\x1f\x7f", "é\xa0\xad€\u2028😀\U000e0000\ud800"],
        *[b"it's \0\xff\\", b'"', 1.5, -0.0, 1e16, 1e-5, 1e-4, 123456789012345.6, 5e-324],
        *[float("inf"), float("nan"), 2**64, -(2**62), 10**20, True, None, 1j, ...],
        *[(), (1,), (1, 2), set(), {1, 2}, frozenset(), frozenset({2}), {"k": [1, (2,)]}],
        *[bytearray(b"it's \0"), bytearray(), collections.deque(maxlen=0), Pair(), Bag()],
        *in_cycles(),
        *empty_kinds(),
        *kinds("é"),
    ],
)
def test_a_container_counts_as_many_characters_as_it_prints(item):
    rows = [item, "." * 999]
    times = 50_000_000 // len(str(rows))
    assert _safe_eval(f"rows * {times}", {"rows": rows})
    with pytest.raises(ValueError, match="too large a value"):
        _safe_eval(f"rows * {times + 1}", {"rows": rows})


@contextlib.contextmanager
def unlimited_digits():
    limit = sys.get_int_max_str_digits()
    sys.set_int_max_str_digits(0)
    try:
        yield
    finally:
        sys.set_int_max_str_digits(limit)


# Printed, these would fail: str() may not write so many digits. Counted, they are exact.
@pytest.mark.parametrize("item", kinds(10**5000), ids=lambda item: type(item).__name__)
def test_subclasses_namedtuples_counters_and_deques_are_counted_from_their_items(item):
    rows = [item, "." * 999]
    with unlimited_digits():
        times = 50_000_000 // len(str(rows))
    assert _safe_eval(f"rows * {times}", {"rows": rows})
    with pytest.raises(ValueError, match="too large a value"):
        _safe_eval(f"rows * {times + 1}", {"rows": rows})


# Each of these holds a list that prints as 2^40 zeros, after a number that str() refuses to write:
# printed to be measured, it fails, or runs for ever.
@pytest.mark.parametrize(
    "make",
    [
        lambda parts: collections.defaultdict(int, enumerate(parts)),
        lambda parts: collections.OrderedDict(enumerate(parts)),
        lambda parts: collections.Counter(dict(enumerate(parts))),
        lambda parts: collections.deque(parts),
        lambda parts: collections.deque(parts, maxlen=9),
        lambda parts: Point(*parts),
        lambda parts: Point(Point(*parts), 1),
        lambda parts: Rows(parts),
        lambda parts: Table(enumerate(parts)),
        lambda parts: Pair(parts),
    ],
    ids="defaultdict OrderedDict Counter deque bounded-deque namedtuple nested list dict tuple".split(),
)
def test_a_container_too_large_to_print_is_refused_without_printing_it(make):
    zeros = [0] * 2**20
    rows = [make([10**5000, [zeros] * 2**20])]
    with pytest.raises(ValueError, match="too large a value"):
        _safe_eval("rows * 2", {"rows": rows})


class Spoken(list):
    """A list that prints in its own way, and counts how often it did."""

    printed = 0

    def __repr__(self):
        Spoken.printed += 1
        return "Spoken"


def test_a_container_that_prints_itself_is_printed_only_if_its_items_are_small(monkeypatch):
    monkeypatch.setattr(Spoken, "printed", 0)
    small = Spoken([1, 2])
    assert _safe_eval("'%s%r' % pair == 'SpokenSpoken'", {"pair": (small, small)})
    large = Spoken([[0] * 2**20] * 2**20)
    Spoken.printed = 0
    # Its own printing is short, but nothing says so without running it, and it could print all
    # of its items: so it counts as they would print.
    with pytest.raises(ValueError, match="too large a value"):
        _safe_eval("rows * 2", {"rows": [large]})
    assert Spoken.printed == 0


def test_each_distinct_object_is_measured_once(monkeypatch):
    monkeypatch.setattr(Spoken, "printed", 0)
    rows = [[[Spoken()] * 100] * 100] * 100  # a million times one container
    assert _safe_eval("rows * 2", {"rows": rows})
    assert Spoken.printed == 1


def test_numbers_and_containers_are_measured_without_printing_them():
    huge = 7**5900  # more digits than str() may write
    names = {"n": huge, "rows": [huge, {"k": (huge,)}], "pair": (2, huge)}
    for expression in "'%x' % n + '%o' % -n", "rows + rows", "rows * 2", "'%*X' % pair":
        assert _safe_eval(expression, names), expression


def test_the_meter_imports_nothing_while_the_expression_runs():
    # No __import__ is among the expression's builtins: what the meter needs is found before.
    code = """
        import sys
        from core.flow_runner import _safe_eval
        assert "array" not in sys.modules
        print(_safe_eval("rows * 2 + rows", {"rows": [1]}))
    """
    child = run_python(code)
    assert child.stdout == "True\n", child.stderr


def test_arithmetic_is_still_pythons():
    def outcome(evaluate, expression):
        try:
            names = {
                "row": [1],
                "named": {"a": 2},
                "array": bytearray(b"%d"),
                "view": memoryview(b"a"),
            }
            return bool(evaluate(expression, names))
        except Exception as error:
            return repr(error)

    operands = (
        "0 -2 3 1.5 True None 'ab' '%3s' '%(a)d%%' '%(' '%' b'%d' row named array view".split()
    )
    generator = random.Random(7)
    for _ in range(3000):
        a, b, c, d = generator.choices(operands, k=4)
        x, y, z = generator.choices([*"+-*/%", "==", "or"], k=3)
        expression = f"{a} {x} ({b} {y} {c}) {z} {d}"
        assert outcome(_safe_eval, expression) == outcome(eval, expression), expression
    assert _safe_eval("'order 123456789, 100%% of 987654321: %5s' % (99999999999 * 9)", {})


def python_safe_eval(expression, context):
    """Parsing, compiling and evaluating a condition as the contract writes it in Python, for
    expressions of allowed nodes."""
    try:
        tree = ast.parse(expression.strip(), mode="eval")
    except SyntaxError as error:
        raise ValueError(f"Condition expression syntax error: {error}") from error
    code = compile(tree, "<condition>", "eval")
    return bool(eval(code, {"__builtins__": flow_runner._ALLOWED_BUILTINS}, context))


@pytest.mark.parametrize(
    "expression",
    [
        "w is 1",  # the compiler warns
        r"'\d' == w",  # the parser warns
        "(1 + 1) is w",  # the compiler warns of what it folded into a literal
        "(1 + 2)[w]",
        "w * 2 is not 'ww'",
    ],
)
def test_a_condition_that_warns_warns_at_every_evaluation(expression):
    def evaluations(evaluate):
        seen = []
        for action in ["ignore", "default", "default", "error", "default", "error"]:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter(action)
                result = outcome(lambda: evaluate(expression, {"w": "w"}))
            seen.append((result, [(w.category, str(w.message), w.filename) for w in caught]))
        return seen

    filters = list(warnings.filters)
    ours = evaluations(_safe_eval)
    assert ours == evaluations(python_safe_eval)
    assert [len(caught) for _, caught in ours] == [0, 1, 1, 0, 1, 0]
    assert warnings.filters == filters


def test_only_what_compiles_without_a_warning_is_kept(monkeypatch):
    parsed = collections.Counter()

    def counting(source, *arguments, **keywords):
        parsed[source] += 1
        return real_parse(source, *arguments, **keywords)

    real_parse = ast.parse
    monkeypatch.setattr(ast, "parse", counting)
    texts = ["v is 1 or v == 3", "v == 3 and 'kept'", "v * 3 == 9 and 'kept'"]
    with warnings.catch_warnings(action="ignore"):
        for _ in range(3):
            assert all(_safe_eval(text, {"v": 3}) for text in texts)
    assert parsed == dict(zip(texts, [3, 1, 1], strict=True))


def test_a_condition_compiled_once_is_metered_and_looked_up_afresh_at_each_evaluation(monkeypatch):
    for _ in range(3):  # an allowance shared between evaluations would refuse the second
        assert _safe_eval("'x' * 30_000_000 != ''", {})
        with pytest.raises(ValueError, match="too large a value"):
            _safe_eval("'x' * 60_000_000 != ''", {})
    for _ in range(2):  # what fails is not kept, and fails again with its own error
        with pytest.raises(ValueError, match="syntax error"):
            _safe_eval("1 +", {})
        with pytest.raises(ValueError, match="disallowed operation"):
            _safe_eval("f(1)", {})

    for limit, expected in [(2, True), (3, False)]:
        monkeypatch.setattr(flow_runner, "_ALLOWED_BUILTINS", {"limit": limit})
        assert _safe_eval("limit == 2", {}) is expected
    monkeypatch.undo()

    class Alike(str):
        def __eq__(self, other):
            return True

        def __hash__(self):
            return hash("1 == 1")

    assert _safe_eval("1 == 1", {}) and not _safe_eval(Alike("1 == 2"), {})
    assert all(_safe_eval(f"{n} == {n}", {}) for n in range(600))  # beyond what is kept
