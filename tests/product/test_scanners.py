"""The hand-written scanners find what Python's `re` and `str` find, on seeded random text.

Each scanner stands in for a regular expression or a string method on a hot path; the reference
here is that expression or method, applied as the module's contract describes.
"""

import os
import random
import re

from core.flow_runner import _FILE_EXT_PATTERN, WorkflowEngine, _detect_files_in_result
from core.settings_guard import SUSPICIOUS_PATTERNS, SettingsGuard
from knowledge.document_extract import _extract_text_plain
from knowledge.rag import KnowledgeRAG

CASES = 400

# Characters that tell a careful scanner from a rough one: the whitespace, word characters and
# case folds of Unicode beyond ASCII, line breaks that are not LF, and a lone surrogate.
ODD = [
    "\t", "\x0b", "\x0c", "\r", "\x1c", "\x1f", "\x85", "\xa0", "\u1680", "\u2028", "\u3000",
    "\u200b", "é", "\u0301", "²", "٣", "Ⅻ", "ß", "İ", "ı", "ſ", "\u212a", "Ａ", "汉", "\u4dff",
    "\u9fff", "\ua000", "😀", "\ud800", "_", "-",
]  # fmt: skip


def text_of(rng: random.Random, fragments: list, most: int) -> str:
    return "".join(rng.choice(fragments) for _ in range(rng.randint(0, most)))


# Placeholders ------------------------------------------------------------------------------------

PLACEHOLDER = re.compile(r"\{\{(.*?)\}\}")
CONTEXT = {
    "steps_results": {
        1: {"result": "one {{variables.x}}", "error": None, "status": "success"},
        2: {"result": None, "error": "boom", "status": "failed"},
        -1: {"result": 3.5, "error": None, "status": "success"},
    },
    "variables": {"x": r"\1 {{now}}", "a.b": [1, "two"], "n": 3, "none": None, "1": True},
    "secrets": {"k": "s3cr3t", "empty": ""},
    "agentid": "agent/7",
    "workflow_name": "潮汐",
    "nothing": None,
    "": "the empty key",
}
TEMPLATE_PARTS = [
    "{{", "}}", "{", "}", "\n", " ", ".", "steps", "variables", "secrets", "agentid",
    "workflow_name", "nothing", "1", "2", "-1", "+2", " 3 ", "x", "a.b", "n", "none", "k", "empty",
    "result", "error", "status", "text ", "\\g<0>",
] + ODD  # fmt: skip


def resolve(key: str, context: dict) -> str:
    """A placeholder's text, by the forms of the key in their order."""
    if key.startswith("steps."):
        parts = key.split(".", 2)
        if len(parts) < 3:
            return ""
        try:
            entry = context["steps_results"].get(int(parts[1]), {})
        except ValueError:
            return ""
        value = entry.get(parts[2])
    elif key.startswith(("secrets.", "variables.")):
        family, _, name = key.partition(".")
        value = context[family].get(name)
    else:
        return str(context[key]) if key in context else ""
    return "" if value is None else str(value)


def key_of(rng: random.Random) -> str:
    """A key of each form, now and then malformed, in blanks of any kind."""
    number = rng.choice(["1", "2", "-1", " +2 ", "x", "", "3", "\u0661", "1_0"])
    field = rng.choice(["result", "error", "status", "result.extra", ""])
    key = rng.choice(
        [
            f"steps.{number}.{field}",
            f"steps.{number}",
            "variables." + rng.choice([*CONTEXT["variables"], "missing", ""]),
            "secrets." + rng.choice(["k", "empty", "gone", ""]),
            rng.choice(
                ["agentid", "workflow_name", "nothing", "", "steps", "Agentid", "{x", "a\nb"]
            ),
        ]
    )
    blanks = [" ", "\t", "\u3000", "\x85", "\x1c", "\u200b", "\n"]
    return text_of(rng, blanks, 2) + key + text_of(rng, blanks, 2)


def template_of(rng: random.Random) -> str:
    closings = ["}}", "}}", "}}", "}", "}}}", " }", "\n}}"]
    return "".join(
        "{{" + key_of(rng) + rng.choice(closings)
        if rng.random() < 0.5
        else text_of(rng, TEMPLATE_PARTS, 4)
        for _ in range(rng.randint(0, 8))
    )


