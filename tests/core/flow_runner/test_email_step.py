import smtplib
import sys

import pytest

from aiskills.mail_tool import _save_config
from config import SmtpConfig
from tests.peers.smtp import PASSWORD, USER
from tests.peers.tls import Authority

TO = "a@x.test"


async def test_a_mail_arrives(step, smtp, authority):
    peer = smtp(start_tls=authority.server_context(), refuse=("c@x.test",), drop_at_quit=True)
    letter = {
        "to": f"{TO}, b@x.test",
        "cc": "c@x.test",
        "subject": "周报\nBcc: spy",
        "body": "<p>Hi",
    }
    assert await step(
        "email", **letter, **peer.settings, content_type="Html", smtp_use_tls=True
    ) == (f"Email sent to {TO}, b@x.test, subject: 周报\nBcc: spy\nRefused recipients: c@x.test")
    (mail,) = peer.deliveries
    assert (mail.sender, mail.recipients, mail.encrypted) == (USER, [TO, "b@x.test"], True)
    assert mail.message["Subject"] == "周报 Bcc: spy"
    assert mail.message.get_body(["html"]).get_content() == "<p>Hi"


async def test_required_tls_keeps_the_password_from_the_wrong_server(step, smtp):
    plain, impostor = smtp(), smtp(start_tls=Authority().server_context())

    def send(peer, flag):
        return step("send_email", {"secrets": {"SMTP_USE_TLS": flag}}, to=TO, **peer.settings)

    assert (await send(plain, "TRUE")).startswith(
        "failed: Email send failed (SMTP error): STARTTLS"
    )
    assert (await send(impostor, "1")).startswith("failed: Email send failed: [SSL: CERTIFICATE_V")
    assert plain.passwords_seen == impostor.passwords_seen == []
    for peer in plain, impostor:
        await send(peer, "no")
    assert [peer.deliveries[0].encrypted for peer in (plain, impostor)] == [False, True]


async def test_each_setting_comes_from_the_first_source_that_has_it(
    step, smtp, app_config, monkeypatch
):
    peer = smtp()
    secrets = {"SMTP_HOST": "wrong", "SMTP_FROM": "from@x.test"}
    app_config.smtp = SmtpConfig(
        True, smtp_user=USER, smtp_from="wrong", smtp_port=0, use_tls=False
    )
    _save_config({"smtp_port": peer.port, "smtp_user": "wrong", "use_tls": True})
    monkeypatch.setenv("ORVALLE_SMTP_PORT", "1")
    monkeypatch.setenv("ORVALLE_SMTP_PASSWORD", PASSWORD)
    await step("email", {"secrets": secrets}, to=TO, smtp_host=peer.host)
    assert [mail.sender for mail in peer.deliveries] == ["from@x.test"]


@pytest.mark.parametrize(
    "section, saved, connection",
    [
        ({"enabled": True, "smtp_port": 0, "use_ssl": True}, {}, "SMTP_SSL 465"),
        ({"enabled": True, "smtp_port": None}, {"smtp_port": 0}, "SMTP 587"),
        ({"smtp_port": 25}, {"provider": "qq", "smtp_port": None, "use_ssl": True}, "SMTP_SSL 465"),
        ({}, {"provider": "163"}, "SMTP_SSL 465"),
        ({}, {"smtp_port": 25, "use_ssl": True}, "SMTP 25"),
    ],
)
async def test_the_port_chooses_the_connection(
    step, app_config, monkeypatch, section, saved, connection
):
    def connect(client, host, port):  # these ports cannot be listened on without root
        raise OSError(f"{type(client).__name__} {port}")

    monkeypatch.setattr(smtplib.SMTP, "connect", connect)
    monkeypatch.setenv("ORVALLE_SMTP_PASSWORD", "p")
    app_config.smtp = SmtpConfig(**section)
    _save_config(saved)
    result = await step("email", to=TO, smtp_host="h", smtp_user="u")
    assert result == f"failed: Email send failed: {connection}"


def test_failures(engine, smtp, monkeypatch, caplog):
    monkeypatch.setitem(sys.modules, "aiskills.mail_tool", None)
    good = smtp().settings | {"to": TO}
    for params, error, text in [
        ({}, ValueError, r"^Recipient \(to\) cannot be empty$"),
        (good | {"smtp_port": "abc"}, ValueError, "^invalid literal"),
        (good | {"to": " "}, RuntimeError, r"^Email send failed \(SMTP error\): "),
        (
            good | {"smtp_password": "x"},
            ValueError,
            "^SMTP authentication failed: .*\nDetails: .535",
        ),
        (
            {"to": TO, "smtp_user": "u"},
            ValueError,
            r"^Missing SMTP configuration \(smtp_host \(SMTP server\), smtp_password \(.*\)\)\.\n📧",
        ),
    ]:
        with pytest.raises(error, match=text):
            engine._step_send_email(params, {})
    assert caplog.text.count("Failed to read email_config.json: ") == 1
