"""Native coroutines must be indistinguishable from `async def` ones to asyncio."""

import asyncio
import contextlib
import gc
import inspect
import sys
import threading
import time
import types
import warnings
import weakref

import pytest

import support_probe as probe
from tests.isolated import run_python


class Pause:
    """Suspends once without an event loop, and notes what ended the wait."""

    ended_by = None

    def __await__(self):
        try:
            return (yield "paused")
        except BaseException as error:
            self.ended_by = type(error)
            raise


async def fail(error):
    await asyncio.sleep(0)
    raise error


@pytest.mark.parametrize("value", [(1, 2), (), None, ValueError("a result"), StopIteration(3)])
async def test_any_result_comes_back_as_it_is(value):
    assert await probe.echo(value) is value
    assert await probe.nested(asyncio.sleep(0, value), 2, []) is value
    for step in (lambda coroutine: coroutine.send(None), lambda coroutine: next(coroutine)):
        with pytest.raises(StopIteration) as stop:
            step(probe.echo(value).__await__())
        assert stop.value.value is value


async def test_a_coroutine_awaited_by_another_counts_as_awaited():
    inner = probe.nested(asyncio.sleep(0, "a"), 1, trail := [])
    assert await probe.guarded(inner) == "fine" and trail == [0, 1]
    with pytest.raises(RuntimeError, match="cannot reuse already awaited coroutine"):
        await inner
    with pytest.raises(RuntimeError, match="cannot reuse already awaited coroutine"):
        await probe.nested(inner, 0, [])


async def test_asyncio_accepts_it_and_it_starts_only_when_driven():
    trail = []
    coroutine = probe.nested(asyncio.sleep(0.01, "a"), 0, trail)
    assert asyncio.iscoroutine(coroutine) and inspect.iscoroutinefunction(probe.nested)
    assert trail == []
    task = asyncio.create_task(coroutine)
    assert "nested" in repr(task)
    assert await asyncio.gather(task, probe.nested(probe.echo("b"), 1, [])) == ["a", "b"]
    with pytest.raises(RuntimeError, match="cannot reuse"):
        await coroutine


async def test_exceptions_keep_identity_and_gain_causes():
    error = KeyError("k")
    with pytest.raises(KeyError) as raised:
        await probe.nested(fail(error), 3, [])
    assert raised.value is error
    with pytest.raises(RuntimeError, match="wrapped: 'k'") as raised:
        await probe.guarded(fail(error))
    assert raised.value.__cause__ is error
    with pytest.raises(TypeError, match="can't be used in 'await'"):
        await probe.nested(5, 0, [])


async def test_cancellation_unwinds_every_frame_and_passes_an_exception_handler():
    trail, future = [], asyncio.get_running_loop().create_future()
    task = asyncio.create_task(probe.guarded(probe.nested(future, 2, trail)))
    await asyncio.sleep(0)
    task.cancel()
    with pytest.raises(asyncio.CancelledError):
        await task
    assert trail == [0, 1, 2] and future.cancelled() and task.cancelled()


async def test_wait_for_times_out():
    trail = []
    with pytest.raises(TimeoutError):
        await asyncio.wait_for(probe.nested(asyncio.sleep(60), 1, trail), 0.01)
    assert trail == [0, 1]


async def test_an_awaitable_may_absorb_what_is_thrown_and_return():
    async def absorb():
        with contextlib.suppress(KeyError):
            await Pause()
        return (1, 2)

    coroutine = probe.nested(absorb(), 1, [])
    coroutine.send(None)
    with pytest.raises(StopIteration) as stop:
        coroutine.throw(KeyError)
    assert stop.value.value == (1, 2)


def test_close_before_the_start_runs_nothing():
    trail = []
    coroutine = probe.nested(Pause(), 1, trail)
    coroutine.close()
    coroutine.close()
    assert trail == []
    with pytest.raises(RuntimeError, match="cannot reuse"):
        coroutine.send(None)