def test_placeholders_are_those_of_the_pattern():
    engine, rng = WorkflowEngine(), random.Random(1)
    for _ in range(CASES):
        template = template_of(rng)
        expected = PLACEHOLDER.sub(lambda m: resolve(m.group(1).strip(), CONTEXT), template)
        assert engine._render_template(template, CONTEXT) == expected, repr(template)


# File paths --------------------------------------------------------------------------------------

EXTENSIONS = ["png", "JPEG", "jpg", "Xlsx", "xls", "tar.gz", "TAR.GZ", "7z", "htm", "html", "txt"]


def path_parts(root: str) -> list:
    return [
        root, "/", ".", "-", "a", "b.c", "http", "http:/", " ", "\n", "..", "/.",
        *(f".{extension}" for extension in EXTENSIONS),
        *(f"{root}/d{i}" for i in range(3)),
    ] + ODD  # fmt: skip


def make_files(matches: list, root: str) -> None:
    """Makes a file of every match under `root`, where its directories let it be one."""
    for text in matches:
        if not text.startswith(root + "/"):
            continue
        try:
            os.makedirs(os.path.dirname(text), exist_ok=True)
            open(text, "a").close()
        except (OSError, ValueError, UnicodeError):  # a name that is a directory already, or odd
            pass


def detected(text: str) -> list:
    """The files that the pattern names in `text`, as the contract reads its matches."""
    found = []
    for match in _FILE_EXT_PATTERN.finditer(text):
        start = match.start()
        if start > 4 and text[start - 4 : start] == "http":
            continue
        try:
            is_file = os.path.isfile(match.group())
        except (ValueError, UnicodeError):
            is_file = False
        path = os.path.realpath(match.group()) if is_file else None
        if path and path not in [record["path"] for record in found]:
            found.append({"path": path, "name": os.path.basename(match.group())})
    return found


def test_file_paths_in_a_result_are_the_matches_of_the_pattern(tmp_path, monkeypatch):
    rng = random.Random(2)
    monkeypatch.chdir(tmp_path)
    for extension in EXTENSIONS:  # what a bare extension names, relative to the directory
        (tmp_path / f".{extension}").touch()
    for case in range(CASES):
        root = str(tmp_path / f"case{case}")
        text = text_of(rng, path_parts(root), 25)
        make_files([m.group() for m in _FILE_EXT_PATTERN.finditer(text)], root)
        expected = detected(text)
        assert _detect_files_in_result("shell", text, {}) == expected, repr(text)


# Tokenizer and chunker ---------------------------------------------------------------------------

WORD_PARTS = ["abc", "X9", "Zz", "0", " ", "汉字", "知识库", "\n", ".", "Σ", "Ǆ"] + ODD


def tokens(text: str) -> list:
    found = []
    for run in re.findall("[\u4e00-\u9fff]+", text):
        found += list(run) + [run[i : i + 2] for i in range(len(run) - 1)]
    return found + re.findall("[a-zA-Z0-9]+", text.lower())


def test_tokens_are_those_of_the_patterns():
    rng = random.Random(3)
    for _ in range(CASES):
        text = text_of(rng, WORD_PARTS, 40)
        assert KnowledgeRAG._tokenize(text) == tokens(text), repr(text)


def chunks(text: str, size: int, overlap: int) -> list:
    """Paragraphs joined up to `size`, over-long ones by lines, each chunk after the first with the
    end of the one before it."""
    if not text.strip():
        return []
    paragraphs = [part.strip() for part in re.split(r"\n\s*\n", text)]
    found, current = [], ""

    def carried(emitted: str, joint: str, piece: str) -> str:
        return emitted[-overlap:] + joint + piece if 0 < overlap < len(emitted) else piece

    for paragraph in filter(None, paragraphs):
        if not current:
            current = paragraph
        elif len(current) + len(paragraph) + 2 <= size:
            current += "\n\n" + paragraph
        elif len(paragraph) <= size:
            found.append(current)
            current = carried(current, "\n\n", paragraph)
        else:
            found.append(current)
            current = ""
            for line in paragraph.split("\n"):
                if not current:
                    current = line
                elif len(current) + len(line) + 1 <= size:
                    current += "\n" + line
                else:
                    found.append(current)
                    current = carried(current, "\n", line)
    return found + [current] if current else found


