import inspect
import json
from unittest.mock import Mock

import pytest

from aiskills import mail_tool
from aiskills.registry import SkillRegistry
from tests.peers.smtp import USER

email = mail_tool.EmailSkill().execute


async def test_the_registry_finds_and_calls_the_skill():
    assert inspect.iscoroutinefunction(email)
    assert str(inspect.signature(email)) == "(action='', **kwargs)"
    result = await SkillRegistry().discover().execute("email", action=" GUIDE ", _agent_path="3")
    assert result.message == result.output == mail_tool._get_setup_guide_text()


@pytest.mark.parametrize(
    "call, error",
    [
        ({"action": None}, "Missing action Parameter"),
        ({"action": " Fly "}, "Unknown action: fly。Supports: send, config_check, "),
        ({"action": "send", "attachments": "["}, "MissingRecipient (to)。"),
        ({"action": "send", "to": "a", "attachments": "["}, "attachments Format error，"),
        ({"action": "send", "to": "a"}, "Email sending failed：Missing SMTP configuration"),
        ({"action": "test"}, "CannotTest：ConfigurationnotFull (smtp_host, smtp_user, smtp_pass"),
        ({"action": "save"}, "SaveConfigurationRequires smtp_user"),
        ({"action": "save", "smtp_user": "u"}, "SaveConfigurationRequires smtp_password"),
        (
            {"action": "save", "smtp_user": "u", "smtp_password": "p", "provider": "custom"},
            "CustomServicemerchant (custom) RequiredProvides smtp_host",
        ),
        (
            {"action": "save", "smtp_user": "u", "smtp_password": "p", "provider": "other"},
            "smtp_host WeiSetting。",
        ),
    ],
)
async def test_refusals(call, error):
    result = await email(**call)
    assert not result.success and result.error.startswith(error)
    assert not mail_tool._config_path().exists()


async def test_settings_given_to_send_serve_once(smtp, tmp_path):
    peer = smtp()
    (tmp_path / "a.txt").write_text("attached")
    attachments = json.dumps([str(tmp_path / "a.txt")])
    result = await email(
        "send", to="a@x.test", subject="S", attachments=attachments, use_tls=False, **peer.settings
    )
    assert result.message == result.output == "EmailalreadySendto a@x.test，Theme: S"
    assert next(peer.deliveries[0].message.iter_attachments()).get_content() == b"attached"
    assert (await email("load")).output == "{}"


@pytest.mark.parametrize("provider", ["other", "qq"])
async def test_a_port_that_is_no_number_reaches_the_caller_before_anything_is_saved(provider):
    with pytest.raises(ValueError, match="invalid literal"):
        await email("save", provider=provider, smtp_user="u", smtp_password="p", smtp_port="x")
    assert not mail_tool._config_path().exists()


@pytest.mark.parametrize("password, masked", [("abcd", "****"), (" abcd", "***abcd")])
async def test_save_completes_from_the_preset_and_masks(password, masked):
    saved = await email("save", provider=" QQ ", smtp_user=" u ", smtp_password=password)
    loaded = await email("load")
    details = (
        "  Servicemerchant:   QQ Mail\n  Server:   smtp.qq.com:587\n  MailAddress: u\n"
        f"  Authorizationcode:   {masked}\n  Sender:   u\n  TLS:      is"
    )
    assert saved.message.startswith(f"✅ Email configurationSaved!\n{details}\n\nnext step: ")
    assert loaded.message == f"📧 whenfrontEmail configuration:\n{details}"
    stored = mail_tool._load_config()
    assert stored["smtp_password"] == password
    assert saved.output == loaded.output == json.dumps(stored | {"smtp_password": masked})


async def test_check_then_save_then_test(smtp):
    before = await email("check", provider="gmail")
    assert not before.success and len(before.message.split("\n")) == 13
    assert json.loads(before.output)["checks"]["smtp_password"] is False

    peer = smtp()
    await email("save", provider="custom", use_tls=False, **peer.settings)
    after = await email("check")
    assert after.success and len(after.message.split("\n")) == 8
    assert peer.settings["smtp_password"] not in after.message + after.output

    assert (await email("test")).message.startswith(f"✅ TestEmailalreadySendto {USER}，")
    assert peer.deliveries[0].recipients == [USER]
    assert f"Server: 127.0.0.1:{peer.port}\n" in peer.deliveries[0].message.get_body().get_content()


@pytest.mark.parametrize(
    "change, error",
    [
        ({"smtp_password": "wrong"}, "SMTP AuthenticationFailed："),
        ({"smtp_port": 1}, "❌ TestFailed: Email sending failed: "),
    ],
)
async def test_a_failed_test_says_why(smtp, change, error):
    await email("save", use_tls=False, **smtp().settings | change)
    assert (await email("test")).error.startswith(error)


async def test_providers_are_listed_in_table_order():
    result = await email("list")
    assert list(json.loads(result.output)) == list(mail_tool.SMTP_PRESETS)
    lines = result.message.split("\n")
    assert lines[1:3] == ["", "  Gmail          provider='gmail'  (smtp.gmail.com:587)"]
    assert lines[-3] == f"  {'Custom':<14} provider='custom'  (requires manualSpecify smtp_host)"


async def test_the_host_may_replace_the_modules_functions(monkeypatch, tmp_path):
    monkeypatch.setattr(mail_tool, "_config_path", lambda: tmp_path / "mail.json")
    monkeypatch.setattr(mail_tool, "_get_setup_guide_text", lambda: "Ask the admin")
    assert (await email("send", to="a")).error.endswith("Ask the admin")

    await email("save", provider="qq", smtp_user="u", smtp_password="p")
    saved = json.loads((tmp_path / "mail.json").read_text())
    monkeypatch.setattr(mail_tool, "_send_email_core", send := Mock(return_value="queued"))
    assert (await email("send", to="a", attachments="[]")).output == "queued"
    send.assert_called_once_with(
        to="a",
        subject="",
        body="",
        cc="",
        content_type="plain",
        attachments=None,
        smtp_config=saved,
    )
    assert (await email("test")).message.endswith("\nqueued")