@pytest.mark.parametrize("explicitly", [True, False])
def test_closing_or_dropping_during_a_wait_unwinds(explicitly):
    trail, pause = [], Pause()
    coroutine = probe.nested(pause, 2, trail)
    assert coroutine.send(None) == "paused"
    if explicitly:
        coroutine.close()
    else:
        del coroutine
    assert trail == [0, 1, 2] and pause.ended_by is GeneratorExit


def test_misuse_raises_as_in_python():
    with pytest.warns(RuntimeWarning, match="'echo' was never awaited"):
        probe.echo(1)

    coroutine = probe.stubborn(Pause(), Pause())
    with pytest.raises(TypeError, match="just-started"):
        coroutine.send(1)
    coroutine.send(None)
    with pytest.raises(RuntimeError, match="being awaited already"):
        probe.nested(coroutine, 0, []).send(None)
    with pytest.raises(RuntimeError, match="ignored GeneratorExit"):
        coroutine.close()

    async def re_enter():
        selfish.send(None)

    selfish = probe.nested(re_enter(), 0, [])
    with pytest.raises(ValueError, match="already executing"):
        selfish.send(None)


async def test_a_million_ready_awaits_do_not_grow_the_stack():
    assert await probe.count_up(1_000_000) == 1_000_000


async def test_recursion_through_native_and_python_coroutines_raises():
    async def down(depth):
        return 0 if depth == 0 else await probe.nested(down(depth - 1), 0, []) + 1

    assert await down(100) == 100
    with pytest.raises(RecursionError):
        await down(100_000)


@pytest.mark.parametrize(
    "error, swallow", [(None, False), (KeyError(), False), (KeyError(), True)], ids=repr
)
async def test_with_blocks(error, swallow):
    seen = []

    class Manager:
        def __enter__(self):
            return "entered"

        def __exit__(self, kind, value, traceback):
            seen.append(value)
            return swallow

        async def __aenter__(self):
            return await asyncio.sleep(0, "entered")

        async def __aexit__(self, *exception):
            return await asyncio.sleep(0, self.__exit__(*exception))

    def body(entered):
        if error:
            raise error
        return entered

    async def async_body(entered):
        return body(await asyncio.sleep(0, entered))

    if error and not swallow:
        with pytest.raises(KeyError):
            await probe.inside(Manager(), async_body)
        with pytest.raises(KeyError):
            probe.inside_sync(Manager(), body)
    else:
        expected = None if error else "entered"
        assert await probe.inside(Manager(), async_body) == expected
        assert probe.inside_sync(Manager(), body) == expected
    assert seen == [error, error]


async def test_async_with_is_left_on_cancellation():
    lock = asyncio.Lock()
    task = asyncio.create_task(probe.inside(lock, lambda _: asyncio.sleep(60)))
    await asyncio.sleep(0)
    assert lock.locked()
    task.cancel()
    await asyncio.wait([task])
    assert task.cancelled() and not lock.locked()


async def test_async_for_and_the_thread_pool():
    async def items():
        yield None
        yield await asyncio.sleep(0, 2)

    assert await probe.collect(items()) == [None, 2]
    assert await probe.off_loop(threading.get_ident) != threading.get_ident()


async def test_no_reference_is_left_behind():
    token, error = object(), KeyError()
    before = sys.getrefcount(token), sys.getrefcount(error)
    for _ in range(50):
        await probe.nested(asyncio.sleep(0, token), 2, [token])
        with contextlib.suppress(RuntimeError):
            await probe.guarded(fail(error))
        probe.nested(Pause(), 2, [token]).send(None)
        probe.echo(token).close()
    error.__traceback__ = None
    gc.collect()
    assert (sys.getrefcount(token), sys.getrefcount(error)) == before


