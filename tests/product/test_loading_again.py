"""A module loaded a second time, or in another interpreter, leaves the first one whole."""

import pytest

from tests.isolated import run_python


def test_a_module_imported_again_shares_the_first_ones_classes():
    child = run_python(
        """
        import sys
        import knowledge.rag as first

        old = first.KnowledgeRAG()
        old.add_document("a.txt", "tide tables for the harbour")
        del sys.modules["knowledge.rag"]
        import knowledge.rag as second

        assert second is not first and second.__name__ == "knowledge.rag"
        assert second.__doc__ == first.__doc__ and second.__spec__ is not first.__spec__
        assert second.KnowledgeChunk is first.KnowledgeChunk
        old.add_document("b.txt", "harbour tide")
        new = second.KnowledgeRAG()
        new.add_document("c.txt", "tide")
        for rag in (old, new):
            hits = rag.search("tide", 5)
            assert hits and all(type(hit) is first.KnowledgeChunk for hit in hits), hits
        print(sorted(hit.file_path for hit in old.search("tide", 5)), new.search("tide", 5)[0].file_path)
        """
    )
    assert child.returncode == 0, child.stderr
    assert child.stdout.split("\n")[0] == "['a.txt', 'b.txt'] c.txt"


@pytest.mark.parametrize("module", ["knowledge.rag", "core.flow_runner"])
def test_another_interpreter_is_refused_and_the_main_ones_copy_stays_whole(module):
    child = run_python(
        f"""
        import _xxsubinterpreters as interpreters
        import {module}
        import knowledge.rag

        before = knowledge.rag.KnowledgeRAG()
        before.add_document("a.txt", "tide")
        other = interpreters.create(isolated=False)
        try:
            interpreters.run_string(other, "import {module}")
        except interpreters.RunFailedError as error:
            print(error)
        interpreters.destroy(other)
        after = knowledge.rag.KnowledgeRAG()
        after.add_document("b.txt", "tide")
        for rag in (before, after):
            [hit] = rag.search("tide", 5)
            assert type(hit) is knowledge.rag.KnowledgeChunk
        print("whole")
        """
    )
    assert child.returncode == 0, child.stderr
    assert child.stdout.splitlines() == [
        f"<class 'ImportError'>: module {module} runs in the main interpreter only",
        "whole",
    ]
