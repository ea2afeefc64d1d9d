import copy
import dataclasses
import gc
import itertools
import pickle
import random
import types
import weakref

import pytest
from sklearn.feature_extraction.text import TfidfVectorizer

from knowledge.rag import KnowledgeChunk, KnowledgeRAG
from tests.isolated import run_python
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


def test_a_short_list_is_the_head_of_the_whole_ranking():
    generator = random.Random(9)
    texts = [sentence(generator, 12, WORDS[:8]) for _ in range(40)]
    texts += [generator.choice(texts) for _ in range(60)] + ["unrelated"] * 50  # ties and zeros
    generator.shuffle(texts)
    rag = index_of(**{f"{number:03}": text for number, text in enumerate(texts)})
    pairs = [(key, chunk.content) for key, chunk in rag._chunks.items()]
    for query in ["w1", "w2 w3 w3", "w0 w1 w2 w3 w4 w5 w6 w7", "unrelated w5"]:
        whole = [(hit.chunk_id, hit.score) for hit in rag.search(query, None)]
        assert [key for key, _ in whole] == [key for key, _ in plain.rank(query, pairs)]
        for top_k in [1, 2, 5, 30, 63, 64, 65, 100, 149, 150]:
            assert [(hit.chunk_id, hit.score) for hit in rag.search(query, top_k)] == whole[:top_k]


def counted(*counts):
    terms = "abcd"[: len(counts)]
    return " ".join(term for term, count in zip(terms, counts, strict=True) for _ in range(count))


# Texts that hold the same counts over the query's terms, each of whose scores is a sum of products
# that a plain sum rounds differently by their order; 68 texts of other words make the idf one where
# it does. Of the last, more tie than a short list holds, and some of the first have plain sums
# below those of later ones.
TIES = {
    "another order": ("a b c", [counted(1, 1, 4), counted(1, 4, 1)]),
    "counts above 255": ("a b c", [counted(*c) for c in itertools.permutations([256, 1, 2])]),
    "six permutations": ("a b c", [counted(*c) for c in itertools.permutations([1, 2, 3])]),
    "more than the list": ("a b c d", [counted(*c) for c in itertools.permutations([1, 2, 3, 5])]),
}

# How a ranking is had: by a search with a short list or with the full sort, or by the scoring.
RANKINGS = {
    "a short list": lambda rag, query, pairs: [(h.chunk_id, h.score) for h in rag.search(query, 5)],
    "the full sort": lambda rag, query, pairs: [
        (h.chunk_id, h.score) for h in rag.search(query, None)
    ],
    "the scoring": lambda rag, query, pairs: list(
        KnowledgeRAG._compute_tfidf(query, pairs).items()
    ),
}


@pytest.mark.parametrize("tokenizer", [None, str.split], ids=["own tokenizer", "str.split"])
@pytest.mark.parametrize("ranking", RANKINGS.values(), ids=RANKINGS)
@pytest.mark.parametrize("query, tied", TIES.values(), ids=TIES)
def test_equal_weights_in_any_order_score_alike(query, tied, ranking, tokenizer, monkeypatch):
    texts = [f"other{number}" for number in range(68)] + tied
    pairs = [(f"{number}#chunk_0", text) for number, text in enumerate(texts)]
    rag = index_of(**{str(number): text for number, text in enumerate(texts)})
    if tokenizer:
        monkeypatch.setattr(KnowledgeRAG, "_tokenize", tokenizer)
    expected = plain.rank(query, pairs, tokenizer or plain.tokenize)
    assert len({score for _, score in expected[: len(tied)]}) == 1
    ranked = ranking(rag, query, pairs)
    assert ranked == expected[: len(ranked)] and len(ranked) in (5, len(texts))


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


@pytest.mark.parametrize(
    "duplicate", [copy.copy, copy.deepcopy, lambda rag: pickle.loads(pickle.dumps(rag))]
)
def test_an_index_that_has_been_searched_can_be_copied(duplicate):
    rag = index_of(a="apple", b="pear")
    hits = rag.search("pear")
    assert list(vars(rag)) == ["kb_dir", "chunk_size", "overlap", "_chunks", "_documents"]
    twin = duplicate(rag)
    rag._chunks = {}
    assert (rag.search("pear"), twin.search("pear")) == ([], hits)