def test_a_cycle_through_the_awaited_object_is_collected():
    pause = Pause()
    pause.owner = probe.nested(pause, 1, [])
    pause.owner.send(None)
    alive, owner = weakref.ref(pause), weakref.ref(pause.owner)
    del pause
    gc.collect()
    assert alive() is None and owner() is None


def test_a_long_chain_of_coroutines_is_freed_without_recursion():
    child = run_python("""
        import warnings, support_probe
        warnings.simplefilter("ignore")
        chain = None
        for _ in range(300_000):
            chain = support_probe.echo(chain)
        del chain
    """)
    assert (child.returncode, child.stderr) == (0, "")


def test_a_coroutine_may_be_left_waiting_until_the_modules_are_gone():
    child = run_python("""
        import asyncio, os, support_probe
        waiting = support_probe.nested(asyncio.sleep(0), 2, [])
        waiting.send(None)
        os.register_at_fork(before=waiting.close)  # among the last things that are let go
        del waiting
    """)
    assert (child.returncode, child.stderr) == (0, "")


def test_each_dropped_coroutine_is_finalised_even_where_an_earlier_one_lay():
    # A freed coroutine's memory is used again; the mark of a finalised one must not carry over.
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        for number in range(3):
            probe.echo(number)
            asyncio.run(probe.echo(number))
    assert [str(w.message) for w in caught] == ["coroutine 'echo' was never awaited"] * 3


def test_a_cycle_through_a_parameter_of_a_coroutine_never_started_is_collected():
    context = {}
    context["me"] = probe.echo(context)
    alive = weakref.ref(context["me"])
    with pytest.warns(RuntimeWarning, match="coroutine 'echo' was never awaited"):
        del context
        gc.collect()
    assert alive() is None


class Boom(Exception):
    pass


def origin():
    try:
        raise Boom("origin")
    except Boom as error:
        return error.__traceback__


async def waiting():
    return await Pause()


async def settled():
    pass


def frames_of(traceback):
    while traceback:
        yield traceback.tb_frame.f_code.co_name
        traceback = traceback.tb_next


