"""A bad call of a native function is refused as Python refuses it for a function of its signature."""

import inspect
import types

import pytest

import support_probe as probe
from core.flow_runner import WorkflowEngine
from core.reload_signal import ReloadSignaler


class _Default:
    """Stands for a default in a signature's text, as the name it has in the twins' namespace."""

    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return f"defaults[{self.name!r}]"


def python_twins(function):
    """A `def` and an `async def` with `function`'s signature, qualified name and module."""
    if inspect.ismethod(function):
        return [
            types.MethodType(twin, function.__self__) for twin in python_twins(function.__func__)
        ]
    signature = inspect.signature(function)
    defaults = {}
    parameters = []
    for name, parameter in signature.parameters.items():
        if parameter.default is not parameter.empty:
            defaults[name] = parameter.default
            parameter = parameter.replace(default=_Default(name))
        parameters.append(parameter)
    text = signature.replace(parameters=parameters)
    namespace = {"defaults": defaults}
    exec(f"def plain{text}: pass\nasync def coroutine{text}: pass", namespace)
    twins = [namespace["plain"], namespace["coroutine"]]
    for twin in twins:
        twin.__qualname__ = function.__qualname__
        twin.__module__ = function.__module__
    return twins


class Formatted(str):
    """A keyword that its format and its str() name differently: Python names it by its str()."""

    def __format__(self, spec):
        return "format"

    def __str__(self):
        return "str"


class Unformattable(str):
    def __format__(self, spec):
        raise ValueError("no format")


class Unprintable(str):
    def __str__(self):
        raise ValueError("no str")


def refusal(function, args, kwargs):
    with pytest.raises(Exception) as raised:
        function(*args, **kwargs)
    return type(raised.value), str(raised.value)


def refused_as_python_refuses(function, args, kwargs):
    """Our message, after checking that a `def` and an `async def` of the signature say the same."""
    ours = refusal(function, args, kwargs)
    for twin in python_twins(function):
        assert ours == refusal(twin, args, kwargs)
    return ours


@pytest.mark.parametrize(
    "function, args, kwargs",
    [
        # (text, count, *, ratio=None)
        (probe.typed, ("a",), {}),
        (probe.typed, (), {}),
        (probe.typed, ("a", 1, 0.5), {}),
        (probe.typed, ("a", 1, 0.5), {"ratio": 1}),
        (probe.typed, ("a", 1), {"text": "b"}),
        (probe.typed, ("a", 1), {"other": 1}),
        (probe.typed, (), {"count": 1, "other": 2}),
        (probe.typed, ("a", 1, 2), {"other": 1}),
        (probe.typed, ("a", 1, 2), {"text": 1}),
        (probe.typed, ("a", 1), {1: 2}),
        (probe.typed, ("a", 1), {Unprintable("other"): 1, 1: 2}),
        (probe.typed, ("a", 1), {Formatted("other"): 1}),
        (probe.typed, ("a", 1), {Formatted("text"): 1}),
        (probe.typed, ("a", 1), {Unformattable("other"): 1}),
        (probe.typed, ("a", 1), {Unformattable("count"): 1}),
        (probe.typed, ("a", 1), {Unprintable("other"): 1}),
        (probe.typed, ("a", 1), {Unprintable("text"): 1}),
        # (a, b=2, *rest, c=None, **keywords)
        (probe.bind, (), {}),
        (probe.bind, (), {"b": 1, "c": 2, "z": 3}),
        (probe.bind, (1,), {"a": 2}),
        (probe.bind, (1, 2, 3), {"b": 1}),
        (probe.bind, (1,), {Unformattable("z"): 1, Formatted("a"): 2}),
        # (a, b=2, *, k, m=1), a coroutine function
        (probe.keyword_only, (1,), {}),
        (probe.keyword_only, (1,), {"m": 2}),
        (probe.keyword_only, (), {}),
        (probe.keyword_only, (), {"b": 1, "m": 1}),
        (probe.keyword_only, (1, 2, 3), {}),
        (probe.keyword_only, (1, 2, 3), {"k": 1, "m": 2}),
        (probe.keyword_only, (1, 2, 3, 4, 5, 6), {"k": 1}),
        (probe.keyword_only, (1,), {"k": 1, "z": 1}),
        (probe.keyword_only, (1,), {"k": 1, "a": 1}),
        (probe.keyword_only, (1,), {"k": 1, Unformattable("z"): 1}),
        (probe.keyword_only, (1,), {"k": 1, Unprintable("a"): 1}),
        # (a, b, c, d, e, f, g, h='h')
        (probe.wide, tuple(range(9)), {}),
        (probe.wide, (), {}),
        (probe.wide, (1, 2), {"c": 3, "e": 5}),
        # (value), a coroutine function
        (probe.echo, (1, 2), {}),
        (probe.echo, (), {}),
        (probe.echo, (), {"value": 1, "values": 2}),
        # ()
        (probe.idle, (1,), {}),
        (probe.idle, (1, 2), {}),
        (probe.idle, (), {"a": 1}),
    ],
    ids=lambda value: repr(value) if not callable(value) else value.__name__,
)
def test_a_bad_call_is_refused_in_pythons_words(function, args, kwargs):
    refused_as_python_refuses(function, args, kwargs)


