"""The native walks over a caller's value, each run in a thread with a stack of a given size, on a
value nested far too deep and on values up to the deepest that it accepts.

`python -c 'from tests.product.deep_walks import main; main()' WALK STACK` prints what became of
the value nested too deep, "refused" for RecursionError or "accepted" for a result, and the depth
of the deepest value accepted. A walk that overflows the stack ends the interpreter with a signal
instead, or under the sanitizers with their report. A STACK of 0 is the system's default.
"""

import sys
import threading

from core.flow_runner import WorkflowEngine, _detect_files_in_result, _safe_eval
from core.prompt_budget import _compress_json
from core.settings_guard import SettingsGuard

TOO_DEEP = 300_000
SUSPICIOUS = "; rm -rf /"  # reported by the content scan, so that the deepest level makes a path


def in_list(inner):
    return [inner]


def in_map(inner):
    return {"a": inner}


def in_result(inner):
    return {"result": inner}  # a field that the compression keeps whole


def in_list_in_map(inner):
    return {"a": [inner]}


def condition(expression):
    return lambda value: _safe_eval(expression, {"v": value})


def ports(value):
    return SettingsGuard("config.json")._validate_ports(value, [])


def content(value):
    return SettingsGuard("config.json")._validate_no_injection(value, [])


def diff(value):
    return SettingsGuard("config.json")._diff_recursive(value, value | {"b": 1}, "", [], [], [])


def render(value):
    return WorkflowEngine()._render_params(value, {"variables": {"x": 1}})


# name: (how a level wraps the one inside it, the innermost value, the walk)
WALKS = {
    "condition formats a list": (in_list, list, condition("'%s' % v == ''")),
    "condition formats a map": (in_map, dict, condition("'%s' % v == ''")),
    "condition repeats a list": (in_list, list, condition("v * 2 == v")),
    "port scan through maps": (in_map, lambda: {"port": 0}, ports),
    "port scan through lists": (in_list_in_map, lambda: {"port": 0}, ports),
    "content scan through maps": (in_map, lambda: SUSPICIOUS, content),
    "content scan through lists": (in_list, lambda: SUSPICIOUS, content),
    "validate": (in_map, lambda: {"port": 0, "x": SUSPICIOUS}, SettingsGuard("c.json").validate),
    "diff": (in_map, lambda: {"x": 1}, diff),
    "render params": (in_map, lambda: {"t": "{{variables.x}}"}, render),
    # Guards: these go deep only in Python's own printing and json.
    "produced files in a list": (in_list, list, lambda v: _detect_files_in_result("x", v, {})),
    "produced files in a map": (in_map, dict, lambda v: _detect_files_in_result("x", v, {})),
    "compress a list": (in_list, list, lambda v: _compress_json(v, 100)),
    "compress a map": (in_result, dict, lambda v: _compress_json(v, 100)),
}


def nested(wrap, leaf, depth: int):
    value = leaf()
    for _ in range(depth):
        value = wrap(value)
    return value


def outcome(walk, value) -> str:
    try:
        walk(value)
    except RecursionError:
        return "refused"
    return "accepted"


def deepest_accepted(wrap, leaf, walk) -> int:
    low, high = 0, 10_000
    while low < high:
        middle = (low + high + 1) // 2
        if outcome(walk, nested(wrap, leaf, middle)) == "accepted":
            low = middle
        else:
            high = middle - 1
    return low


def main() -> None:
    name, stack = sys.argv[1], int(sys.argv[2])
    wrap, leaf, walk = WALKS[name]
    too_deep = nested(wrap, leaf, TOO_DEEP)
    threading.stack_size(stack)
    thread = threading.Thread(
        target=lambda: print(outcome(walk, too_deep), deepest_accepted(wrap, leaf, walk))
    )
    thread.start()
    thread.join()