def outcome_of(step):
    """What a call on a coroutine returned, or raised with its message and whether its traceback
    starts at origin(), and the warnings it gave."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            raised = ("returned", step())
        except BaseException as error:
            raised = (
                type(error),
                str(error),
                error.args,
                "origin" in frames_of(error.__traceback__),
            )
    return raised, [(w.category, str(w.message)) for w in caught]


DEPRECATED = (
    DeprecationWarning,
    "the (type, exc, tb) signature of throw() is deprecated, use the single-arg signature instead.",
)


class Raises(Exception):
    def __init__(self, *arguments):
        raise ValueError("from the class")


class NotAnException(Exception):
    def __new__(cls, *arguments):
        return 5


class Other(Exception):
    """Makes an instance of another class, which the interpreter then passes to it once more."""

    calls = 0

    def __new__(cls, *arguments):
        cls.calls += 1
        return KeyError(f"call {cls.calls}")


class Claims(type):
    def __subclasscheck__(cls, subclass):
        return True


class Claimed(Exception, metaclass=Claims):
    """Counts every class as its subclass."""


class Pretends(metaclass=Claims):
    """No exception, though its metaclass counts every class as its subclass."""


class Accepts(type):
    def __instancecheck__(cls, instance):
        return True


class Accepting(Exception, metaclass=Accepts):
    """Counts everything as its instance."""


def raised_boom():
    """A Boom with a traceback from origin(), which throw(Boom, it) replaces."""
    error = Boom("raised")
    error.__traceback__ = origin()
    return error


# What is thrown, made anew for each coroutine, and the message that a coroutine that awaits
# nothing, or a generator that it awaits, raises for it.
THROWN = [
    (lambda: (Boom,), ""),
    (lambda: (Boom("one"),), "one"),
    (lambda: (Boom, "why"), "why"),
    (lambda: (Boom, ("a", "b")), "('a', 'b')"),
    (lambda: (Boom, Boom("given"), None), "given"),
    (lambda: (Boom, None, origin()), ""),
    (lambda: (Boom("one"), None, origin()), "one"),
    (lambda: (Boom, raised_boom()), "raised"),
    (lambda: (Boom(), Boom()), "instance exception may not have a separate value"),
    (lambda: (Boom, Boom(), "x"), "throw() third argument must be a traceback object"),
    (lambda: (5,), "exceptions must be classes or instances deriving from BaseException, not int"),
    (
        lambda: (Pretends,),
        "exceptions must be classes or instances deriving from BaseException, not Claims",
    ),
    (lambda: (Raises, "x"), "from the class"),
    (
        lambda: (NotAnException,),
        f"calling {NotAnException!r} should have returned an instance of BaseException, not int",
    ),
    (lambda: (Other, "x"), None),
    (lambda: (Claimed, Boom("stands")), "stands"),
    (lambda: (Accepting, "text"), "text"),
    (lambda: (GeneratorExit,), ""),
]


class CarryOn:
    """Its generator notes what is thrown into it and waits again; it lets GeneratorExit end it."""

    def __init__(self):
        self.seen = []

    def __await__(self):
        while True:
            try:
                yield "waiting"
            except GeneratorExit:
                raise
            except BaseException as error:
                self.seen.append(describe(error))


class OwnThrow:
    """Its iterator has a throw() of its own, which notes its arguments and goes on waiting."""

    def __init__(self):
        self.given = []

    def __await__(self):
        return self

    def __iter__(self):
        return self

    def __next__(self):
        return "waiting"

    def send(self, value):
        return "waiting"

    def throw(self, *arguments):
        self.given.append(tuple(map(describe, arguments)))
        return "own"


class OnLoop:
    """A Future of a loop that is not running; its iterator has a throw() with its own words."""

    def __init__(self):
        self.loop = asyncio.new_event_loop()
        self.future = self.loop.create_future()

    def __await__(self):
        return self.future.__await__()


def describe(value):
    if isinstance(value, types.TracebackType):
        return "traceback"
    if isinstance(value, BaseException):
        return type(value).__name__, str(value), "origin" in frames_of(value.__traceback__)
    return type(value).__name__ if isinstance(value, type) else repr(value)


def seen_by(awaitable):
    """What an awaitable above noted of what was thrown into it."""
    if isinstance(awaitable, OnLoop):
        awaitable.loop.close()
        return awaitable.future.done()
    return vars(awaitable)


def through_a_coroutine(awaitable):
    """A coroutine of Python's own that awaits `awaitable`, and the awaitable to watch."""
    return wait_on(awaitable), awaitable


# How the coroutine stands when it is thrown into: the awaitable that it awaits, and the one whose
# record tells what it saw, unless it has not started or has ended.
DELEGATES = {
    "not started": None,
    "ended": None,
    "generator": lambda: (pause := Pause(), pause),
    "generator that carries on": lambda: (carry := CarryOn(), carry),
    "iterator with a throw": lambda: (own := OwnThrow(), own),
    "future": lambda: (future := OnLoop(), future),
    "coroutine awaiting a generator": lambda: through_a_coroutine(CarryOn()),
    "coroutine awaiting an iterator with a throw": lambda: through_a_coroutine(OwnThrow()),
}

REFUSALS = (
    "instance exception may not have a separate value",
    "throw() third argument must be a traceback object",
)


def thrown_into(make, delegate, arguments):
    """What throw(*arguments) gave on a coroutine made by `make`, what its delegate saw, and how
    the coroutine answers the next send()."""
    awaited, watched = DELEGATES[delegate]() if DELEGATES[delegate] else (Pause(), None)
    coroutine = make(awaited)
    if delegate != "not started":
        coroutine.send(None)
    if delegate == "ended":
        with contextlib.suppress(StopIteration):
            coroutine.send("result")
    Other.calls = 0
    thrown = outcome_of(lambda: coroutine.throw(*arguments()))
    seen = seen_by(watched) if watched else None
    after = outcome_of(lambda: coroutine.send(None))[0]
    coroutine.close()
    return thrown, seen, after