@pytest.fixture
def signaler():
    return ReloadSignaler()


@pytest.fixture
def engine(home):
    return WorkflowEngine()


@pytest.mark.parametrize(
    "owner, method, args, kwargs, refused",
    [
        (
            "signaler",
            "check_and_wait",
            (),
            {},
            "ReloadSignaler.check_and_wait() missing 1 required positional argument: 'task_id'",
        ),
        (
            ReloadSignaler,
            "check_and_wait",
            (),
            {"task": 1},
            "ReloadSignaler.check_and_wait() got an unexpected keyword argument 'task'",
        ),
        (
            "signaler",
            "check_and_wait",
            (),
            {Formatted("task"): 1},
            "ReloadSignaler.check_and_wait() got an unexpected keyword argument 'str'",
        ),
        (
            "signaler",
            "register",
            ("a", "b", "c"),
            {},
            "ReloadSignaler.register() takes from 2 to 3 positional arguments but 4 were given",
        ),
        (
            WorkflowEngine,
            "get_workflow",
            (),
            {},
            "WorkflowEngine.get_workflow() missing 3 required positional arguments: "
            "'self', 'agent_path', and 'workflow_id'",
        ),
        (
            "engine",
            "get_workflow",
            ("a", "b"),
            {"agent_path": "a"},
            "WorkflowEngine.get_workflow() got multiple values for argument 'agent_path'",
        ),
        (
            "engine",
            "run_workflow",
            tuple(range(7)),
            {},
            "WorkflowEngine.run_workflow() takes from 3 to 7 positional arguments but 8 were given",
        ),
        (
            "engine",
            "run_workflow",
            ("a", "b"),
            {Unformattable("agent_path"): 1},
            "WorkflowEngine.run_workflow() got multiple values for argument 'agent_path'",
        ),
        (
            "engine",
            "_execute_step",
            ({},),
            {Formatted("step"): 1},
            "WorkflowEngine._execute_step() got multiple values for argument 'str'",
        ),
        ("engine", "_execute_step", ({},), {Unprintable("step"): 1}, ValueError("no str")),
        (
            "engine",
            "get_stats",
            (1, 2),
            {},
            "WorkflowEngine.get_stats() takes from 1 to 2 positional arguments but 3 were given",
        ),
    ],
    ids=lambda value: value.__name__ if isinstance(value, type) else None,
)
def test_a_modules_methods_are_refused_in_pythons_words(
    request, owner, method, args, kwargs, refused
):
    if isinstance(owner, str):
        owner = request.getfixturevalue(owner)
    if isinstance(refused, str):
        refused = TypeError(refused)
    expected = (type(refused), str(refused))
    assert refused_as_python_refuses(getattr(owner, method), args, kwargs) == expected


def test_a_declaration_out_of_pythons_order_is_refused():
    for which in range(3):
        with pytest.raises(TypeError, match="out of Python's order of parameters"):
            probe.misdeclare(which)
