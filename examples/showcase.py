"""Sends a mail through the `email` skill to an SMTP server on loopback."""

import asyncio
import os
import tempfile

from aiskills.registry import SkillRegistry
from tests.peers.smtp import SmtpPeer


async def main(server: SmtpPeer) -> None:
    skills = SkillRegistry().discover()
    for call in (
        {"action": "config_save", "use_tls": False, **server.settings},
        {"action": "send", "to": "team@example.test", "subject": "Hello", "body": "It works."},
    ):
        result = await skills.execute("email", **call)
        if not result.success:
            raise SystemExit(result.error)
        print(result.message, end="\n\n")
    print("The server received:", server.deliveries[0].message.get_body().get_content())


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as os.environ["HOME"]:
        asyncio.run(main(SmtpPeer().start()))