def differs_from_python(delegate, arguments, message):
    # The one known difference: the deprecated form, handed through a coroutine of Python's own to
    # an object's own throw(), or refused in a frame below one, draws a second DeprecationWarning,
    # from that coroutine's throw().
    if len(arguments()) == 1:
        return False
    return delegate == "coroutine awaiting an iterator with a throw" or (
        delegate == "coroutine awaiting a generator" and message in REFUSALS
    )


@pytest.mark.parametrize(
    "arguments, message",
    THROWN,
    ids=[", ".join(str(describe(argument)) for argument in make()) for make, _ in THROWN],
)
@pytest.mark.parametrize("delegate", DELEGATES)
def test_throw_behaves_as_for_an_async_def(delegate, arguments, message):
    native = thrown_into(probe.wait_on, delegate, arguments)
    python = thrown_into(wait_on, delegate, arguments)
    if differs_from_python(delegate, arguments, message):
        (raised, caught), *rest = native
        assert ((raised, caught[1:]), *rest) == python and caught[0] == DEPRECATED
    else:
        assert native == python
    ((_, text, *_), caught), _, _ = native
    if delegate in ("not started", "generator") and message is not None:
        assert text == message
    if delegate in ("not started", "ended", "generator"):
        assert caught == ([DEPRECATED] if len(arguments()) > 1 else [])


@pytest.mark.parametrize(
    "step",
    [
        lambda coroutine: coroutine.send(None),
        lambda coroutine: iter(coroutine),
        lambda coroutine: list(coroutine),
    ],
    ids=["send", "iter", "list"],
)
def test_a_coroutine_ends_and_refuses_iteration_as_an_async_def(step):
    coroutines = probe.echo(None), settled()
    native, python = (outcome_of(lambda c=c: step(c)) for c in coroutines)
    for coroutine in coroutines:
        coroutine.close()
    assert native == python and native[0][0] in (StopIteration, TypeError)
    if native[0][0] is TypeError:
        assert native[0][1] == "'coroutine' object is not iterable"
    else:
        assert native[0][2] == ()


@pytest.mark.parametrize(
    "make",
    [lambda awaitable: probe.nested(awaitable, 1, []), lambda awaitable: wait_on(awaitable)],
    ids=["native", "async def"],
)
def test_a_dropped_coroutine_loses_its_weak_references_before_its_cleanup(make):
    seen = []

    class Watch:
        def __await__(self):
            try:
                yield
            finally:
                seen.append(("cleanup", reference()))

    coroutine = make(Watch())
    coroutine.send(None)
    reference = weakref.ref(coroutine, lambda _: seen.append("callback"))
    del coroutine
    assert seen == ["callback", ("cleanup", None)]


async def wait_on(awaitable):
    """The twin of support_probe.wait_on."""
    return await awaitable


class LookedUp:
    """Awaits an iterator whose throw() and close() come from __getattr__, which notes each look."""

    def __init__(self):
        self.looks = []

    def __await__(self):
        return self

    def __next__(self):
        return "paused"

    def send(self, _):
        return "paused"

    def __getattr__(self, name):
        self.looks.append(name)
        if name not in ("throw", "close"):
            raise AttributeError(name)
        return lambda *arguments: "carried on"


@pytest.mark.parametrize(
    "end",
    [lambda c: c.throw(KeyError), lambda c: c.throw(KeyError, 1), lambda c: c.close()],
    ids=["throw", "throw a class and a value", "close"],
)
def test_what_is_thrown_looks_up_the_awaited_objects_method_once(end):
    looks = []
    for wait in (probe.wait_on, wait_on):
        awaited = LookedUp()
        coroutine = wait(awaited)
        coroutine.send(None)
        outcome = outcome_of(lambda coroutine=coroutine: end(coroutine))
        looks.append((list(awaited.looks), outcome))
    assert looks[0] == looks[1] and looks[0][0] in (["throw"], ["close"])


