import json
import stat

import pytest

from aiskills import mail_tool
from tests.failing_writes import refused_for_directories

DEFAULTS = {
    "provider": "",
    "smtp_host": "",
    "smtp_port": 587,
    "smtp_user": "",
    "smtp_password": "",
    "smtp_from": "",
    "use_tls": True,
    "use_ssl": False,
}


@pytest.mark.parametrize(
    "arguments, saved, application, expected",
    [
        ({}, None, None, {}),
        (
            {"provider": "163"},
            None,
            None,
            dict(provider="163", smtp_host="smtp.163.com", smtp_port=465)
            | dict(use_tls=False, use_ssl=True),
        ),
        (
            {"provider": "gmail", "smtp_port": 0},
            {"provider": "qq", "smtp_host": "h", "smtp_port": "2525", "use_tls": False},
            None,
            dict(provider="gmail", smtp_host="h", smtp_port="2525", use_tls=False),
        ),
        (
            {"smtp_user": "a", "use_tls": False},
            {"smtp_user": "b", "smtp_password": "", "use_tls": True},
            dict(enabled=True, smtp_password="p", smtp_host="h"),
            dict(smtp_user="a", smtp_from="a", smtp_password="p", smtp_host="h", use_tls=False),
        ),
        ({}, None, dict(enabled=False, provider="163", smtp_user="u"), {}),
        ({}, None, dict(enabled=True, use_tls=None), dict(use_tls=None)),
    ],
)
def test_sources_are_merged_by_strength(app_config, arguments, saved, application, expected):
    if saved:
        mail_tool._save_config(saved)
    vars(app_config.smtp).update(application or {})
    resolved = mail_tool._resolve_smtp_config(**arguments)
    assert list(resolved.items()) == list((DEFAULTS | expected).items())


def test_a_broken_application_section_is_ignored_whole(app_config):
    app_config.smtp = type("Partial", (), {"enabled": True, "smtp_host": "h"})
    assert mail_tool._resolve_smtp_config() == DEFAULTS


def test_the_file_is_private_and_survives_a_failed_save(home):
    path = home / ".orvalle/data/email_config.json"
    mail_tool._save_config({"gone": 1})
    path.chmod(0o644)
    mail_tool._save_config({"smtp_user": "张三"})
    with pytest.raises(TypeError):
        mail_tool._save_config({"smtp_user": object()})
    with refused_for_directories(), pytest.raises(OSError, match="Input/output error"):
        mail_tool._save_config({"smtp_user": "李四"})
    assert mail_tool._config_path() == path and list(path.parent.iterdir()) == [path]
    assert path.read_text() == json.dumps({"smtp_user": "张三"}, indent=2, ensure_ascii=False)
    assert stat.S_IMODE(path.stat().st_mode) == 0o600


@pytest.mark.parametrize("content", [b"{", b"[]", b"null", b"\xff", b"[" * 100_000], ids=len)
def test_an_unreadable_file_counts_as_empty(content, caplog):
    mail_tool._save_config({})
    mail_tool._config_path().write_bytes(content)
    assert mail_tool._load_config() == {}
    assert caplog.messages[-1].startswith("ReadEmail configurationFailed: ")
