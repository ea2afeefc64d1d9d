"""Getting the audio, converting it, and the order of the engines."""

import array
import io
import sys
import wave

import pytest

from core import vox

ENGINES = ["_vox_sensevoice", "_vox_vosk", "_vox_whisper_api", "_vox_speech_recognition"]


@pytest.fixture
def engines(monkeypatch):
    """Replaces the engines with ones that give these answers, and returns the calls made."""

    def replace(*answers):
        calls = []
        for name, answer in zip(ENGINES, answers, strict=False):

            async def engine(audio, audio_format, name=name, answer=answer):
                calls.append((name, audio, audio_format))
                if isinstance(answer, Exception):
                    raise answer
                return answer

            monkeypatch.setattr(vox, name, engine)
        return calls

    return replace


async def test_the_first_success_is_returned_as_it_is(engines):
    success = {"success": True}
    calls = engines("no map", {"success": False}, success, {"success": True})
    assert await vox.transcribe("/ignored.mp3", b"audio", language="en") is success
    assert calls == [(name, b"audio", None) for name in ENGINES[:3]]


@pytest.mark.parametrize(
    "name, stated, settled",
    [
        ("note.OGG", None, "ogg"),
        ("note.mp3", "", "mp3"),
        ("note.mp3", ".WAV", ".WAV"),
        (".mp3", None, None),
        ("link.mp3", None, None),
    ],
)
async def test_a_file_gives_its_bytes_and_its_format(engines, home, name, stated, settled):
    (home / "link.mp3").symlink_to(home / "blob")
    (home / name).write_bytes(b"audio")
    calls = engines({"success": True})
    await vox.transcribe(audio_path=f"~/{name}", audio_data=b"", audio_format=stated)
    assert calls == [(ENGINES[0], b"audio", settled)]


@pytest.mark.parametrize(
    "path, error",
    [
        ("~/clip.webm", "File not found: ~/clip.webm"),
        ("~/empty.wav", "No audio data received"),
        ("", "No audio data received"),
    ],
)
async def test_no_audio(home, path, error):
    (home / "empty.wav").touch()
    assert await vox.transcribe(path) == {"success": False, "error": error}


async def test_errors_that_are_not_made_into_results(engines, home):
    calls = engines(RuntimeError("broken"), {"success": True})
    with pytest.raises(IsADirectoryError):
        await vox.transcribe(str(home))
    with pytest.raises(RuntimeError, match="broken"):
        await vox.transcribe(audio_data=b"audio")
    assert len(calls) == 1


async def test_with_nothing_installed_the_user_is_told_what_to_do(models, log):
    result = await vox.transcribe(audio_data=b"audio")
    assert list(result) == ["success", "error"] and result["success"] is False
    assert result["error"].startswith("No available VOX engine detected. Try the following:\n  1. ")
    assert log() == [
        (
            "DEBUG",
            "SenseVoice (funasr) not installed, skipping. "
            "Install: pip install funasr torch torchaudio",
        ),
        ("DEBUG", "vosk not installed, skipping"),
        ("DEBUG", "SpeechRecognition not installed, skipping"),
    ]
    assert not models.exists()


@pytest.mark.parametrize("name, hint", [("webm", None), ("webm", ""), ("mp3",) * 2, ("wav",) * 2])
def test_conversion_keeps_the_speech(recordings, log, name, hint):
    with wave.open(io.BytesIO(vox._convert_to_wav(recordings[name], hint))) as wav:
        assert (wav.getnchannels(), wav.getsampwidth(), wav.getframerate()) == (1, 2, 16000)
        samples = array.array("h", wav.readframes(wav.getnframes()))
    assert len(samples) == pytest.approx(16000, rel=0.1) and max(samples) > 5000
    assert log() == []


def test_what_cannot_be_converted_comes_back(recordings, monkeypatch, log):
    blip, noise = recordings["blip"], b"not audio"
    assert vox._convert_to_wav(blip, "flac") is blip
    assert vox._convert_to_wav(noise) is noise
    monkeypatch.setitem(sys.modules, "pydub", None)
    monkeypatch.setenv("PATH", "/nowhere")
    assert vox._convert_to_wav(noise) is noise
    assert [(level, message.partition(": ")[0]) for level, message in log()] == [
        ("DEBUG", "Audio too short (0.05s), skipping conversion"),
        ("WARNING", "pydub audio conversion failed"),
        ("WARNING", "pydub conversion failed and ffmpeg not found"),
    ]
