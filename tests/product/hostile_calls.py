"""Calls every entry of one module with hostile arguments, one call at a time, and says so.

Run as `python -m tests.product.hostile_calls MODULE SEED FIRST PORT WORKDIR`. Before each call it
prints `call I NAME`, after it `done I OUTCOME`, where the outcome is the type of the result or of
the Python exception. The caller reads these lines, kills the process when a call outlasts its time,
and starts it again after the call that crashed or hung: the same seed gives the same calls.

Nothing leaves WORKDIR and the loopback port PORT, on which nobody listens: every other connection is
refused before it is made, the PATH holds no program, and the host's browser opener is replaced.
"""

import asyncio
import enum
import importlib
import inspect
import math
import os
import random
import resource
import signal
import socket
import sys
from pathlib import Path

MEMORY_LIMIT = 4 << 30
COROUTINE_SECONDS = 1.0  # a coroutine that still waits then is cancelled, which is an outcome too
# Containers go a second time into one parameter alone, where the others let them in.
CONTAINERS = (
    "cyclic list", "cyclic dict", "deep list", "deep dict", "dict of odd keys",
    "list that empties itself", "dict that empties itself",
)  # fmt: skip


def deep_list(depth: int) -> list:
    nested: list = []
    for _ in range(depth):
        nested = [nested]
    return nested


def deep_dict(depth: int) -> dict:
    nested: dict = {}
    for _ in range(depth):
        nested = {"steps": nested}
    return nested


class Raising:
    """Refuses to be read in any way: as text, number, sequence or key."""

    def _refuse(self, *_):
        raise RuntimeError("not readable")

    __str__ = __repr__ = __eq__ = __lt__ = __index__ = __float__ = __len__ = __iter__ = _refuse
    __hash__ = _refuse


class Clearing:
    """Empties the container that holds it as soon as it is read."""

    def __init__(self, container):
        self.container = container

    def _clear(self, *_):
        self.container.clear()
        return "cleared"

    __str__ = __repr__ = _clear

    def __eq__(self, other):
        self.container.clear()
        return False

    def __hash__(self):
        self.container.clear()
        return 7


class Fresh:
    """A value made anew for each call, since a call changes it."""

    def __init__(self, make):
        self.make = make


def clearing_list() -> list:
    values: list = ["a", "b"]
    values[1:1] = [Clearing(values)]
    return values


def clearing_dict() -> dict:
    values: dict = {"name": "a", "steps": "b"}
    values["value"] = Clearing(values)
    values["after"] = "c"
    return values