def test_a_method_coroutine_has_its_name_and_qualified_name():
    coroutine = probe.Record("k").settle()
    assert (coroutine.__name__, coroutine.__qualname__) == ("settle", "Record.settle")
    assert "Record.settle" in repr(coroutine)
    coroutine.close()


SHAPES = ["plain", "optional", "twice", "lambda"]

# Ways for a waiting coroutine to hold `held` in its frames and nowhere else.
HOLDERS = {
    "a parameter of the frame it awaits": lambda held, pause: probe.held_below(held, pause),
    # made in the frame of the caller, by a member coroutine of a local there
    "a member of a local": lambda held, pause: probe.keep_through_member(held, pause),
    **{
        f"a local, {shape}": lambda held, pause, shape=shape: probe.keep_in_local(
            held, pause, shape, lambda: None
        )
        for shape in SHAPES
    },
}


@pytest.mark.parametrize("holder", HOLDERS)
def test_a_cycle_through_what_a_frame_holds_is_collected(holder):
    pause, held = Pause(), []
    coroutine = HOLDERS[holder](held, pause)
    held.append(coroutine)
    assert coroutine.send(None) == "paused"
    alive = weakref.ref(coroutine)
    del coroutine, held
    gc.collect()
    assert alive() is None and pause.ended_by is GeneratorExit


@pytest.mark.parametrize("shape", [*SHAPES, "gone"])
def test_what_a_local_holds_is_counted_once_and_only_while_it_lives(shape):
    # Counted twice, or after it has gone, an object that only this test's frame refers to would
    # look unreachable to the collector, and be freed under it.
    held = Pause()
    before = sys.getrefcount(held)
    coroutine = probe.keep_in_local(held, Pause(), shape, lambda: None)
    assert coroutine.send(None) == "paused"
    gc.collect()
    held.marker = "still here"
    assert held.marker == "still here"
    coroutine.close()
    del coroutine
    assert sys.getrefcount(held) == before


def test_frames_on_two_threads_that_give_up_the_gil_keep_their_locals_apart():
    def run(results):
        for _ in range(50):
            pause, held = Pause(), []
            coroutine = probe.keep_in_local(held, pause, "plain", lambda: time.sleep(0.0005))
            held.append(coroutine)
            coroutine.send(None)
            alive = weakref.ref(coroutine)
            del coroutine, held
            gc.collect()
            results.append(alive() is None)

    results = [[], []]
    threads = [threading.Thread(target=run, args=(found,)) for found in results]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [[True] * 50] * 2


class Result:
    pass


async def python_echo(value):
    return value


@pytest.mark.parametrize("echo", [probe.echo, python_echo], ids=["native", "async def"])
def test_each_result_ends_in_a_stop_iteration_of_its_own_and_is_not_kept(echo):
    def finish(value):
        with pytest.raises(StopIteration) as caught:
            echo(value).send(None)
        return caught.value

    first, second = Result(), Result()
    kept = finish(first)
    kept.add_note("seen")
    assert finish(second).value is second and (kept.value, kept.args) == (first, (first,))
    del kept
    fresh = finish(3)
    assert (fresh.value, fresh.args, fresh.__traceback__ is not None) == (3, (3,), True)
    assert not hasattr(fresh, "__notes__") and fresh.__context__ is None
    del fresh

    async def await_one():
        result = Result()
        alive = weakref.ref(result)
        assert await echo(result) is result
        return alive

    alive = asyncio.run(await_one())
    assert alive() is None  # nothing keeps a result that its awaiter has let go