class Slotted:
    __slots__ = ("chunk_id", "file_path", "file_name", "content", "chunk_index")

    def __init__(self, chunk):
        for name in self.__slots__:
            setattr(self, name, getattr(chunk, name))


class Live(types.SimpleNamespace):
    content = property(lambda self: self.words[0])  # from a list, which no watcher sees


def live(chunk):
    fields = {name: value for name, value in vars(chunk).items() if name != "content"}
    return Live(**fields, words=[chunk.content])


def zebra(chunk):
    return dataclasses.replace(chunk, content="zebra")


def namespace(chunk):
    return types.SimpleNamespace(**vars(chunk))


def reads_zebra(kind):
    kind.content = property(lambda _: "zebra", lambda *_: None)  # as do the hits, made of it


def after_a_failure(rag, chunk):
    chunk.content = 5
    with pytest.raises(TypeError):
        rag.search("apple")
    chunk.content = "zebra"


# What the chunk "a#chunk_0" is made, and how it then comes to read "zebra".
CHANGES = {
    "its attribute": (None, lambda rag, chunk: setattr(chunk, "content", "zebra")),
    "its dict": (None, lambda rag, chunk: vars(chunk).update(content="zebra")),
    "a new dict": (None, lambda rag, chunk: setattr(chunk, "__dict__", vars(zebra(chunk)))),
    "a deletion": (None, lambda rag, chunk: delattr(chunk, "content")),
    "a new chunk": (None, lambda rag, chunk: rag._chunks.update({chunk.chunk_id: zebra(chunk)})),
    "a new map": (None, lambda rag, chunk: setattr(rag, "_chunks", {chunk.chunk_id: zebra(chunk)})),
    "a namespace": (namespace, lambda rag, chunk: setattr(chunk, "content", "zebra")),
    "slots": (Slotted, lambda rag, chunk: setattr(chunk, "content", "zebra")),
    "a property": (live, lambda rag, chunk: chunk.words.__setitem__(0, "zebra")),
    "its class": (None, lambda rag, chunk: reads_zebra(type(chunk))),
    "after a failure": (None, after_a_failure),
}


def assert_fresh(rag, queries):
    for query in queries:
        fresh = plain.rank(query, [(key, chunk.content) for key, chunk in rag._chunks.items()])
        hits = rag.search(query, 10)
        assert [hit.chunk_id for hit in hits] == [key for key, _ in fresh], query
        assert [hit.score for hit in hits] == pytest.approx([s for _, s in fresh], abs=1e-12)


@pytest.mark.parametrize("kind, change", CHANGES.values(), ids=CHANGES)
def test_a_search_sees_every_change_of_a_chunk(kind, change, monkeypatch):
    monkeypatch.setattr(KnowledgeChunk, "content", KnowledgeChunk.content)  # undone after
    rag = index_of(a="apple tree", b="pear tree", c="plum")
    if kind:
        rag._chunks["a#chunk_0"] = kind(rag._chunks["a#chunk_0"])
    twin = copy.copy(rag)
    assert paths(rag.search("apple")) + paths(twin.search("apple")) == "abcabc"
    change(rag, rag._chunks["a#chunk_0"])
    assert_fresh(rag, ["zebra", "apple", "tree"])
    assert_fresh(twin, ["zebra", "apple", "tree"])


class Trap(str):
    """A key with the hash of "content" that equals nothing. Looking "content" up in a dict that
    holds it calls `__eq__`, which makes the armed change once."""

    __hash__ = str.__hash__

    def __eq__(self, other):
        change, self.change = getattr(self, "change", None), None
        if change:
            change()
        return False


class Zebra(KnowledgeChunk):
    content = property(lambda _: "zebra", lambda *_: None)  # as do the hits, made of it


def zebra_attributes(chunk, name):
    return "zebra" if name == "content" else object.__getattribute__(chunk, name)


