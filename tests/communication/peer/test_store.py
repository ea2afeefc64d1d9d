import dataclasses
import json
import time

import pytest

from communication.peer import Peer, PeerStore
from tests.failing_writes import disk_full_after, refused_for_directories

ALLOWED = {"send_messages": True, "receive_messages": True}


@pytest.fixture
def file(tmp_path):
    return tmp_path / "peers.json"


def ids(peers):
    return [peer.agent_id for peer in peers]


def test_a_peer_is_a_plain_record():
    peer = Peer("a", "key")
    assert dataclasses.astuple(peer) == ("a", "key", "", 0.0, ALLOWED, 0.0, False)
    assert list(peer.to_dict().items()) == list(dataclasses.asdict(peer).items())
    assert peer.to_dict()["permissions"] is peer.permissions is not Peer("b", "").permissions
    assert Peer.from_dict({"agent_id": "a", "public_key": "key", "other": 1}) == peer
    assert Peer.from_dict({"permissions": {}, "online": None}) == Peer("", "", "", 0, {}, 0, None)


@pytest.mark.parametrize(
    "path, location",
    [
        ("a/b", "a/b/peers.json"),
        (".hidden", ".hidden/peers.json"),
        ("dot.", "dot./peers.json"),
        ("~/known.db", "~/known.db"),
    ],
)
def test_the_file_appears_with_the_first_change(tmp_path, monkeypatch, path, location):
    monkeypatch.chdir(tmp_path)
    store = PeerStore(path)
    assert (store.remove_peer("a"), store.update_peer("a", online=True)) == (False, False)
    assert (store.set_online("a", True), store.get_peer("a")) == (None, None)
    assert list(tmp_path.iterdir()) == []

    peer, before = Peer("a", "key", "张三"), time.time()
    assert store.add_peer(peer) is True
    text = (tmp_path / location).read_text()
    saved_at = json.loads(text)["updated_at"]
    document = {"peers": [peer.to_dict()], "updated_at": saved_at}
    assert text == json.dumps(document, indent=2, ensure_ascii=False)
    assert before <= peer.added_at <= saved_at <= time.time()


def test_changes_keep_their_order_and_reach_the_file(file):
    store, twin = PeerStore(file), Peer("b", "other key")
    a, b, c = (Peer(name, "key", added_at=5) for name in "abc")
    assert [store.add_peer(peer) for peer in (a, b, c, twin)] == [True, True, True, False]
    assert (b.added_at, twin.added_at) == (5, 0)
    assert store.get_peer("b") is b

    def reloaded():
        return PeerStore(file).list_peers()

    assert store.remove_peer("a") is True
    assert reloaded() == [b, c]
    store.add_peer(a)
    b.display_name = "changed in place"
    assert store.update_peer("c", online=1, unknown=2, to_dict=None, __class__=int) is True
    assert (type(c.online), c.last_seen, hasattr(c, "unknown")) == (int, 0, False)
    assert reloaded() == [b, c, a]

    store.set_online("a", "yes")
    seen = a.last_seen
    assert a.online is True and seen > 0
    assert ids(store.get_online_peers()) == ["c", "a"]
    store.set_online("a", 0)
    assert (reloaded()[2].online, reloaded()[2].last_seen, store.peer_count()) == (False, seen, 3)


def test_loading_drops_nameless_entries_and_keeps_the_later_of_two(file):
    entries = [{"agent_id": name} for name in ("a", "", None, "b")]
    file.write_text(json.dumps({"peers": [*entries, {}, {"agent_id": "a", "public_key": "new"}]}))
    assert PeerStore(file).list_peers() == [Peer("a", "new"), Peer("b", "")]
    file.write_text("{}")
    assert PeerStore(file).peer_count() == 0


@pytest.mark.parametrize("content", [b"", b'{"peers": [{"agent_id": "a"'])
def test_each_file_that_failed_to_load_is_set_aside_once_under_a_name_of_its_own(file, content):
    damaged = [content, content + b" "]
    for copy in damaged:
        file.write_bytes(copy)
        before = sorted(file.parent.iterdir())
        store = PeerStore(file)
        assert (store.list_peers(), sorted(file.parent.iterdir())) == ([], before)
        store.add_peer(Peer("b", ""))
        store.add_peer(Peer("c", ""))
        assert ids(PeerStore(file).list_peers()) == ["b", "c"]
    kept = sorted(copy.read_bytes() for copy in file.parent.glob("peers.json.corrupt-*"))
    assert kept == damaged and len(list(file.parent.iterdir())) == 3


@pytest.mark.parametrize(
    "content, error",
    [
        (b"\xff", UnicodeDecodeError),
        (b"[]", AttributeError),
        (b'{"peers": [1]}', AttributeError),
        (b"[" * 100_000, RecursionError),
    ],
    ids=["encoding", "array", "entry", "depth"],
)
def test_a_file_of_another_kind_is_refused(file, content, error):
    file.write_bytes(content)
    with pytest.raises(error):
        PeerStore(file)


@pytest.mark.parametrize("value, error", [(object(), TypeError), ("\ud800", UnicodeEncodeError)])
def test_a_failed_save_keeps_the_file_and_the_change(file, value, error):
    store = PeerStore(file)
    store.add_peer(Peer("a", ""))
    before = file.read_bytes()
    with pytest.raises(error):
        store.update_peer("a", display_name=value)
    assert (file.read_bytes(), store.get_peer("a").display_name) == (before, value)


@pytest.mark.parametrize(
    "failure", [refused_for_directories, lambda: disk_full_after(10)], ids=["unsynced", "full"]
)
@pytest.mark.parametrize("damaged", [False, True], ids=["loaded", "damaged"])
def test_a_failed_write_leaves_the_file_as_it_was(file, failure, damaged):
    if damaged:
        file.write_bytes(b"{")
    else:
        PeerStore(file).add_peer(Peer("a", ""))
    before, store = file.read_bytes(), PeerStore(file)
    with failure(), pytest.raises(OSError):
        store.add_peer(Peer("b", ""))
    assert list(file.parent.iterdir()) == [file] and file.read_bytes() == before

    store.add_peer(Peer("c", ""))
    assert ids(PeerStore(file).list_peers()) == ["a", "b", "c"][damaged:]
    kept = [copy.read_bytes() for copy in file.parent.glob("peers.json.corrupt-*")]
    assert kept == [before] * damaged


def test_a_directory_in_the_place_of_the_file_is_left_alone(file):
    file.mkdir()
    store = PeerStore(file)
    with pytest.raises(OSError):
        store.add_peer(Peer("a", ""))
    assert file.is_dir() and list(file.parent.iterdir()) == [file]
