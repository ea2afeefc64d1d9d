"""Real drafts, made by the real package from generated images and videos."""

import enum
import json
import subprocess
import sys
from pathlib import Path

import pyJianYingDraft
import pytest
from PIL import Image

from scripts import slideshow_maker as script
from tests.isolated import python_environment

DESKTOP = Path(r"C:\users\Administrator\Desktop")  # here, a folder in the working directory
MEDIA = DESKTOP / "mars_assets"
DRAFTS = "JianyingPro/user data/Projects/com.lveditor.draft"
EFFECTS = list(pyJianYingDraft.VideoSceneEffectType)


@pytest.fixture(autouse=True)
def draft(tmp_path, monkeypatch):
    """The draft's folder, which holds an older draft."""
    monkeypatch.chdir(tmp_path)
    monkeypatch.setenv("LOCALAPPDATA", str(tmp_path))
    MEDIA.mkdir(parents=True)
    folder = tmp_path / DRAFTS / "Mars Exploration"
    folder.mkdir(parents=True)
    (folder / "old").touch()
    return folder


def paint(*paths):
    for path in paths:
        Image.new("RGB", (64, 36), "red").save(path)


def film(path, seconds):
    source = ["-f", "lavfi", "-i", f"color=red:size=64x36:duration={seconds}"]
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", *source, path.absolute()], check=True)


def timeline(draft):
    """For each track, its segments as (material, start, duration)."""
    content = json.loads((draft / "draft_content.json").read_text())
    materials = {m["id"]: m for kind in content["materials"].values() for m in kind}

    def describe(segment):
        span = segment["target_timerange"]
        return materials[segment["material_id"]], span["start"] / 1e6, span["duration"] / 1e6

    return {track["name"]: list(map(describe, track["segments"])) for track in content["tracks"]}


def refuse(*arguments, **options):
    raise ValueError("no")


def launch():
    launcher = Path(script.__file__).with_name("run_slideshow_maker.py")
    environment = python_environment(PYTHONPATH="", PYTHONUTF8="1")
    return subprocess.run(
        [sys.executable, launcher], env=environment, capture_output=True, text=True
    )


def test_a_whole_run_as_the_main_program(draft):
    paint(MEDIA / "b.JPG", MEDIA / "a.png", DESKTOP / "mars2.jpg")
    (MEDIA / "notes.txt").touch()
    (MEDIA / "c.png").symlink_to("vanished")
    child = launch()
    assert child.returncode == 0, child.stderr
    assert child.stdout.splitlines() == [
        "found 4 itemsassets:",
        *["  - a.png", "  - b.JPG", "  - c.png", "  - mars2.jpg"],
        "draft 'Mars Exploration' already exists，deleteolddraft...",
        "Draft created: Mars Exploration (1920x1080)",
        "  added asset: a.png (0s - 5s)",
        "  added asset: b.JPG (5s - 10s)",
        f"  asset does not exist: {MEDIA / 'c.png'}",
        "  added asset: mars2.jpg (15s - 20s)",
        "  addsubtitles: Mars, the fourth planet in the solar system",
        "  addsubtitles: Diameter about 6,779 km, only half of Earth's",
        "  addsubtitles: Surface temperature can reach as low as -140 degrees",
        "  addsubtitles: Has the tallest volcano in the solar system: Olympus Mons",
        "  addTitle: Mars Exploration",
        *[f"  add effects: {effect.name}" for effect in EFFECTS[:3]],
        *["", "=" * 50],
        "Mars video draft created successfully！",
        "  name: Mars Exploration",
        "  Resolution: 1920x1080",
        "  assets: 3 items",
        "  subtitles: 4 items/entries",
        "  Effects: already added",
        "  Estimated duration: 20 seconds",
        *["=" * 50, ""],
        "Please refresh JianYing to view (restart JianYing or enter old draft then exit)",
    ]

    assert not (draft / "old").exists()
    tracks = timeline(draft)  # fails on a segment whose material is missing
    assert {name: [segment[1:] for segment in track] for name, track in tracks.items()} == {
        "main Video": [(0, 5), (5, 5), (15, 5)],
        "subtitles": [(0.5, 4), (5.5, 4), (10.5, 4), (15.5, 4)],
        "Title": [(0.5, 3.5)],
        "Effects": [(0, 5), (5, 5), (10, 5)],
    }
    title = json.loads(tracks["Title"][0][0]["content"])
    assert (title["text"], title["styles"][0]["size"]) == ("M A R S   E X P L O R A T I O N", 10)