# What the trap does to the chunk "a#chunk_0" and its class, so that the chunk reads "zebra".
TRAPPED_CHANGES = {
    "a property": lambda kind, chunk: setattr(kind, "content", Zebra.content),
    "a __getattribute__": lambda kind, chunk: setattr(kind, "__getattribute__", zebra_attributes),
    "new __bases__": lambda kind, chunk: setattr(kind, "__bases__", (Zebra,)),
    "a new __class__": lambda kind, chunk: setattr(chunk, "__class__", Zebra),
    "a new __dict__": lambda kind, chunk: setattr(chunk, "__dict__", vars(zebra(chunk))),
}


@pytest.mark.parametrize("where", ["a base's namespace", "the chunk's dict"])
@pytest.mark.parametrize("change", TRAPPED_CHANGES.values(), ids=TRAPPED_CHANGES)
def test_a_change_made_while_a_chunk_is_read_counts(where, change):
    trap = Trap("content")
    base = type("Base", (KnowledgeChunk,), {trap: None} if where == "a base's namespace" else {})

    class Chunk(base):
        pass

    rag = index_of(a="apple tree", b="pear tree", c="plum")
    chunk = Chunk(**vars(rag._chunks["a#chunk_0"]))
    if where == "the chunk's dict":
        chunk.__dict__ = {trap: None, **vars(chunk)}  # met first, as it came first
    rag._chunks["a#chunk_0"] = chunk
    trap.kept = vars(chunk)  # lives on, so that its end tells of nothing
    trap.change = lambda: change(Chunk, chunk)
    assert paths(rag.search("zebra")) == "abc"
    assert trap.change is None  # made by that search
    assert_fresh(rag, ["zebra", "apple", "tree"] * 2)


class Raised(Exception):
    """A chunk whose dict lies at an offset inside it, not before it as a dataclass's does."""


def raised(chunk):
    made = Raised()
    made.__dict__.update(vars(chunk))
    return made


def a_property(chunk, kept):
    chunk.__class__ = type("Zebra", (type(chunk),), {"content": property(lambda _: "zebra")})


def a_class_attribute(chunk, kept):  # which the chunk's own value no longer hides
    kept.append(vars(chunk))
    chunk.__dict__ = {name: value for name, value in vars(chunk).items() if name != "content"}
    chunk.__class__ = type("Tagged", (type(chunk),), {"content": "zebra"})


def a_new_dict(chunk, kept):
    chunk.__dict__ = {**vars(chunk), "content": "zebra"}


def a_new_dict_the_old_one_kept(chunk, kept):
    kept.append(vars(chunk))
    a_new_dict(chunk, kept)


# What the chunk "a#chunk_0" is given between two searches, so that it reads "zebra". Each dict that
# it had is kept alive in `kept`, but for the last change, whose old dict tells of its end.
UNTOLD_CHANGES = {
    "a new class with a property": a_property,
    "a new class with a class attribute": a_class_attribute,
    "a new dict, the old one kept": a_new_dict_the_old_one_kept,
    "a new dict, the old one gone": a_new_dict,
}


@pytest.mark.parametrize("kind", [lambda chunk: chunk, raised], ids=["a dataclass", "an exception"])
@pytest.mark.parametrize("change", UNTOLD_CHANGES.values(), ids=UNTOLD_CHANGES)
def test_a_new_class_or_dict_given_between_searches_counts(kind, change):
    rag = index_of(a="apple tree", b="pear tree", c="plum")
    chunk = rag._chunks["a#chunk_0"] = kind(rag._chunks["a#chunk_0"])
    assert paths(rag.search("apple")) == "abc"
    kept = []
    change(chunk, kept)
    assert chunk.content == "zebra"
    fresh = KnowledgeRAG()
    fresh._chunks = dict(rag._chunks)
    for query in ["zebra", "apple", "tree"] * 2:
        assert rag.search(query, 10) == fresh.search(query, 10), query


def test_the_cache_goes_with_its_index():
    class Key(str):
        pass

    rag, key = index_of(a="apple"), Key("b")
    rag._chunks[key] = KnowledgeChunk(content="apple")
    assert len(rag.search("apple")) == 2
    gone = weakref.ref(key)
    del rag, key
    gc.collect()
    assert gone() is None