def caught_stop(coroutine, step=None):
    """The StopIteration that ends the coroutine's first step, send(None) or `step`."""
    try:
        step(coroutine) if step else coroutine.send(None)
    except StopIteration as stop:
        return stop
    raise AssertionError("the coroutine did not end")


async def awaits(echo, value):
    return await echo(value)


@pytest.mark.parametrize("echo", [probe.echo, python_echo], ids=["native", "async def"])
def test_a_caught_stop_iteration_keeps_nothing_once_its_catcher_lets_go(echo):
    result = Result()
    alive = weakref.ref(result)
    stop = caught_stop(echo(result))
    del result
    assert stop.value is alive() and stop.__traceback__ is not None
    del stop
    assert alive() is None  # no later result was needed to let it go


@pytest.mark.parametrize("echo", [probe.echo, python_echo], ids=["native", "async def"])
def test_a_cycle_through_a_caught_stop_iteration_is_collected(echo):
    # A collection untracks a tuple of atomic values: the arguments of the StopIteration that
    # `await` and next() reuse, once they held one, are tracked again for the next result, so that
    # a cycle through them is collected.
    assert caught_stop(awaits(echo, 5)).value == 5
    gc.collect()
    token, result = Result(), Result()
    result.token, alive = token, weakref.ref(result)
    token.stop = caught_stop(echo(result), step=next if echo is probe.echo else None)
    del token, result
    for number in range(3):
        assert caught_stop(awaits(echo, number)).value == number
    gc.collect()
    assert alive() is None


@pytest.mark.parametrize("echo", [probe.echo, python_echo], ids=["native", "async def"])
@pytest.mark.parametrize("value", [None, 7])
def test_a_stop_iteration_raised_while_handling_an_exception_has_it_as_context(echo, value):
    for _ in range(2):  # the second time, a kept one could be made again
        try:
            raise KeyError("handled")
        except KeyError as handled:
            stop = caught_stop(echo(value))
            assert stop.__context__ is handled and stop.value == value
    assert caught_stop(echo(value)).__context__ is None


class Ready:
    """Ends its await at once, with its value."""

    def __init__(self, value):
        self.value = value

    def __await__(self):
        return self.value
        yield


class Name(str):
    pass


def renamed(coroutine):
    """What a coroutine answers as its names are set to what they may be, and to what they may not."""
    qualified = Name("Outer.renamed")
    steps = [
        lambda: setattr(coroutine, "__qualname__", qualified),
        lambda: (coroutine.__name__, coroutine.__qualname__ is qualified),
        lambda: setattr(coroutine, "__name__", "short"),
        lambda: (coroutine.__name__, coroutine.__qualname__),
        lambda: repr(coroutine).startswith("<coroutine object Outer.renamed at 0x"),
        lambda: setattr(coroutine, "__name__", 5),
        lambda: setattr(coroutine, "__qualname__", b"Outer"),
        lambda: delattr(coroutine, "__name__"),
        lambda: (coroutine.__name__, coroutine.__qualname__),
    ]
    return [outcome_of(step)[0] for step in steps]


def refused_name(name):
    message = f"{name} must be set to a string object"
    return TypeError, message, (message,), False


@pytest.mark.parametrize("make", [probe.wait_on, wait_on], ids=["native", "async def"])
def test_names_can_be_set_to_a_str_and_to_nothing_else(make):
    coroutine = make(None)
    outcomes = renamed(coroutine)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        del coroutine
        gc.collect()
    assert outcomes == [
        ("returned", None),
        ("returned", ("wait_on", True)),
        ("returned", None),
        ("returned", ("short", "Outer.renamed")),
        ("returned", True),
        refused_name("__name__"),
        refused_name("__qualname__"),
        refused_name("__name__"),
        ("returned", ("short", "Outer.renamed")),
    ]
    assert [str(w.message) for w in caught] == ["coroutine 'Outer.renamed' was never awaited"]


