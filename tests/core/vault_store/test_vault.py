import errno
import json
import logging
import stat
import threading
from concurrent.futures import ThreadPoolExecutor
from datetime import datetime
from pathlib import Path

import pytest
from cryptography.fernet import Fernet

from core.vault_store import VaultStore
from tests.failing_writes import disk_full_after, kill_while_writing, refused_for_directories


@pytest.fixture
def vault(tmp_path, caplog):
    caplog.set_level(logging.INFO, "core.vault_store")
    return VaultStore(tmp_path)


@pytest.fixture
def key_file(tmp_path):
    return tmp_path / "secrets/.master_key"


@pytest.fixture
def global_file(tmp_path):
    file = tmp_path / "secrets/_global/secrets.json"
    file.parent.mkdir(parents=True)
    return file


def test_reading_an_empty_vault_creates_nothing(home):
    vault = VaultStore()
    assert vault._master_key_path == home / ".orvalle/data/secrets/.master_key"
    assert (vault.list_secrets(), vault.list_all_agents_with_secrets()) == ([], [])
    assert (vault.get_secret("a", "3"), vault.get_all_secrets_for_agent("3")) == (None, {})
    assert list(home.iterdir()) == []


def test_the_files_are_private_and_open_with_plain_fernet(vault, key_file, global_file, caplog):
    result = vault.set_secret("密钥-1_", "pässword-1234", description="说明")
    assert result == {"ok": True, "name": "密钥-1_", "value": "päss****1234"}

    key, text = key_file.read_bytes(), global_file.read_text()
    entry = json.loads(text)["密钥-1_"]
    assert text == json.dumps({"密钥-1_": entry}, indent=2, ensure_ascii=False)
    assert list(entry) == ["value", "description", "created_at", "updated_at"]
    assert len(key) == 44 and Fernet(key).decrypt(entry["value"]).decode() == "pässword-1234"
    assert entry["updated_at"] == datetime.fromisoformat(entry["created_at"]).isoformat()
    assert {stat.S_IMODE(file.stat().st_mode) for file in (key_file, global_file)} == {0o600}
    assert caplog.messages == [
        "Vault store: generated new master encryption key",
        "Vault store: Added secret [密钥-1_] (agent=_global)",
    ]


def test_files_written_with_plain_fernet_are_read(vault, key_file, global_file):
    key = Fernet.generate_key()
    key_file.write_bytes(key + b"\n")
    ancient = Fernet(key).encrypt_at_time(b"123456789", 0).decode()
    foreign = Fernet(Fernet.generate_key()).encrypt(b"x").decode()
    damaged = {"foreign": {"value": foreign}, "wide": {"value": "é"}, "bare": {}, "odd": 5}
    global_file.write_text(json.dumps({"good": {"value": ancient}} | damaged))

    first, *others = vault.list_secrets()
    blank = dict.fromkeys(["description", "created_at", "updated_at"], "")
    assert list(first.items()) == [("name", "good"), *blank.items(), ("value", "1234****6789")]
    assert [item["value"] for item in others] == ["****(DecryptFailed)"] * 4
    unmasked = [item["value"] for item in vault.list_secrets(mask=False)]
    assert unmasked == ["123456789"] + ["(DecryptFailed)"] * 4
    assert vault.get_all_secrets_for_agent("_global") == {"good": "123456789"}
    assert vault.set_secret("odd", "mended")["ok"] and vault.get_secret("odd") == "mended"


@pytest.mark.parametrize(
    "value, masked", [("", ""), ("密" * 8, "****"), ("密码abcde😀f", "密码ab****de😀f")]
)
def test_masking_counts_characters(value, masked):
    assert VaultStore.mask_value(value) == masked


def test_an_update_keeps_its_place_and_its_creation_time(vault, caplog):
    vault.set_secret("a", "1", "3", "first")
    vault.set_secret("b", "2", "3")
    before = vault.list_secrets("3")[0]
    vault.set_secret("a", "", "3")
    after = vault.list_secrets("3", mask=False)[0]
    assert after == before | {"description": "", "value": "", "updated_at": after["updated_at"]}
    assert after["updated_at"] > before["updated_at"]
    assert caplog.messages[-1] == "Vault store: upperdated secret [a] (agent=3)"


def test_an_agent_sees_its_own_secrets_over_the_global_ones(vault, tmp_path):
    for name in ("shared", "hidden", "broken"):
        vault.set_secret(name, "global")
    vault.set_secret("own", "mine", "3")
    vault.set_secret("hidden", "", "3")
    file = tmp_path / "secrets/3/secrets.json"
    file.write_text(json.dumps(json.loads(file.read_text()) | {"broken": None}))

    names = ["shared", "hidden", "broken", "own"]
    assert [vault.get_secret(name, "3") for name in names] == ["global", "", None, "mine"]
    merged = vault.get_all_secrets_for_agent("3")
    assert list(merged.items()) == list(zip(names, ["global", "", "global", "mine"], strict=True))
    assert vault.get_secret("own") is None


def test_a_scope_outlives_its_last_secret(vault, tmp_path, caplog):
    for scope in ("a", "_global", "Z", "10"):
        vault.set_secret("key", "value", scope)
    (tmp_path / "secrets/no-file").mkdir()
    assert vault.delete_secret("key", "a") == {"ok": True}
    assert vault.delete_secret("key", "a") == {"ok": False, "error": "Secretdoes not exist: key"}
    assert caplog.messages[-1] == "Vault store: deleted secret [key] (agent=a)"
    assert (tmp_path / "secrets/a/secrets.json").read_text() == "{}"
    assert vault.list_all_agents_with_secrets() == ["10", "Z", "_global", "a"]


