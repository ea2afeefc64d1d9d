import logging

import pytest

from knowledge.rag import KnowledgeRAG


@pytest.fixture
def base(tmp_path, caplog):
    caplog.set_level(logging.INFO, "orvalle.knowledge.rag")
    (tmp_path / "kb").mkdir()
    return tmp_path / "kb"


def fill(directory, files):
    for name, content in files.items():
        (directory / name).parent.mkdir(parents=True, exist_ok=True)
        (directory / name).write_bytes(content)


@pytest.mark.parametrize(
    "text, overlap, chunks",
    [
        ("  \n\n\u3000\x1c", 2, []),
        (" a\n \t\x85\x1f\n\r\nb\u3000", 2, ["a\n\nb"]),
        ("1234\n\n知识😀8", 2, ["1234\n\n知识😀8"]),
        ("1234\n\n56789", 2, ["1234", "34\n\n56789"]),
        ("1234\n\n56789", 4, ["1234", "56789"]),
        ("1234\n\n56789", 0, ["1234", "56789"]),
        ("1234\n\n56789", -1, ["1234", "56789"]),
        ("1234\n\n0123\n56789", 2, ["1234", "34\n\n0123\n56789"]),
        ("the first\nparagraph\nstays whole", 2, ["the first\nparagraph\nstays whole"]),
        ("top\n\n1234\n56789\nab\n\nc", 2, ["top", "1234\n56789", "89\nab\n\nc"]),
        ("top\n\na line too long\nand another", 2, ["top", "a line too long", "ng\nand another"]),
    ],
)
def test_splitting(text, overlap, chunks):
    rag = KnowledgeRAG()
    rag.chunk_size, rag.overlap = 10, overlap
    assert rag._split_text(text) == chunks


def test_a_build_reads_the_supported_files_in_path_order(base, caplog):
    texts = {
        ".hidden.txt": b"h",
        "A.MD": b"a",
        "a/z.py": b"z",
        "a-b.js": b"b",
        "dir.md/x.csv": b"x",
    }
    fill(base, texts | {".md": b"no extension", "x.pdf": b"other kind", "blank.txt": b" \n"})
    fill(base, {"long.html": ("知" * 400 + "\r\n\r\n" + "b" * 400 + "\r").encode()})
    (base / "link.txt").symlink_to("A.MD")
    (base / "loop").symlink_to(base)
    rag = KnowledgeRAG(str(base))
    rag.add_document("earlier", "text")

    assert (rag.build_index(), rag.total_chunks, rag.total_documents) == (8, 8, 7)
    files = rag.get_all_files()
    assert [file["path"] for file in files] == [*texts, "link.txt", "long.html"]
    assert files[2] == {"path": "a/z.py", "name": "z.py", "chunks": 1, "size": 1}
    assert files[-1] == {"path": "long.html", "name": "long.html", "chunks": 2, "size": 803}
    assert rag._chunks["long.html#chunk_1"].content == "知" * 50 + "\n\n" + "b" * 400
    assert caplog.messages[-1] == (
        f"Knowledge base index build completed: 7 files, 8 text chunks (dir={base})"
    )

    rag.kb_dir = base / "missing"
    assert (rag.build_index(), rag.total_chunks) == (0, 8)
    assert caplog.messages[-1] == f"Knowledge base directory does not exist: {base}/missing"


@pytest.mark.parametrize(
    "name, content, text",
    [
        ("a.json", rb'{"b":"\u77e5","a":[]}', '{\n  "b": "知",\n  "a": []\n}'),
        ("a.JSON", b'{"a":1}', '{"a":1}'),
        ("a.json", b'\xef\xbb\xbf{"a":1}', '\ufeff{"a":1}'),
        ("a.json", b"[" * 100_000, "[" * 100_000),
        ("a.bin", b"a\xff\0b\r\nc\rd", "a\ufffd\0b\nc\nd"),
    ],
    ids=["json", "other-case", "byte-order-mark", "too-deep", "not-utf-8"],
)
def test_how_a_file_is_read(base, name, content, text):
    fill(base, {name: content})
    rag = KnowledgeRAG(base)
    assert rag.add_document(name) and rag._documents == {name: text}


def test_only_files_inside_the_knowledge_base_are_read(base, caplog, monkeypatch):
    fill(base.parent, {"secret.txt": b"secret", "kb2/x.txt": b"secret", "kb/sub/in.txt": b"in"})
    (base / "link").symlink_to(base.parent / "kb2")
    monkeypatch.chdir(base)
    for rag in (KnowledgeRAG(base), KnowledgeRAG()):
        outside = ["../secret.txt", f"{base.parent}/secret.txt", "../kb2/x.txt"]
        for path in [*outside, "link/../secret.txt", "missing.txt", "sub/in.txt\0"]:
            assert rag.add_document(path) is False
            assert caplog.messages[-1] == f"File does not exist: {rag.kb_dir / path}"
        assert rag.add_document("sub") is False
        assert caplog.messages[-1].startswith(f"Failed to read file {rag.kb_dir / 'sub'}: ")

        assert rag.add_document("../kb/sub/in.txt") and rag.add_document(f"{base}/sub/in.txt")
        assert rag.add_document("../secret.txt", "only a name")
        assert list(rag._documents.values()) == ["in", "in", "only a name"]


def test_a_path_is_found_as_the_system_resolves_it(base, caplog):
    fill(base.parent, {"kb2/y.md": b"outside", "kb2/inner/z.md": b"linked"})
    fill(base, {"x.md": b"top", "y.md": b"top", "sub/x.md": b"below", "sub/deeper/-": b""})
    (base / "up").symlink_to(base / "sub" / "deeper")
    (base / "out").symlink_to(base.parent / "kb2" / "inner")
    for path in ["missing/../x.md", "x.md/../x.md", "out/../y.md"]:
        assert KnowledgeRAG(base).add_document(path) is False
        assert caplog.messages[-1] == f"File does not exist: {base / path}"

    rag = KnowledgeRAG(base)
    for path in ["up/../x.md", "out/z.md", "out/../../kb/y.md"]:
        assert rag.add_document(path)
    assert list(rag._documents.values()) == ["below", "linked", "top"]


def test_replacing_or_removing_a_document_touches_no_other(base, caplog):
    rag = KnowledgeRAG(base, chunk_size=3)
    neighbours = ["a.md#2.md", "a.md#chunk_0", "a.md.bak"]
    for path in ["a.md", *neighbours]:
        rag.add_document(path, "one\n\ntwo")
    caplog.clear()

    assert rag.add_document("a.md", "new")
    assert [file["path"] for file in rag.get_all_files()] == [*neighbours, "a.md"]
    assert (rag.remove_document("a.md"), rag.remove_document("a.md")) == (1, 0)
    assert (rag.total_documents, rag.total_chunks) == (3, 6)
    assert caplog.messages == [
        "Document removed from index: a.md (2 chunks)",
        "Document added to index: a.md (1 chunks)",
        "Document removed from index: a.md (1 chunks)",
    ]


def test_a_replacement_that_fails_keeps_the_old_text():
    rag = KnowledgeRAG()
    rag.add_document("a", "old")
    assert rag.add_document("a", "   ") is False
    rag.chunk_size = None
    with pytest.raises(TypeError):
        rag.add_document("a", "new")
    assert [hit.content for hit in rag.search("old")] == ["old"]
