"""The vosk engine, with a double for the package and a real download over TLS on loopback."""

import io
import json
import socket
import sys
import zipfile

import pytest

from core import vox
from tests.peers.http import Reply

ARCHIVE = "/vosk/models/vosk-model-small-cn-0.22.zip"
DOWNLOADING = ("INFO", "Downloading vosk Chinese model...")


class Vosk:
    def __init__(self):
        self.result = json.dumps({"text": " 你 好 "})
        self.loads, self.heard = [], []

    def Model(self, folder):
        self.loads.append(folder)
        return self

    def KaldiRecognizer(self, model, rate):
        assert (model, rate) == (self, 16000)
        return self

    def AcceptWaveform(self, samples):
        self.heard.append(samples)

    def Result(self):
        return self.result


@pytest.fixture(autouse=True)
def vosk(models, monkeypatch):
    monkeypatch.setitem(sys.modules, "vosk", Vosk())
    return sys.modules["vosk"]


@pytest.fixture(autouse=True)
def server(http, authority, monkeypatch):
    """Answers in the name of the download server, whose address alone is changed."""
    peer = http(tls=authority.server_context("alphacephei.com"))
    resolve = socket.getaddrinfo
    monkeypatch.setattr(
        socket, "getaddrinfo", lambda host, port, *rest: resolve("127.0.0.1", peer.port, *rest)
    )
    return peer


@pytest.fixture
def installed(models):
    (models / "vosk/vosk-model-cn").mkdir(parents=True)


def archive_of(*names):
    content = io.BytesIO()
    with zipfile.ZipFile(content, "w") as archive:
        for name in names:
            archive.writestr(name, f"content of {name}")
    return content.getvalue()


async def test_the_model_is_downloaded_once_and_used_at_once(vosk, server, models, log):
    escapes = ["../../escaped", f"{models}/absolute"]
    server.routes[ARCHIVE] = Reply(archive_of("vosk-model-small-cn-0.22/am/final.mdl", *escapes))
    for _ in range(2):
        result = await vox.transcribe(audio_data=b"samples", audio_format="pcm")
        assert result == {"success": True, "output": "你 好", "engine": "vosk"}

    folder = models / "vosk/vosk-model-cn"
    assert vosk.loads == [str(folder)] and (folder / "am/final.mdl").is_file()
    assert len(server.requests) == 1 and log().count(DOWNLOADING) == 1
    assert not list(models.rglob("*.zip"))
    assert [*models.parent.iterdir(), *models.iterdir()] == [models, models / "vosk"]


WHOLE = archive_of("vosk-model-small-cn-0.22/first", "vosk-model-small-cn-0.22/last")


@pytest.mark.parametrize(
    "reply",
    [
        Reply(status=503),
        Reply(WHOLE[:100]),
        Reply(WHOLE.replace(b"content of vosk-model-small-cn-0.22/l", b"?" * 37)),
    ],
    ids=["refused", "cut short", "damaged half-way"],
)
async def test_a_failed_download_loads_nothing_and_is_tried_again(vosk, server, log, reply):
    server.routes[ARCHIVE] = reply
    assert await vox._vox_vosk(b"samples", "raw") is None and vosk.loads == []
    first, (level, message) = log()
    assert (first, level) == (DOWNLOADING, "WARNING")
    assert message.startswith("vosk model download failed: ")

    server.routes[ARCHIVE] = Reply(WHOLE)
    assert await vox._vox_vosk(b"samples", "raw")


async def test_an_untrusted_server_is_not_asked(server, monkeypatch, log):
    monkeypatch.delenv("SSL_CERT_FILE")
    assert await vox._vox_vosk(b"samples", "raw") is None
    assert server.requests == [] and "CERTIFICATE_VERIFY_FAILED" in log()[-1][1]


async def test_the_recogniser_is_fed_samples_and_nothing_else(installed, vosk, recordings):
    converted = vox._convert_to_wav(recordings["webm"])
    assert await vox._vox_vosk(recordings["webm"])
    assert await vox._vox_vosk(converted, "ogg")  # not converted, but in the right form already
    assert await vox._vox_vosk(b"RIFF", "pcm")
    assert await vox._vox_vosk(recordings["wav"], "ogg") is None  # stays at 48 kHz
    assert await vox._vox_vosk(b"noise") is None
    assert vosk.heard == [converted[44:], converted[44:], b"RIFF"]


@pytest.mark.parametrize("result, warnings", [('{"text": " "}', 0), ("{}", 0), ("{", 1)])
async def test_a_result_without_words(installed, vosk, log, result, warnings):
    vosk.result = result
    assert await vox._vox_vosk(b"samples", "pcm") is None
    assert [text.partition(": ")[0] for _, text in log()] == [
        "vosk transcription failed"
    ] * warnings
