"""The SenseVoice engine, with a double in the place of funasr and its gigabyte of weights."""

import os
import stat
import sys
import tempfile
from pathlib import Path

import pytest

from core import vox

LOADED = ("INFO", "SenseVoice model loaded (iic/SenseVoiceSmall, CPU, local cache)")


class Funasr:
    def __init__(self):
        self.answer = [{"key": "clip", "text": "<|zh|><|NEUTRAL|> 你好<|Speech|>。 "}]
        self.load_error = None
        self.loads, self.runs = [], []

    def AutoModel(self, **options):
        self.loads.append(options)
        if self.load_error:
            raise self.load_error
        return self

    def generate(self, *, input, **options):
        file = Path(input)
        self.runs.append((file, stat.S_IMODE(file.stat().st_mode), file.read_bytes(), options))
        if isinstance(self.answer, Exception):
            raise self.answer
        return self.answer


@pytest.fixture(autouse=True)
def funasr(models, tmp_path, monkeypatch):
    double = Funasr()
    monkeypatch.setitem(sys.modules, "funasr", double)
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path))
    monkeypatch.setenv("HF_HUB_DISABLE_TELEMETRY", "0")
    monkeypatch.setenv("HF_HUB_DISABLE_PROGRESS_BARS", "")  # so that it is put back afterwards
    monkeypatch.delenv("HF_HUB_DISABLE_PROGRESS_BARS")
    return double


async def test_the_model_is_made_once_and_reads_a_private_file(
    funasr, recordings, models, tmp_path, log
):
    for _ in range(2):
        result = await vox.transcribe(audio_data=recordings["mp3"], audio_format="mp3")
        assert result == {"success": True, "output": "你好。", "engine": "sensevoice"}

    assert funasr.loads == [
        dict(
            model="iic/SenseVoiceSmall",
            model_dir=str(models / "sensevoice"),
            device="cpu",
            disable_pbar=True,
            disable_update=True,
        )
    ]
    assert log() == [("INFO", "Downloading SenseVoice model for the first time..."), LOADED]
    (file, mode, content, options), (other_file, *_) = funasr.runs
    assert file.match(f"{tmp_path}/orvalle_vox_*.wav") and file != other_file and mode == 0o600
    assert content == vox._convert_to_wav(recordings["mp3"], "mp3")
    assert options == dict(cache={}, language="auto", use_itn=True, batch_size_s=300)
    assert list(tmp_path.iterdir()) == []
    assert os.environ["HF_HUB_DISABLE_TELEMETRY"] == "0"
    assert os.environ["HF_HUB_DISABLE_PROGRESS_BARS"] == "1"


@pytest.mark.parametrize(
    "answer, output, warning",
    [
        ([[{"text": "a<||>b"}]], "a<||>b", None),
        ([[42]], "42", None),
        ([{"text": " <|nospeech|> "}], None, None),
        ([[]], None, None),
        (None, None, None),
        ([{"key": "clip"}], None, "SenseVoice failed: 'text'"),
        (OSError("FFmpeg died"), None, "SenseVoice failed (missing ffmpeg): FFmpeg died"),
        (OSError("No such file"), None, "SenseVoice failed (missing ffmpeg): No such file"),
    ],
)
async def test_reading_the_answer(funasr, recordings, tmp_path, log, answer, output, warning):
    vox._sensevoice_model, funasr.answer = funasr, answer
    result = await vox._vox_sensevoice(recordings["wav"], "wav")
    assert (result and result["output"]) == output
    assert log() == ([("WARNING", warning)] if warning else [])
    assert list(tmp_path.iterdir()) == []


async def test_only_wav_reaches_the_model(funasr, recordings, log):
    blip = recordings["blip"]
    assert await vox._vox_sensevoice(blip, "flac") is None and funasr.runs == []
    details = f"(size={len(blip)}, header={blip[:12].hex()})"
    assert log()[-1] == ("WARNING", f"SenseVoice skipped: invalid WAV data {details}")

    assert await vox._vox_sensevoice(recordings["wav"], "ogg")  # the wrong hint: no conversion
    assert funasr.runs[0][2] == recordings["wav"]


async def test_a_cached_model_is_copied_once_even_if_loading_fails(
    funasr, recordings, home, models, log
):
    cache, directory = (
        home / ".cache/modelscope/hub/models/iic/SenseVoiceSmall",
        models / "sensevoice",
    )
    for name in ("model.pt", "x.lock", "example/zh.mp3", "model.pt.tmp", ".lock", "__pycache__/a"):
        (cache / name).parent.mkdir(parents=True, exist_ok=True)
        (cache / name).write_text(name)

    funasr.load_error = RuntimeError("out of memory")
    assert await vox._vox_sensevoice(recordings["wav"], "wav") is None
    funasr.load_error = None
    assert await vox._vox_sensevoice(recordings["wav"], "wav")

    copied = {str(path.relative_to(directory)) for path in directory.rglob("*")}
    assert copied == {"model.pt", "x.lock", "example", "example/zh.mp3"}
    assert log() == [
        ("INFO", f"Copying SenseVoice model: {cache} -> {directory}"),
        ("WARNING", "SenseVoice failed: out of memory"),
        LOADED,
    ]
