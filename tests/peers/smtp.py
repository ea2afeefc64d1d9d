"""A real SMTP server on loopback that asks for a login and keeps what it is sent."""

import asyncio
import email
import email.policy
import logging
import ssl
import threading
from dataclasses import dataclass

from aiosmtpd.smtp import SMTP, AuthResult

USER = "me@example.test"
PASSWORD = "correct-horse"

logging.getLogger("mail.log").setLevel(logging.CRITICAL)


@dataclass
class Delivery:
    sender: str
    recipients: list[str]
    raw: bytes
    encrypted: bool

    @property
    def message(self) -> email.message.EmailMessage:
        return email.message_from_bytes(self.raw, policy=email.policy.default)


class SmtpPeer:
    host = "127.0.0.1"

    def __init__(
        self,
        *,
        implicit_tls: ssl.SSLContext | None = None,
        start_tls: ssl.SSLContext | None = None,
        refuse: tuple[str, ...] = (),
        drop_at_quit: bool = False,
        port: int = 0,
    ) -> None:
        self.port = port
        self.deliveries: list[Delivery] = []
        self.passwords_seen: list[str] = []
        self._implicit_tls = implicit_tls
        self._start_tls = start_tls
        self._refuse = refuse
        self._drop_at_quit = drop_at_quit

    @property
    def settings(self) -> dict:
        """What a client needs in order to log in."""
        return {
            "smtp_host": self.host,
            "smtp_port": self.port,
            "smtp_user": USER,
            "smtp_password": PASSWORD,
        }

    def start(self) -> "SmtpPeer":
        listening = threading.Event()
        self._thread = threading.Thread(
            target=lambda: asyncio.run(self._serve(listening)), daemon=True
        )
        self._thread.start()
        if not listening.wait(20):
            raise RuntimeError("the SMTP server did not start")
        return self

    def stop(self) -> None:
        self._loop.call_soon_threadsafe(self._stopping.set)
        self._thread.join()

    async def _serve(self, listening: threading.Event) -> None:
        self._loop = asyncio.get_running_loop()
        self._stopping = asyncio.Event()
        server = await self._loop.create_server(
            self._session, self.host, self.port, ssl=self._implicit_tls
        )
        self.port = server.sockets[0].getsockname()[1]
        listening.set()
        await self._stopping.wait()
        server.close()

    def _session(self) -> SMTP:
        return SMTP(
            self,
            hostname="peer.test",
            tls_context=self._start_tls,
            authenticator=self._authenticate,
            auth_require_tls=False,
        )

    def _authenticate(self, server, session, envelope, mechanism, login) -> AuthResult:
        self.passwords_seen.append(login.password.decode())
        accepted = (login.login.decode(), login.password.decode()) == (USER, PASSWORD)
        return AuthResult(success=accepted, handled=False)

    async def handle_RCPT(self, server, session, envelope, address, options) -> str:
        if address in self._refuse:
            return "550 No such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope) -> str:
        encrypted = server.transport.get_extra_info("ssl_object") is not None
        self.deliveries.append(
            Delivery(envelope.mail_from, envelope.rcpt_tos, envelope.content, encrypted)
        )
        return "250 Accepted"

    async def handle_QUIT(self, server, session, envelope) -> str:
        if self._drop_at_quit:
            server.transport.abort()
        return "221 Bye"
