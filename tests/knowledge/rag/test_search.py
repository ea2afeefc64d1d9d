import copy
import pickle
import random

import pytest
from sklearn.feature_extraction.text import TfidfVectorizer

from knowledge.rag import KnowledgeChunk, KnowledgeRAG
from tests.knowledge.rag import plain

WORDS = [f"w{number}" for number in range(40)] + list("知识库检索") + ["知识", "检索库", "!"]


def sentence(generator, most, words=WORDS):
    return " ".join(generator.choices(words, k=generator.randint(1, most)))


def index_of(**documents):
    rag = KnowledgeRAG()
    for path, text in documents.items():
        rag.add_document(path, text)
    return rag


def paths(hits):
    return "".join(hit.file_path for hit in hits)


def test_the_tokenizer_agrees_with_re():
    assert KnowledgeRAG._tokenize("RAG知识, café_2") == ["知", "识", "知识", "rag", "caf", "2"]
    every_character = "".join(f"a{chr(code)}知" for code in range(0x11000))
    assert KnowledgeRAG._tokenize(every_character) == plain.tokenize(every_character)

    generator = random.Random(12)
    alphabets = ["aZ09_ é\0", "aZ9 知识\u4dff\u4e00\u9fff\ua000\u212a\u0130\ud800", "aK知识😀𠀀"]
    for _ in range(5000):
        text = "".join(generator.choices(generator.choice(alphabets), k=generator.randrange(15)))
        assert KnowledgeRAG._tokenize(text) == plain.tokenize(text), ascii(text)


def test_scores_agree_with_scikit_learn():
    generator = random.Random(3)
    texts = {str(number): sentence(generator, 60) for number in range(200)}
    texts["repetitive"] = "w1 " * 70_000 + "w2 " * 255 + "w3 " * 256
    vectorizer = TfidfVectorizer(analyzer=plain.tokenize)
    matrix = vectorizer.fit_transform(texts.values())
    rag = index_of(**texts)
    for query in ["w1", "w2 w2 W3 unknown", "知识库检索 w7"]:
        scores = (matrix @ vectorizer.transform([query]).T).toarray().ravel()
        expected = pytest.approx(dict(zip(texts, scores, strict=True)), abs=1e-9)
        assert {hit.file_path: hit.score for hit in rag.search(query, 1000)} == expected
        assert KnowledgeRAG._compute_tfidf(query, list(texts.items())) == expected


def test_the_ranking_follows_every_change_of_the_documents():
    generator, rag = random.Random(5), KnowledgeRAG(chunk_size=30, overlap=5)
    for step in range(600):
        words = [f"era{step // 50}x{number}" for number in range(40)] + WORDS[-12:]
        path = f"d{generator.randrange(12)}"
        if generator.random() < 0.3:
            rag.remove_document(path)
        else:
            rag.add_document(path, "\n\n".join(sentence(generator, 5, words) for _ in range(4)))
        query = sentence(generator, 4, words)
        expected = plain.rank(query, [(key, chunk.content) for key, chunk in rag._chunks.items()])
        hits = rag.search(query, 1000)
        assert [hit.chunk_id for hit in hits] == [key for key, _ in expected]
        assert [hit.score for hit in hits] == pytest.approx([s for _, s in expected], abs=1e-12)


def test_the_same_words_in_any_order_tie():
    generator = random.Random(7)
    rag = index_of(**{f"other{number}": sentence(generator, 20) for number in range(30)})
    for number in range(10):
        rag.add_document(str(number), " ".join(["wanted", *generator.sample(WORDS, len(WORDS))]))
    hits = rag.search("wanted", 10)
    assert paths(hits) == "0123456789" and len({hit.score for hit in hits}) == 1


@pytest.mark.parametrize(
    "query, top_k, expected",
    [
        ("pear", 3, "bac"),
        ("pear", 10**30, "bac"),
        ("pear", None, "bac"),
        ("pear", 0, ""),
        ("pear", -1, "ba"),
        ("pear", -(10**30), ""),
        ("plum", 3, ""),
        ("?!", 3, ""),
        ("", 3, ""),
    ],
)
def test_zero_scores_fill_the_list_once_anything_matches(query, top_k, expected):
    assert paths(index_of(a="apple", b="pear", c="...").search(query, top_k)) == expected


def test_a_repeated_id_keeps_its_place_and_still_counts_in_the_idf():
    documents = [("a", "gone"), ("b", "x y"), ("c", "x z z y"), ("a", "y x"), ("d", "")]
    scores = KnowledgeRAG._compute_tfidf("x z gone", documents)
    assert list(scores) == ["c", "a", "b", "d"]
    assert scores == pytest.approx(dict(plain.rank("x z gone", documents)), abs=1e-12)
    assert KnowledgeRAG._compute_tfidf("gone", documents) == {}


def test_hits_are_copies():
    rag = index_of(**{"dir/a.md": "x" * 2500})
    (hit,) = rag.search("x" * 2500)
    assert hit == KnowledgeChunk("dir/a.md#chunk_0", "dir/a.md", "a.md", "x" * 2500, 0, 1.0)
    hit.score = 0.123456
    assert hit.to_dict() == vars(hit) | {"content": "x" * 2000, "score": 0.1235}
    assert rag._chunks[hit.chunk_id].score == 0.0


@pytest.mark.parametrize("duplicate", [copy.deepcopy, lambda rag: pickle.loads(pickle.dumps(rag))])
def test_an_index_that_has_been_searched_can_be_copied(duplicate):
    rag = index_of(a="apple", b="pear")
    hits = rag.search("pear")
    twin = duplicate(rag)
    rag._chunks.clear()
    assert (rag.search("pear"), twin.search("pear")) == ([], hits)


def test_a_chunk_that_changes_the_index_while_it_is_read_does_no_harm():
    rag = index_of(a="apple", b="pear")

    class Meddler:
        @property
        def content(self):
            rag._chunks.clear()
            rag.add_document("c", "pear tree")
            assert paths(rag.search("pear")) == "c"
            return "pear"

    rag._chunks["meddler"] = Meddler()
    assert rag.search("pear") == []
    assert paths(rag.search("pear")) == "c"