# Searches, with every watcher of the interpreter taken beforehand, or prints how many it took.
WATCHERS_PROBE = """
import sys, _testcapi
from knowledge.rag import KnowledgeRAG

KINDS = [(_testcapi.add_dict_watcher, _testcapi.clear_dict_watcher),
         (_testcapi.add_type_watcher, _testcapi.clear_type_watcher)]

def take_all(add):
    taken = []
    try:
        while True:
            taken.append(add(0))
    except RuntimeError:
        return taken

def spare():
    counts = []
    for add, clear in KINDS:
        taken = take_all(add)
        counts.append(len(taken))
        for watcher in taken:
            clear(watcher)
    return counts

def search():
    rag = KnowledgeRAG()
    rag.add_document("a", "apple")
    rag.add_document("b", "pear")
    assert [hit.file_path for hit in rag.search("apple")] == ["a", "b"]
    rag._chunks["a#chunk_0"].content = "zebra"
    assert [hit.file_path for hit in rag.search("zebra")] == ["a", "b"]
    assert rag.search("apple") == []

if sys.argv[1] == "none":
    for add, _ in KINDS:
        take_all(add)
    search()
else:
    before = spare()
    for _ in range(3):
        search()
    print([was - now for was, now in zip(before, spare())])
"""


@pytest.mark.parametrize("left, printed", [("none", ""), ("some", "[1, 1]\n")])
def test_a_module_takes_one_watcher_of_a_kind_and_can_do_without(left, printed):
    result = run_python(WATCHERS_PROBE, left)
    assert (result.returncode, result.stdout) == (0, printed), result.stderr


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


def test_a_scoring_put_in_place_of_the_own_ranks_the_hits():
    class Reversed(KnowledgeRAG):
        def _compute_tfidf(self, query, documents):
            self.asked = (query, documents)
            return {"b#chunk_0": 0.25, "gone": 0.5, "a#chunk_0": 0.75}

    rag = Reversed()
    for path, text in {"a": "apple", "b": "apple pie"}.items():
        rag.add_document(path, text)
    assert [(hit.file_path, hit.score) for hit in rag.search("pie")] == [("b", 0.25), ("a", 0.75)]
    assert rag.asked == ("pie", [("a#chunk_0", "apple"), ("b#chunk_0", "apple pie")])
    assert paths(rag.search("pie", -1)) == "b"  # the leading entries, of which "gone" is none

    plain_rag = index_of(a="apple", b="apple pie")
    assert paths(plain_rag.search("pie")) == "ba"
    plain_rag._compute_tfidf = lambda query, documents: {"a#chunk_0": 2.0}
    assert [(hit.file_path, hit.score) for hit in plain_rag.search("pie")] == [("a", 2.0)]


def test_an_empty_index_scores_nothing():
    class Recording(KnowledgeRAG):
        def _compute_tfidf(self, query, documents):
            self.asked.append(documents)
            return {}

    rag = Recording()
    rag.asked = []
    assert rag.search("apple") == [] and rag.asked == []


class Subclass(KnowledgeRAG):
    pass


# Where a tokenizer is put in place of the own: what searches there, and what holds the tokenizer.
TOKENIZER_PLACES = {
    "the class": (KnowledgeRAG, lambda rag: KnowledgeRAG),
    "a subclass": (Subclass, lambda rag: Subclass),
    "the instance": (KnowledgeRAG, lambda rag: rag),
}

APPLES = [("0#chunk_0", "Apple pie"), ("1#chunk_0", "apple tart"), ("2#chunk_0", "pie")]


