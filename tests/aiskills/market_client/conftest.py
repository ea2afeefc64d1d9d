import logging
import os

import pytest

from aiskills import market_client
from tests.peers.clawhub import FakeClawhub


@pytest.fixture(autouse=True)
def skills(home, monkeypatch, caplog):
    """The default skills directory, moved into this test's home."""
    caplog.set_level(logging.INFO, "orvalle.clawhub")
    directory = home / ".orvalle/skills"
    monkeypatch.setattr(market_client, "EXTERNAL_SKILLS_DIR", directory)
    monkeypatch.setattr(market_client, "INSTALLED_META_FILE", directory / "_installed.json")
    return directory


@pytest.fixture(autouse=True)
def package(home, monkeypatch):
    """The host's `aiskills` directory, where the links go."""
    directory = home / "aiskills"
    directory.mkdir()
    monkeypatch.setattr(market_client, "__file__", str(directory / "market_client.so"))
    return directory


@pytest.fixture(autouse=True)
def registry(http, monkeypatch):
    peer = http()
    monkeypatch.setattr(market_client, "CLAWHUB_REGISTRY", peer.url)
    return peer


@pytest.fixture
def tool(tmp_path_factory, monkeypatch):
    fake = FakeClawhub(tmp_path_factory.mktemp("bin"))
    monkeypatch.setenv("PATH", str(fake.path.parent), prepend=os.pathsep)
    return fake


@pytest.fixture
def with_tool(skills, tool):
    return market_client.ClawHubClient()


@pytest.fixture
def without_tool(skills, monkeypatch):
    with monkeypatch.context() as patch:
        patch.setenv("PATH", "/nonexistent")
        return market_client.ClawHubClient()
