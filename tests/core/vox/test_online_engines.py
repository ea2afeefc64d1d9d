"""The two engines that send the audio away, with their real clients and servers on loopback."""

import asyncio
import email
import json
import mimetypes
import sys

import pytest
import speech_recognition

from core import vox
from tests.peers.http import Reply


def fields_of(request):
    header = f"Content-Type: {request.headers['Content-Type']}\r\n\r\n".encode()
    return email.message_from_bytes(header + request.body).get_payload()


@pytest.mark.parametrize(
    "base, path, stated, file_name, content_type",
    [
        ("", "/v1", "mp3", "audio.mp3", "audio/mpeg"),
        ("/api/v1//", "/api/v1", None, "audio.wav", mimetypes.guess_type("a.wav")[0]),
        ("/V1/", "/V1/v1", "NoSuch", "audio.NoSuch", "audio/wav"),
    ],
)
async def test_the_upload(http, log, base, path, stated, file_name, content_type):
    server = http({f"{path}/audio/transcriptions": Reply({"text": " 你好\n"})})
    vox.set_llm_config("old", "http://127.0.0.1:1")
    vox.set_llm_config(api_key="key", base_url=server.url + base)
    result = await vox.transcribe(audio_data=b"\0\xffaudio", audio_format=stated, language="en")

    assert result == {"success": True, "output": "你好", "engine": "llm_api"}
    assert log()[-1] == ("INFO", "LLM API (Whisper) transcription successful")
    [request] = server.requests
    assert (request.method, request.headers["Authorization"]) == ("POST", "Bearer key")
    fields = fields_of(request)
    assert [
        (field.get_param("name", header="Content-Disposition"), field.get_payload(decode=True))
        for field in fields
    ] == [("file", b"\0\xffaudio"), ("model", b"whisper-1"), ("language", b"zh")]
    assert (fields[0].get_filename(), fields[0].get_content_type()) == (file_name, content_type)


@pytest.mark.parametrize(
    "reply, line",
    [
        (Reply({"text": " "}), None),
        (Reply({}), None),
        (Reply("拒" * 300, status=401), "Whisper endpoint unavailable (401): " + "拒" * 200),
        (Reply([]), "LLM API Whisper transcription failed: 'list' object has no attribute 'get'"),
    ],
)
async def test_an_answer_without_a_transcript(http, log, reply, line):
    vox.set_llm_config("key", http({"*": reply}).url)
    assert await vox._vox_whisper_api(b"audio") is None
    assert log() == ([("DEBUG", line)] if line else [])


async def test_nothing_is_sent_without_a_key_and_an_address(http, log):
    server = http()
    for config in [("", server.url), ("key", "")]:
        vox.set_llm_config(*config)
        assert await vox._vox_whisper_api(b"audio") is None
    assert server.requests == log() == []


async def test_the_wait_for_the_endpoint_can_be_cancelled(http, log):
    vox.set_llm_config("key", http({"*": Reply(delay=60)}).url)
    with pytest.raises(TimeoutError):
        await asyncio.wait_for(vox._vox_whisper_api(b"audio"), 0.2)
    assert log() == []


@pytest.fixture
def web_speech(models, http, monkeypatch):
    """Stands for the service by being the proxy on the way to it."""
    monkeypatch.setitem(sys.modules, "speech_recognition", speech_recognition)
    server = http()
    monkeypatch.setenv("http_proxy", server.url)
    monkeypatch.setenv("https_proxy", server.url)
    return server


async def test_web_speech_gets_the_converted_recording(web_speech, recordings, log):
    answer = {"result": [{"alternative": [{"transcript": "一二三"}], "final": True}]}
    web_speech.routes["*"] = Reply('{"result":[]}\n' + json.dumps(answer))
    result = await vox.transcribe(audio_data=recordings["mp3"], audio_format="mp3")

    assert result == {"success": True, "output": "一二三", "engine": "speech_recognition"}
    assert log()[-1] == ("INFO", "SpeechRecognition (Google API) transcription successful")
    [request] = web_speech.requests
    assert request.query["lang"] == "zh-CN" and request.body.startswith(b"fLaC")
    assert request.headers["Content-Type"] == "audio/x-flac; rate=16000"


@pytest.mark.parametrize(
    "name, status, level, beginning",
    [
        ("wav", 200, "DEBUG", "SpeechRecognition unable to recognize audio content"),
        ("wav", 500, "WARNING", "SpeechRecognition API request failed: recognition request failed"),
        ("webm", 200, "WARNING", "SpeechRecognition transcription failed: Audio file could not"),
    ],
)
async def test_web_speech_failures(web_speech, recordings, log, name, status, level, beginning):
    web_speech.routes["*"] = Reply('{"result":[]}', status=status)
    audio = recordings[name] if name == "wav" else b"not audio at all"
    assert await vox._vox_speech_recognition(audio, name) is None
    assert log()[-1][0] == level and log()[-1][1].startswith(beginning)