@pytest.mark.parametrize("keeper", ["warning record", "unraisable hook"])
@pytest.mark.parametrize("make", [probe.wait_on, wait_on], ids=["native", "async def"])
def test_a_finaliser_may_keep_a_coroutine_never_started_which_can_then_run(
    make, keeper, monkeypatch
):
    coroutine, kept = make(Ready("ran")), []
    with warnings.catch_warnings(record=True) as caught:
        if keeper == "warning record":
            warnings.simplefilter("always")
        else:
            warnings.simplefilter("error")
            monkeypatch.setattr(
                sys,
                "unraisablehook",
                lambda unraisable: kept.append((unraisable.object, str(unraisable.exc_value))),
            )
        del coroutine
        gc.collect()
    kept += [(w.source, str(w.message)) for w in caught]
    [(coroutine, message)] = kept
    assert message == "coroutine 'wait_on' was never awaited"
    assert asyncio.run(coroutine) == "ran"


REUSED = (
    RuntimeError,
    "cannot reuse already awaited coroutine",
    ("cannot reuse already awaited coroutine",),
    False,
)


def looking_at(coroutine, seen):
    """A weak reference's callback that notes in `seen` whether the coroutine runs, and what its
    send(), throw() and close() do."""

    def look(_):
        seen.append(coroutine.cr_running)
        for step in (lambda: coroutine.send(None), lambda: coroutine.throw(Boom), coroutine.close):
            seen.append(outcome_of(step)[0])

    return look


def seen_at_the_end(make, awaited):
    """What a weak reference's callback of the one argument of `make` finds when the coroutine ends
    and lets go of it."""
    seen, coroutine = [], make(awaited)
    reference = weakref.ref(awaited, looking_at(coroutine, seen))
    del awaited
    with contextlib.suppress(StopIteration):
        while True:
            coroutine.send(None)
    assert reference() is None
    return seen


@pytest.mark.parametrize(
    "argument",
    [lambda: Ready(None), Pause, settled, lambda: probe.echo(None)],
    ids=["ready", "waits once", "async def", "native"],
)
def test_a_coroutine_stops_running_before_it_lets_go_of_its_argument(argument):
    native, python = (seen_at_the_end(make, argument()) for make in (probe.wait_on, wait_on))
    assert native == python == [False, REUSED, REUSED, ("returned", None)]


class Token:
    """What only a coroutine's parameter or local holds."""


async def hold_in_parameter(held, awaitable, error):
    """The twin of support_probe.hold_in_parameter."""
    await awaitable
    if error is not None:
        raise error()


async def hold_in_local(held, awaitable, error):
    """The twin of support_probe.hold_in_local."""
    local, held = held, None  # noqa: F841
    await awaitable
    if error is not None:
        raise error()
    return "done"


def seen_as_it_lets_go(make, end):
    """What a weak reference's callback of an object that only a parameter or a local of the
    coroutine holds finds as the coroutine ends by `end`, after one wait, and lets go of it."""
    seen, token = [], Token()
    coroutine = make(token, Pause(), Boom if end == "raises" else None)
    reference = weakref.ref(token, looking_at(coroutine, seen))
    del token
    assert coroutine.send(None) == "paused"
    if end == "is closed":
        coroutine.close()
    else:
        with contextlib.suppress(StopIteration, Boom):
            coroutine.send(None)
    assert reference() is None
    return seen


@pytest.mark.parametrize("end", ["returns", "raises", "is closed"])
@pytest.mark.parametrize(
    "native, python",
    [(probe.hold_in_parameter, hold_in_parameter), (probe.hold_in_local, hold_in_local)],
    ids=["parameter", "local"],
)
def test_a_coroutine_stops_running_before_its_frame_lets_go_of_anything(native, python, end):
    seen = [seen_as_it_lets_go(make, end) for make in (native, python)]
    assert seen[0] == seen[1] == [False, REUSED, REUSED, ("returned", None)]