def hostile_values() -> dict:
    cyclic_list: list = []
    cyclic_list.append(cyclic_list)
    cyclic_dict: dict = {"name": "loop"}
    cyclic_dict["self"] = cyclic_dict
    cyclic_dict["steps"] = [cyclic_dict]
    megabyte = 1 << 20
    mixed = "{{steps.0.result}} {{variables.x}} 汉字 a.txt /tmp/x.xlsx \n- [ ] task\n"
    return {
        "None": None,
        "object": object(),
        "bytes": b"\xff\x00\xfe",
        "minus one": -1,
        "huge int": 10**400,
        "int64 edge": 2**63,
        "negative int64 edge": -(2**63) - 1,
        "nan": math.nan,
        "infinity": math.inf,
        "largest float": 1e308,
        "NUL": "a\x00b",
        "lone surrogates": "\ud800x\udfff{{\udc80}}",
        "megabyte text": (mixed * (megabyte // len(mixed) + 1))[:megabyte],
        "megabyte of braces": "{{" * (megabyte // 2),
        "megabyte line": "x" * megabyte,
        "megabyte of newlines": "\n" * megabyte,
        "cyclic list": cyclic_list,
        "cyclic dict": cyclic_dict,
        "deep list": deep_list(100_000),
        "deep dict": deep_dict(100_000),
        "dict of odd keys": {None: 1, 2: [3], (4,): {5}},
        "unreadable object": Raising(),
        "list that empties itself": Fresh(clearing_list),
        "dict that empties itself": Fresh(clearing_dict),
        "list of None": [None, None],
        "set": {1, "a"},
        "function": len,
        "type": int,
    }


# Keys that the modules read from the maps they are given: a step, a configuration, a message, an
# event. A hostile value under each of them gets past the first check, that the map is a map.
NESTED_KEYS = [
    "type", "params", "steps", "name", "content", "text", "role", "url", "path", "expression",
    "command", "code", "value", "id", "enabled", "schedule", "variables", "llm", "provider", "port",
    "agents", "message", "messages", "data", "result", "status", "entry", "changes",
]  # fmt: skip


def nested(hostile) -> dict:
    inner = dict.fromkeys(NESTED_KEYS, hostile)
    return {**inner, "params": dict(inner), "steps": [inner, inner], "messages": [inner]}


class Plausible:
    """Values that pass the first checks, so that the hostile ones reach deeper."""

    def __init__(self, workdir: Path, port: int):
        self.url = f"http://127.0.0.1:{port}/"
        self.port = port
        self.text = workdir / "notes.txt"
        self.text.write_text("first line\nsecond line {{now}}\n汉字\n", encoding="utf-8")
        self.csv = workdir / "table.csv"
        self.csv.write_text("a,b\n1,2\n", encoding="utf-8")
        self.missing = workdir / "missing.xlsx"

    def for_parameter(self, name: str, choices: list, rng: random.Random):
        lowered = name.lower()
        if choices and rng.random() < 0.8:
            return rng.choice(choices)
        if "url" in lowered or "base" in lowered or "endpoint" in lowered:
            return self.url
        if "port" in lowered:
            return self.port
        if "host" in lowered:
            return "127.0.0.1"
        if "path" in lowered or "file" in lowered or "dir" in lowered:
            return str(rng.choice([self.text, self.csv, self.missing]))
        return rng.choice(["", "a", "default", 1, 0, True, False, [], {}, {"a": "b"}, ["a"]])


def confine(port: int, workdir: Path) -> None:
    """Refuses every connection but one to the closed port, and every browser."""
    allowed = {("127.0.0.1", port), ("localhost", port)}
    connect, connect_ex = socket.socket.connect, socket.socket.connect_ex

    def permitted(sock, address) -> bool:
        if sock.family not in (socket.AF_INET, socket.AF_INET6):
            return True
        return tuple(address[:2]) in allowed

    def guarded_connect(self, address):
        if not permitted(self, address):
            raise ConnectionRefusedError(f"no connection to {address} here")
        return connect(self, address)

    def guarded_connect_ex(self, address):
        return connect_ex(self, address) if permitted(self, address) else 111

    resolve = socket.getaddrinfo

    def guarded_getaddrinfo(host, *arguments, **options):
        if host not in (None, "127.0.0.1", "localhost", b"127.0.0.1", b"localhost"):
            raise socket.gaierror(socket.EAI_NONAME, f"no name lookups here: {host!r}")
        return resolve("127.0.0.1" if host is not None else host, *arguments, **options)

    socket.socket.connect, socket.socket.connect_ex = guarded_connect, guarded_connect_ex
    socket.getaddrinfo = guarded_getaddrinfo

    import aiskills.browser_stealth

    def no_browser(**_):
        raise ConnectionError("no browser here")

    aiskills.browser_stealth.open_stealth_browser = no_browser
    os.chdir(workdir)


def reap_children() -> None:
    """Ends whatever a call started and left running."""
    for task in Path("/proc/self/task").iterdir():
        try:
            children = (task / "children").read_text().split()
        except FileNotFoundError:  # a thread that has just ended
            continue
        for pid in children:
            try:
                os.kill(int(pid), signal.SIGKILL)
                os.waitpid(int(pid), 0)
            except (ProcessLookupError, ChildProcessError):
                pass


# Entries that would leave the confinement on purpose, whatever their arguments.
LEFT_OUT = {
    # Starts the installer; the installing entries are reached through check_and_install_deps.
    "core.package_doctor._pip_install",
}


def instance_factories(plausible: Plausible, workdir: Path) -> dict:
    """How to make a usable object of each class, where the plain constructor does not do."""
    from core.llm import LLMClient

    model = LLMClient(api_key="key", base_url=plausible.url, model="small")
    return {
        "SettingsGuard": lambda cls: cls(str(workdir / "config.json"), str(workdir / "backups")),
        "PeerStore": lambda cls: cls(str(workdir / "peers.json")),
        "KnowledgeRAG": lambda cls: cls(kb_dir=str(workdir)),
        "VaultStore": lambda cls: cls(data_dir=str(workdir / "vault")),
        "ClawHubClient": lambda cls: cls(skills_dir=str(workdir / "skills")),
        "Peer": lambda cls: cls(agent_id="peer", public_key="key"),
        "QQBot": lambda cls: cls(token="t", config={"ws_url": f"ws://127.0.0.1:{plausible.port}/"}),
        "WhatsAppBot": lambda cls: cls(
            token="t", config={"mode": "cloud", "api_url": plausible.url, "phone_number_id": "1"}
        ),
        "ActionAgent": lambda cls: cls(llm=model),
        "RecallAgent": lambda cls: cls(llm=model),
    }


def entries(module) -> list:
    """(label, class or None, member name or function) for each function, class, method and
    property that the module defines."""
    found = []
    for name in sorted(dir(module)):
        value = getattr(module, name)
        if name.startswith("__") or getattr(value, "__module__", None) != module.__name__:
            continue
        if not callable(value):
            continue
        found.append((name, None, value))
        if isinstance(value, type) and not issubclass(value, enum.Enum):
            for member in sorted(vars(value)):
                attribute = inspect.getattr_static(value, member)
                if member.startswith("__") or member == "_abc_impl":
                    continue
                if isinstance(attribute, property) or callable(attribute):
                    found.append((f"{name}.{member}", value, member))
    return found


def parameters_of(function) -> tuple[list, bool]:
    try:
        signature = inspect.signature(function)
    except (TypeError, ValueError):
        return [], True
    named = [
        p
        for p in signature.parameters.values()
        if p.kind not in (p.VAR_POSITIONAL, p.VAR_KEYWORD) and p.name != "self"
    ]
    open_ended = any(p.kind == p.VAR_KEYWORD for p in signature.parameters.values())
    return named, open_ended


def choices_of(owner) -> dict:
    """The enumerated values of a skill's parameters."""
    found = {}
    for parameter in getattr(owner, "parameters", None) or []:
        if getattr(parameter, "enum", None):
            found[parameter.name] = list(parameter.enum)
    return found


def plan(module_name: str, seed: int, values: dict, plausible: Plausible, workdir: Path) -> list:
    """The calls, each a (label, thunk) pair, in an order that depends only on the seed."""
    module = importlib.import_module(module_name)
    factories = instance_factories(plausible, workdir)
    rng = random.Random(f"{seed}:{module_name}")
    calls = []
    for label, owner, target in entries(module):
        qualified = f"{module_name}.{label}"
        if qualified in LEFT_OUT:
            continue
        if owner is None:
            make = lambda target=target: target  # noqa: E731
        else:

            def make(owner=owner, member=target):
                instance = factories.get(owner.__name__, lambda cls: cls())(owner)
                return getattr(instance, member)

        sample = make()
        if not callable(sample):  # a property: reading it is the call
            calls.append((qualified, make))
            continue
        named, open_ended = parameters_of(sample)
        declared = [p.name for p in named]
        targets = declared + (["_agent_path", "raw_input"] if open_ended else [])
        if not targets:
            calls.append((f"{qualified}()", lambda make=make: make()()))
            continue
        choices = choices_of(owner) if owner is not None else {}
        rounds = [(name, None, False) for name in sorted(values)]
        rounds += [(name, rng.choice(targets), False) for name in CONTAINERS]
        lasting = [name for name in sorted(values) if not isinstance(values[name], Fresh)]
        rounds += [(rng.choice(lasting), rng.choice(targets), True) for _ in range(3)]
        for hostile_name, alone, inside in rounds:
            struck = [alone] if alone else [n for n in targets if rng.random() < 0.5]
            struck = struck or targets[:1]
            hostile = nested(values[hostile_name]) if inside else values[hostile_name]
            arguments = {}
            for name in targets:
                if name in struck:
                    arguments[name] = hostile
                elif name not in declared or rng.random() < 0.7:
                    arguments[name] = plausible.for_parameter(name, choices.get(name, []), rng)
            kind = f"map of {hostile_name}" if inside else hostile_name
            shown = ", ".join(
                f"{n}=<{kind}>" if n in struck else f"{n}={arguments[n]!r:.40}" for n in arguments
            )
            calls.append(
                (f"{qualified}({shown})", lambda make=make, a=arguments: make()(**fresh(a)))
            )
    return calls


def fresh(arguments: dict) -> dict:
    return {k: v.make() if isinstance(v, Fresh) else v for k, v in arguments.items()}


STEP_TYPES = [
    "llm", "shell", "code", "skill", "api_call", "send_email", "email", "delay", "condition",
    "alarm", "browser-open", "browser_extract", "browser-screenshot", "keyboard",
]  # fmt: skip


# What the steps of the types above read from their parameters.
STEP_KEYS = [
    "prompt", "system", "model", "command", "timeout", "code", "language", "skill", "params", "url",
    "method", "headers", "body", "to", "subject", "cc", "seconds", "expression", "message", "time",
    "selector", "save_path", "key", "text", "mode",
]  # fmt: skip


def stored_workflows(values: dict, rng: random.Random) -> list:
    """Runs of a stored workflow whose step of each type has a hostile value under a few of its
    keys, and a second step that renders the first one's result."""
    from core.flow_runner import WorkflowEngine

    def run(step_type: str, params: dict):
        engine = WorkflowEngine()
        steps = [
            {"id": 1, "type": step_type, "name": "hostile", "params": params},
            {"id": 2, "type": "condition", "params": {"expression": "'{{steps.1.result}}' != ''"}},
        ]
        workflow = engine.create_workflow("agent_7", {"name": "hostile", "steps": steps})
        # A variable as large as the texts that name it would be inserted at every mention: a
        # megabyte that names itself fifteen thousand times renders to fifteen gigabytes.
        return engine.run_workflow("agent_7", workflow["id"], variables={"x": "small"})

    calls = []
    for step_type in STEP_TYPES:
        for name in sorted(values):
            if isinstance(values[name], Fresh):
                continue
            keys = rng.sample(STEP_KEYS, 4)
            params = dict.fromkeys(keys, values[name])
            label = f"core.flow_runner.WorkflowEngine.run_workflow(<{step_type} step, {keys} of {name}>)"
            calls.append((label, lambda t=step_type, p=params: run(t, p)))
    return calls


SCENARIOS = {"core.flow_runner": stored_workflows}


def outcome_of(loop, thunk) -> str:
    try:
        result = thunk()
        if inspect.isawaitable(result):
            result = loop.run_until_complete(asyncio.wait_for(result, COROUTINE_SECONDS))
        return f"result {type(result).__name__}"
    except TimeoutError:
        return "cancelled"
    except (Exception, SystemExit, GeneratorExit) as error:
        return f"{type(error).__module__}.{type(error).__name__}"
    finally:
        reap_children()


def limit_memory() -> None:
    """Makes a call that would take the machine's memory fail with MemoryError. The sanitizers
    reserve terabytes of address space for themselves, and are left alone."""
    if "asan" not in os.environ.get("LD_PRELOAD", ""):
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def main(module_name: str, seed: str, first: str, port: str, workdir: str) -> None:
    limit_memory()
    workdir_path = Path(workdir)
    confine(int(port), workdir_path)
    values = hostile_values()
    calls = plan(module_name, int(seed), values, Plausible(workdir_path, int(port)), workdir_path)
    if scenario := SCENARIOS.get(module_name):
        calls += scenario(values, random.Random(f"{seed}:{module_name}:scenario"))
    print(f"total {len(calls)}", flush=True)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    for index in range(int(first), len(calls)):
        label, thunk = calls[index]
        print(f"call {index} {label}", flush=True)
        print(f"done {index} {outcome_of(loop, thunk)}", flush=True)


if __name__ == "__main__":
    main(*sys.argv[1:])