PARAGRAPH_PARTS = ["word ", "longer words here ", "\n", "\n\n", "\n \n", "\r\n\r\n", "\n\t\n"] + ODD


def test_chunks_are_cut_where_the_paragraph_pattern_cuts():
    rng = random.Random(4)
    for _ in range(CASES):
        text = text_of(rng, PARAGRAPH_PARTS, 80)
        size, overlap = rng.choice([1, 10, 30, 80, 500]), rng.choice([-1, 0, 1, 5, 20, 100])
        split = KnowledgeRAG(chunk_size=size, overlap=overlap)._split_text(text)
        assert split == chunks(text, size, overlap), (repr(text), size, overlap)


# Content scan ------------------------------------------------------------------------------------

SUSPICIOUS_PARTS = [
    ";", "|", "`", "$(", ")", "(", "..", "/", "\\", "/etc", "/passwd", "hosts", "eval", "exec",
    "__import__", "os", ".", "system", "popen", "subprocess", "call", "run", "Popen", "rm",
    "sudo", "chmod", "chown", "sh", "bash", "curl", "wget", "nc", "python", "perl", "ruby", "php",
    "RM", "SuDo", "x", "1", " ", "  ", "; rm", ";sudo", "|  sh", "| bash", "`ls rm`", "`x sh",
    "$(id)", "..\\", "../", "/etc/passwd", "/etc/hosts", "eval (", "exec(", "os.system",
    "OS.popen", "os.execv", "subprocess.run", "SUBPROCESS.Popen", "subprocess.call",
]  # fmt: skip


def suspicious_text(rng: random.Random) -> str:
    """Fragments of the patterns, with odd characters slipped in."""
    text = text_of(rng, SUSPICIOUS_PARTS, 8)
    for _ in range(rng.randint(0, 3)):
        at = rng.randint(0, len(text))
        text = text[:at] + rng.choice(ODD) + text[at:]
    return text


def finding(text: str, path: str) -> list:
    for pattern in SUSPICIOUS_PATTERNS:
        if match := pattern.search(text):
            excerpt = text[max(0, match.start() - 20) : match.end() + 20]
            return [f"[{path}] Detected suspicious content: ...{excerpt}..."]
    return []


def test_the_content_scan_finds_the_first_pattern_that_matches(tmp_path):
    guard, rng = SettingsGuard(str(tmp_path / "config.json")), random.Random(5)
    for _ in range(CASES * 5):
        text = suspicious_text(rng)
        assert guard._scan_suspicious(text, "p") == finding(text, "p"), repr(text)


# Line windows ------------------------------------------------------------------------------------

LINE_PARTS = ["line", " ", "\n", "\r\n", "\r", "\r\r\n"] + [c for c in ODD if c != "\ud800"]
RAW_PARTS = [b"\xff", b"\xc3", b"\xe6\xb1", b"\xef\xbb\xbf", b"\xed\xa0\x80"]


def window(path, offset: int, limit: int, max_chars: int) -> dict:
    with open(path, encoding="utf-8", errors="replace") as file:
        lines = file.readlines()
    kept = lines[offset - 1 :] if offset > 0 else lines
    content = "".join(kept[:limit] if limit > 0 else kept)
    truncated = len(content) > max_chars
    if truncated:
        content = f"{content[:max_chars]}\n... [File truncated, total {len(lines)} ]"
    return {
        "content": content,
        "total_units": len(lines),
        "doc_type": "text",
        "truncated": truncated,
    }


def test_a_window_of_lines_is_that_of_the_lines_read(tmp_path):
    rng = random.Random(6)
    path = tmp_path / "lines.txt"
    for _ in range(CASES // 4):
        data = b"".join(
            rng.choice(RAW_PARTS) if rng.random() < 0.05 else rng.choice(LINE_PARTS).encode()
            for _ in range(rng.randint(0, 60))
        )
        path.write_bytes(data)
        for _ in range(8):
            offset, limit = rng.randint(-1, 12), rng.randint(-1, 12)
            max_chars = rng.randint(0, len(data) + 2)
            expected = window(path, offset, limit, max_chars)
            got = _extract_text_plain(str(path), offset, limit, max_chars)
            assert got == expected, (data, offset, limit, max_chars)