@pytest.mark.parametrize("kind, holder", TOKENIZER_PLACES.values(), ids=TOKENIZER_PLACES)
def test_a_search_ranks_with_the_tokenizer_in_place_of_the_own(kind, holder, monkeypatch):
    rag = kind()
    for key, text in APPLES:
        rag.add_document(key.split("#")[0], text)

    def ranks(scores, expected):
        assert list(scores) == [key for key, _ in expected]
        assert scores == pytest.approx(dict(expected), abs=1e-12)

    native = plain.rank("Apple", APPLES)
    ranks({hit.chunk_id: hit.score for hit in rag.search("Apple")}, native)  # kept by the index
    monkeypatch.setattr(holder(rag), "_tokenize", str.split)
    split = plain.rank("Apple", APPLES, str.split)
    assert [score > 0 for _, score in split] == [True, False, False]
    ranks({hit.chunk_id: hit.score for hit in rag.search("Apple")}, split)
    scored = KnowledgeRAG._compute_tfidf("Apple", APPLES)  # through the class, as scoring has it
    ranks(scored, split if holder(rag) is KnowledgeRAG else native)
    monkeypatch.undo()
    ranks({hit.chunk_id: hit.score for hit in rag.search("Apple")}, native)


def test_a_tokenizer_put_in_place_while_the_chunks_are_read_ranks_that_search(monkeypatch):
    class Replacing(Live):
        @property
        def content(self):
            monkeypatch.setattr(KnowledgeRAG, "_tokenize", str.split)
            return "Apple tart"

    rag = index_of(a="Apple pie")
    assert paths(rag.search("apple")) == "a"
    rag._chunks["b"] = Replacing(chunk_id="b", file_path="b", file_name="b", chunk_index=0)
    assert paths(rag.search("apple")) == ""
    assert paths(rag.search("Apple")) == "ab"


class Chunks(dict):
    pass


def a_chunk(rag):
    rag._chunks["a#chunk_0"].index = rag


def a_map_of_a_subclass(rag):
    rag._chunks = Chunks(rag._chunks)
    rag._chunks.index = rag


def an_id_of_a_subclass(rag):
    class Key(str):
        pass

    key = Key("c")
    key.index = rag
    rag._chunks[key] = KnowledgeChunk(content="apple")


def the_class_of_a_chunk(rag):
    @dataclasses.dataclass
    class Chunk(KnowledgeChunk):
        pass

    Chunk.index = rag
    rag._chunks["a#chunk_0"] = Chunk(**vars(rag._chunks["a#chunk_0"]))


@pytest.mark.parametrize(
    "refer_back", [a_chunk, a_map_of_a_subclass, an_id_of_a_subclass, the_class_of_a_chunk]
)
def test_an_index_that_something_of_it_refers_back_to_is_collected(refer_back):
    rag = index_of(a="apple", b="pear")
    refer_back(rag)
    assert rag.search("apple")[0].file_path == "a"
    gone = weakref.ref(rag)
    del rag
    gc.collect()
    assert gone() is None


# Calls the callback that ends the index's cache while the index lives, between searches and while
# a search reads the chunks, then prints whether the cache was still there and went with the index.
CALLBACK_PROBE = """
import gc, sys, types, weakref
from knowledge.rag import KnowledgeRAG

class Dead:
    pass

def end_the_cache(reference=None):
    ours, = weakref.getweakrefs(rag)
    ours.__callback__(reference or ours)

class Meddler(types.SimpleNamespace):
    @property
    def content(self):
        end_the_cache()
        return "pear"

rag = KnowledgeRAG()
rag.add_document("a", "apple")
rag.add_document("b", "pear")
text = rag._chunks["a#chunk_0"].content
unkept = sys.getrefcount(text)
assert [hit.file_path for hit in rag.search("pear")] == ["b", "a"]
end_the_cache()
end_the_cache(weakref.ref(Dead()))
rag._chunks["m"] = Meddler(chunk_id="m", file_path="m", file_name="m", chunk_index=0)
for _ in range(3):
    assert [hit.file_path for hit in rag.search("pear")] == ["b", "m", "a"]
kept = sys.getrefcount(text) - unkept
gone = weakref.ref(rag)
del rag
gc.collect()
print(kept, sys.getrefcount(text) - unkept, gone() is None)
"""


def test_the_cache_ends_only_with_its_index():
    result = run_python(CALLBACK_PROBE)
    assert (result.returncode, result.stdout) == (0, "1 -1 True\n"), result.stderr