def test_a_video_must_be_long_enough_to_fill_its_slot(draft, capsys):
    for name, seconds in {"a.mp4": 6, "b.mp4": 2, "c.avi": 6}.items():
        film(MEDIA / name, seconds)
    assert script.slideshow_maker() is True
    assert "\n  added assetfailed b.mp4: " in capsys.readouterr().out
    shown = [(m["type"], Path(m["path"]).name, *span) for m, *span in timeline(draft)["main Video"]]
    assert shown == [("video", "a.mp4", 0, 5), ("video", "c.avi", 10, 5)]


def test_a_draft_that_takes_no_segment_is_not_saved(draft, monkeypatch, capsys):
    monkeypatch.setattr(pyJianYingDraft.ScriptFile, "add_segment", refuse)
    paint(MEDIA / "a.png")
    assert script.slideshow_maker() is False
    assert capsys.readouterr().out.splitlines()[-2:] == [
        "  added assetfailed a.png: no",
        "error: all assets could not be added！",
    ]
    assert not (draft / "draft_content.json").exists()


def test_without_media_the_exit_status_is_1():
    child = launch()
    assert (child.returncode, child.stderr) == (1, "")
    assert child.stdout.splitlines() == [
        "error: Mars asset images not found！",
        f"please place Mars images in {MEDIA} directoryor desktop",
    ]


@pytest.mark.parametrize(
    "variable, base", [(None, r"C:\users\Administrator\Appdata\local/"), ("", "")]
)
def test_without_the_editor(monkeypatch, capsys, variable, base):
    Path("JianyingPro").rename("elsewhere")
    monkeypatch.delenv("LOCALAPPDATA")
    if variable is not None:
        monkeypatch.setenv("LOCALAPPDATA", variable)
    MEDIA.rmdir()
    paint(DESKTOP / "mars1.jpg")
    assert script.slideshow_maker() is False
    assert capsys.readouterr().out.splitlines()[2:] == [
        f"error: JianYing draft directoryDoes not exist: {base}{DRAFTS}",
        "Please confirm JianYing Pro is installed",
    ]


def test_the_old_draft_stays_when_no_medium_is_usable(draft, capsys):
    (MEDIA / "a.mp4").write_text("not a video")
    assert script.slideshow_maker() is False
    *_, listed, complaint, verdict = capsys.readouterr().out.splitlines()
    assert listed == "  - a.mp4" and complaint.startswith("  added assetfailed a.mp4: ")
    assert verdict == "error: all assets could not be added！"
    assert [path.name for path in draft.iterdir()] == ["old"]


def test_subtitles_are_filled_up_and_starry_effects_preferred(draft, monkeypatch, capsys):
    names = ["Galaxy", "a galaxy", "rain", "meteors", "stardust", "starlight"]
    starry = enum.Enum("Starry", {n: e.value for n, e in zip(names, EFFECTS, strict=False)})
    chosen = []
    monkeypatch.setattr(pyJianYingDraft, "VideoSceneEffectType", starry)
    monkeypatch.setattr(
        pyJianYingDraft.ScriptFile, "add_effect", lambda _, e, *a, **k: chosen.append(e.name)
    )
    paint(*(MEDIA / f"{number}.bmp" for number in range(7)))
    assert script.slideshow_maker() is True
    assert chosen == ["a galaxy", "meteors", "stardust"]
    texts = [json.loads(text["content"])["text"] for text, *_ in timeline(draft)["subtitles"]]
    assert texts[4] == "Humanity is planning to land on Mars"
    assert texts[5:] == ["Explore the mysteries of the red planet"] * 2


@pytest.mark.parametrize("whole_step", [False, True])
def test_the_summary_counts_only_what_was_added(draft, monkeypatch, capsys, whole_step):
    monkeypatch.setattr(pyJianYingDraft, "TextSegment", refuse)
    monkeypatch.setattr(pyJianYingDraft.ScriptFile, "add_effect", refuse)
    if whole_step:
        monkeypatch.setattr(pyJianYingDraft, "VideoSceneEffectType", None)
    paint(MEDIA / "a.png")
    assert script.slideshow_maker() is True
    assert set(capsys.readouterr().out.splitlines()) >= {
        "  addsubtitlesfailed: no",
        "  addTitlefailed: no",
        "  Effectsprocessingfailed: 'NoneType' object is not iterable"
        if whole_step
        else f"  add effects '{EFFECTS[2].name}' failed: no",
        "  subtitles: 0 items/entries",
        "  Effects: 0 items",
    }
    assert len(timeline(draft)["main Video"]) == 1


def test_the_package_is_needed_only_by_a_run(monkeypatch, capsys):
    assert script.PROJECT_ROOT == str(Path(script.__file__).absolute().parents[1])
    monkeypatch.setitem(sys.modules, "pyJianYingDraft", None)
    with pytest.raises(ImportError):
        script.slideshow_maker()
    assert capsys.readouterr().out == ""
