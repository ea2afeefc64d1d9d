"""The walks that a subclass can replace and call super() in, written in plain Python, and the
subclasses that do so: the oracle for how deep a walk through a subclass goes.

`python -c 'from tests.product.plain_walks import main; main()' WALK STACK DEPTH...` runs the walk
through a subclass of the plain code and through one of ours, in a thread with a stack of STACK
bytes (0 for the main thread), on a value nested DEPTH levels deep, and prints a line for each
depth: the depth, then what became of the plain walk and of ours, "answer" or "RecursionError"
(ours "differs" where its answer is not the plain one). A walk that overflows the stack ends the
interpreter with a signal instead, or under the sanitizers with their report.
"""

import json
import re
import sys
import threading

from core.flow_runner import WorkflowEngine
from core.settings_guard import SUSPICIOUS_PATTERNS, SettingsGuard

SUSPICIOUS = "; rm -rf /"
PLACEHOLDER = re.compile(r"\{\{(.*?)\}\}")


class PlainGuard:
    """The checks of validate that walk the configuration, and the diff."""

    def validate(self, config_data):
        errors = []
        size = len(json.dumps(config_data, ensure_ascii=False).encode())
        if size > 10 * 1024 * 1024:
            errors.append("size")
        for finding in self._scan_suspicious(config_data, "root"):
            errors.append(f"Security risk - {finding}")
        self._scan_ports_recursive(config_data, "root", [], errors)
        return not errors, errors

    def _scan_suspicious(self, obj, path):
        found = []
        if isinstance(obj, str):
            for pattern in SUSPICIOUS_PATTERNS:
                if match := pattern.search(obj):
                    excerpt = obj[max(0, match.start() - 20) : match.end() + 20]
                    found.append(f"[{path}] Detected suspicious content: ...{excerpt}...")
                    break
        elif isinstance(obj, dict):
            for key, value in obj.items():
                found.extend(
                    self._scan_suspicious(value, key if path == "root" else f"{path}.{key}")
                )
        elif isinstance(obj, list):
            for index, value in enumerate(obj):
                found.extend(self._scan_suspicious(value, f"{path}[{index}]"))
        return found

    def _scan_ports_recursive(self, obj, path, known_fields, errors):
        if not isinstance(obj, dict):
            return
        for key, value in obj.items():
            child = key if path == "root" else f"{path}.{key}"
            if isinstance(value, int | float) and not isinstance(value, bool):
                if "port" in key.lower() and not 1 <= int(value) <= 65535:
                    errors.append(f"{child} Value {int(value)} Exceeds valid port range (1-65535)")
            elif isinstance(value, dict):
                self._scan_ports_recursive(value, child, known_fields, errors)
            elif isinstance(value, list):
                for index, element in enumerate(value):
                    if isinstance(element, dict):
                        self._scan_ports_recursive(
                            element, f"{child}[{index}]", known_fields, errors
                        )

    def _diff_recursive(self, old, new, path, changed, added, removed):
        if isinstance(old, dict) and isinstance(new, dict):
            for key in sorted(set(old) | set(new)):
                child = f"{path}.{key}" if path else key
                if key in old and key in new:
                    self._diff_recursive(old[key], new[key], child, changed, added, removed)
                elif key in new:
                    added.append(child)
                else:
                    removed.append(child)
        elif isinstance(old, list) and isinstance(new, list) and len(old) == len(new):
            for index, (before, after) in enumerate(zip(old, new, strict=True)):
                self._diff_recursive(before, after, f"{path}[{index}]", changed, added, removed)
        elif (isinstance(old, list) and isinstance(new, list)) or old != new:
            changed.append(path or "root")


class PlainEngine:
    """The rendering of parameters, with the placeholders of variables alone, which are all that
    the values below hold."""

    def _render_template(self, template, context):
        if not template or "{{" not in template:
            return template

        def resolve(match):
            name = match.group(1).strip().removeprefix("variables.")
            value = context["variables"].get(name)
            return "" if value is None else str(value)

        return PLACEHOLDER.sub(resolve, template)

    def _render_params(self, params, context):
        rendered = {}
        for key, value in params.items():
            if isinstance(value, str):
                rendered[key] = self._render_template(value, context)
            elif isinstance(value, dict):
                rendered[key] = self._render_params(value, context)
            elif isinstance(value, list):
                rendered[key] = [
                    self._render_template(item, context) if isinstance(item, str) else item
                    for item in value
                ]
            else:
                rendered[key] = value
        return rendered


def guards(base):
    class Scanning(base):
        def _scan_suspicious(self, obj, path):
            return super()._scan_suspicious(obj, path)

        def _scan_ports_recursive(self, obj, path, known_fields, errors):
            return super()._scan_ports_recursive(obj, path, known_fields, errors)

    class Diffing(base):
        def _diff_recursive(self, old, new, path, changed, added, removed):
            return super()._diff_recursive(old, new, path, changed, added, removed)

    return Scanning, Diffing


def engines(base):
    class Texts(base):
        def _render_template(self, template, context):
            return super()._render_template(template, context)

    class Maps(base):
        def _render_params(self, params, context):
            return super()._render_params(params, context)

    return Texts, Maps


def validate(guard):
    return lambda value: guard.validate(value)


def diff(guard):
    def walk(value):
        found = [], [], []
        guard._diff_recursive(value, value | {"b": 1}, "", *found)
        return found

    return walk


def render(engine):
    return lambda value: engine._render_params(value, {"variables": {"x": 1}})


def walks(guard_base, engine_base, *made):
    scanning, diffing = guards(guard_base)
    texts, maps = engines(engine_base)
    return {
        "validate": validate(scanning(*made)),
        "diff": diff(diffing(*made)),
        "render texts": render(texts()),
        "render maps": render(maps()),
    }


PLAIN = walks(PlainGuard, PlainEngine)
OURS = walks(SettingsGuard, WorkflowEngine, "config.json")

# How a level wraps the one inside it, and the innermost value.
VALUES = {
    "validate": (lambda inner: {"a": inner}, {"port": 0, "x": SUSPICIOUS}),
    "diff": (lambda inner: {"a": inner}, {"x": 1}),
    "render texts": (lambda inner: {"t": "{{variables.x}}", "a": inner}, {}),
    "render maps": (lambda inner: {"a": inner}, {"t": "{{ variables.x }}"}),
}


def nested(name: str, depth: int):
    wrap, value = VALUES[name]
    for _ in range(depth):
        value = wrap(value)
    return value


def leaves(value) -> list:
    """What a result holds, found without recursion, so that a deep one can be compared."""
    found, pending = [], [value]
    while pending:
        item = pending.pop()
        if isinstance(item, dict):
            found.append(list(item))
            pending.extend(item.values())
        elif isinstance(item, list | tuple):
            pending.extend(item)
        else:
            found.append(item)
    return found


def outcome(walk, value):
    try:
        return "answer", leaves(walk(value))
    except RecursionError:
        return "RecursionError", None


def main() -> None:
    name, stack, depths = sys.argv[1], int(sys.argv[2]), [int(d) for d in sys.argv[3:]]

    def compare():
        for depth in depths:
            value = nested(name, depth)
            plain, plain_answer = outcome(PLAIN[name], value)
            ours, our_answer = outcome(OURS[name], value)
            if ours == "answer" == plain and our_answer != plain_answer:
                ours = "differs"
            print(depth, plain, ours, flush=True)

    if not stack:
        return compare()
    threading.stack_size(stack)
    thread = threading.Thread(target=compare)
    thread.start()
    thread.join()