@pytest.mark.parametrize("name", ["", "a b", "a.b", "a\n", "e\u0301", "\ud800", None])
def test_a_bad_name_is_refused_before_the_agent_path_is_looked_at(vault, name):
    error = "Secret name only allows letters, numbers, underscores and hyphens"
    assert vault.set_secret(name, "value", "../x") == {"ok": False, "error": error}


@pytest.mark.parametrize("agent", ["", "a..b", "dept/member", "a\\b"])
def test_every_operation_refuses_a_bad_agent_path(vault, agent):
    for operation, *arguments in [
        (vault.list_secrets,),
        (vault.get_all_secrets_for_agent,),
        (vault.get_secret, "a"),
        (vault.delete_secret, "a"),
        (vault.set_secret, "a", "b"),
    ]:
        with pytest.raises(ValueError) as raised:
            operation(*arguments, agent_path=agent)
        assert str(raised.value) == f"Illegalagent_path: {agent}"


def test_a_nul_does_not_turn_one_agent_into_another(vault):
    vault.set_secret("a", "of 3", "3")
    assert vault.get_secret("a", "3\0x") is None
    with pytest.raises(ValueError, match="null"):
        vault.set_secret("a", "other", "3\0x")
    assert vault.get_secret("a", "3") == "of 3"


@pytest.mark.parametrize(
    "content, warns",
    [(b'{"a": {', True), (b'{"\xff": 1}', True), (b"[" * 100_000, True), (b"[1]", False)],
    ids=["truncated", "not-utf-8", "too-deep", "not-an-object"],
)
def test_a_damaged_scope_reads_as_empty_and_is_set_aside(
    vault, global_file, caplog, content, warns
):
    global_file.write_bytes(content)
    assert vault.list_secrets() == []
    assert caplog.text.count(f"Failed to read secrets file {global_file}: ") == warns

    with pytest.raises(TypeError):
        vault.set_secret("a", "b", description=object())
    assert list(global_file.parent.iterdir()) == [global_file]

    for _ in range(2):
        global_file.write_bytes(content)
        assert vault.set_secret("a", "b")["ok"] and vault.get_secret("a") == "b"
    kept = [file.read_bytes() for file in global_file.parent.glob("secrets.json.corrupt-*")]
    assert kept == [content] * 2


def test_a_scope_that_cannot_be_read_is_not_overwritten(vault, global_file, monkeypatch):
    vault.set_secret("old", "value")
    real_open = Path.open

    def failing_open(path, *arguments, **options):
        if path == global_file:
            raise OSError(errno.EIO, "Input/output error")
        return real_open(path, *arguments, **options)

    with monkeypatch.context() as patch:
        patch.setattr(Path, "open", failing_open)
        assert vault.get_secret("old") is None
        with pytest.raises(OSError, match="Input/output"):
            vault.set_secret("new", "value")
    assert vault.get_all_secrets_for_agent("_global") == {"old": "value"}
    assert list(global_file.parent.iterdir()) == [global_file]


def test_a_full_disk_leaves_the_old_files_and_no_others(vault, tmp_path, key_file, global_file):
    def files():
        return {path for path in tmp_path.rglob("*") if path.is_file()}

    with pytest.raises(OSError), disk_full_after(20):
        vault.set_secret("a", "old")
    assert files() == set()

    vault.set_secret("a", "old")
    with pytest.raises(OSError), disk_full_after(20):
        vault.set_secret("a", "new")
    assert vault.get_secret("a") == "old" and files() == {key_file, global_file}
    assert not vault._lock.locked()


def test_a_directory_that_cannot_be_synced_leaves_the_old_files_and_no_others(
    vault, tmp_path, key_file, global_file
):
    def files():
        return {path: path.read_bytes() for path in tmp_path.rglob("*") if path.is_file()}

    def fails(change):
        with refused_for_directories(), pytest.raises(OSError, match="Input/output error"):
            change()
        assert not vault._lock.locked()

    fails(lambda: vault.set_secret("a", "old"))  # in making the key
    assert files() == {}
    vault.set_secret("a", "old")
    before = files()
    fails(lambda: vault.set_secret("a", "new"))
    fails(lambda: vault.delete_secret("a"))
    assert files() == before and vault.get_secret("a") == "old"

    global_file.write_bytes(b"{")
    fails(lambda: vault.set_secret("a", "new"))
    assert files() == before | {global_file: b"{"}


def test_a_malformed_key_is_neither_replaced_nor_remembered(vault, tmp_path, key_file):
    VaultStore(tmp_path).set_secret("a", "value")
    key = key_file.read_bytes()
    key_file.write_bytes(b"junk")
    assert vault.get_secret("a") is None
    with pytest.raises(ValueError):
        vault.set_secret("b", "value")
    assert key_file.read_bytes() == b"junk"
    key_file.write_bytes(key)
    assert vault.get_secret("a") == "value"


def test_racing_threads_agree_on_the_key_and_lose_no_secret(vault, tmp_path):
    start = threading.Barrier(8)

    def work(thread):
        start.wait()
        VaultStore(tmp_path).set_secret("own", "value", str(thread))
        for number in range(10):
            vault.set_secret(f"s{thread}-{number}", "value")

    with ThreadPoolExecutor(8) as pool:
        list(pool.map(work, range(8)))
    reader = VaultStore(tmp_path)
    assert [len(reader.get_all_secrets_for_agent(str(n))) for n in range(8)] == [81] * 8


def test_a_killed_writer_leaves_the_old_scope_or_the_new(tmp_path):
    code = """
        from core.vault_store import VaultStore
        VALUES = ["a" * 20_000, "b" * 30_000]

        def write(directory, number):
            VaultStore(directory).set_secret("key", VALUES[number % 2])

        def check(directory):
            assert VaultStore(directory).get_secret("key") in VALUES
    """
    kill_while_writing(code, tmp_path)
