"""Certificates for loopback servers."""

import ssl
from pathlib import Path

import trustme


class Authority:
    def __init__(self) -> None:
        self._ca = trustme.CA()

    def write_bundle(self, directory: Path) -> Path:
        self._ca.cert_pem.write_to_path(directory / "ca.pem")
        return directory / "ca.pem"

    def server_context(self, name: str = "127.0.0.1") -> ssl.SSLContext:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._ca.issue_cert(name).configure_cert(context)
        return context
