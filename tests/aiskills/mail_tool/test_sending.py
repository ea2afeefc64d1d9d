import smtplib

import pytest

from aiskills.mail_tool import SMTP_PRESETS, _get_setup_guide_text, _send_email_core
from tests.peers.smtp import USER
from tests.peers.tls import Authority

FLAGS = {
    "implicit_tls": {"use_ssl": True},
    "start_tls": {"use_tls": True},
}


def send(peer, to="a@x.test", *, settings=None, **letter):
    config = peer.settings | {"use_tls": False} | (settings or {})
    return _send_email_core(to, smtp_config=config, **letter)


@pytest.mark.parametrize("mode", FLAGS)
def test_a_mail_arrives_whole_over_tls(smtp, authority, mode):
    peer = smtp(**{mode: authority.server_context()})
    confirmation = send(
        peer,
        " a@x.test ,, b@x.test",
        subject="周报",
        body="<p>你好</p>",
        cc="c@x.test",
        content_type="HTML",
        settings=FLAGS[mode] | {"smtp_port": str(peer.port)},
    )
    assert confirmation == "EmailalreadySendto  a@x.test ,, b@x.test，Theme: 周报"
    (mail,) = peer.deliveries
    assert (mail.sender, mail.recipients) == (USER, ["a@x.test", "b@x.test", "c@x.test"])
    assert mail.encrypted and mail.message["Subject"] == "周报"
    assert mail.message.keys() == ["Content-Type", "MIME-Version", "From", "To", "Subject", "Cc"]
    assert mail.message.get_body(["html"]).get_content() == "<p>你好</p>"


@pytest.mark.parametrize("mode", FLAGS)
@pytest.mark.parametrize("fault", ["unknown authority", "another host's name"])
def test_an_impostor_never_sees_the_password(smtp, authority, mode, fault):
    trusted = fault != "unknown authority"
    context = authority.server_context("other.test") if trusted else Authority().server_context()
    peer = smtp(**{mode: context})
    with pytest.raises(RuntimeError, match="^Email sending failed: .*CERTIFICATE_VERIFY_FAILED"):
        send(peer, settings=FLAGS[mode])
    assert peer.passwords_seen == []


def test_tls_is_required_when_asked_for_and_used_when_offered(smtp):
    plain, offering = smtp(), smtp(start_tls=Authority().server_context())
    with pytest.raises(RuntimeError, match="^Email sending failed（SMTP Error）: STARTTLS"):
        send(plain, settings={"use_tls": True})
    assert plain.passwords_seen == []
    send(plain)
    send(offering)
    assert [peer.deliveries[0].encrypted for peer in (plain, offering)] == [False, True]


@pytest.mark.parametrize("line_break", ["\r\n", "\n\n", "\x0b"])
def test_a_line_break_cannot_add_a_header(smtp, line_break):
    peer = smtp()
    send(
        peer,
        f"a@x.test,{line_break}b@x.test",
        subject=f"Hi{line_break}Bcc: spy@x.test",
        cc=f"C{line_break}<c@x.test>",
        settings={"smtp_from": f"Me{line_break}<{USER}>"},
    )
    (mail,) = peer.deliveries
    headers = [mail.message[name] for name in ("From", "To", "Cc", "Subject")]
    assert headers == [f"Me <{USER}>", "a@x.test, b@x.test", "C <c@x.test>", "Hi Bcc: spy@x.test"]
    assert "Bcc" not in mail.message and mail.sender == USER
    assert mail.recipients == ["a@x.test", "b@x.test", "c@x.test"]


def test_attachments_keep_their_names(smtp, tmp_path):
    peer, names = smtp(), ["report 1.pdf", "报告.bin", 'say "hi"\\.txt', "two\nlines"]
    for name in names:
        (tmp_path / name).write_bytes(b"\x00\xff" + name.encode())
    send(peer, attachments=[str(tmp_path / name) for name in names])
    (mail,) = peer.deliveries
    assert [(a.get_filename(), a.get_content()) for a in mail.message.iter_attachments()] == [
        (name.replace("\n", " "), b"\x00\xff" + name.encode()) for name in names
    ]
    assert b'Content-Disposition: attachment; filename= "report 1.pdf"\r\n' in mail.raw


def test_a_partial_success_says_what_was_left_out(smtp):
    peer = smtp(refuse=("b@x.test", "c@x.test"), drop_at_quit=True)
    assert send(peer, "a@x.test,b@x.test,c@x.test", subject="S", attachments=["/no/file"]) == (
        "EmailalreadySendto a@x.test,b@x.test,c@x.test，Theme: S\n"
        "Refused recipients: b@x.test, c@x.test\n"
        "AttachmentDoes not exist，Skip: /no/file"
    )
    assert peer.deliveries[0].recipients == ["a@x.test"]


@pytest.mark.parametrize(
    "provider, hint",
    [
        ("163", SMTP_PRESETS["163"]["hint"]),
        ("custom", "pleaseConfirmMailAddressandAuthorizationcode/Passwordiswhether1stconfirm。"),
    ],
)
def test_a_rejected_login_carries_the_providers_hint(smtp, provider, hint):
    with pytest.raises(ValueError, match="^SMTP AuthenticationFailed：") as raised:
        send(smtp(), settings={"smtp_password": "wrong", "provider": provider})
    assert str(raised.value).endswith("\n💡 " + hint)
    assert isinstance(raised.value.__cause__, smtplib.SMTPAuthenticationError)


@pytest.mark.parametrize(
    "arguments, error, text",
    [
        ({"to": "nobody@x.test"}, RuntimeError, "^Email sending failed（SMTP Error）: "),
        ({"settings": {"smtp_port": 1}}, RuntimeError, "^Email sending failed: .*refused"),
        ({"settings": {"smtp_password": "密码"}}, RuntimeError, "^Email sending failed: 'ascii'"),
        ({"settings": {"smtp_port": "abc"}}, ValueError, "^invalid literal"),
        ({"attachments": ["/"]}, IsADirectoryError, "directory"),
        ({"attachments": "/etc/hostname"}, TypeError, "list of paths"),
        ({"attachments": [0]}, TypeError, "int"),
    ],
)
def test_other_failures(smtp, arguments, error, text):
    peer = smtp(refuse=("nobody@x.test",))
    with pytest.raises(error, match=text):
        send(peer, **arguments)
    assert peer.deliveries == []


def test_missing_settings_are_named_with_the_guide():
    with pytest.raises(ValueError) as raised:
        _send_email_core("a@x.test", smtp_config={"smtp_user": "u"})
    guide = _get_setup_guide_text()
    assert str(raised.value).startswith(
        "Email sending failed：Missing SMTP configuration (smtp_host (SMTP ServerAddress), "
        "smtp_password (Authorizationcode/Password))。\n\n"
    )
    assert str(raised.value).endswith(guide) and guide.endswith("\n" + "═" * 47 + "\n")
    assert "\n  - Gmail        provider='gmail'\n" in guide
    assert "\n  - Alibaba Enterprise Mail provider='aliyun'\n" in guide
