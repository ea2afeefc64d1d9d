import os

import pytest

import config
from tests.peers.http import HttpPeer
from tests.peers.model import ModelPeer
from tests.peers.smtp import SmtpPeer
from tests.peers.tls import Authority

# Under `./run test --sanitize` the runtime is preloaded for this interpreter. The programs that the
# tests start must not inherit it; tests.isolated hands it on to those that load our modules.
os.environ["SANITIZER_PRELOAD"] = os.environ.pop("LD_PRELOAD", "")

# core.package_doctor installs whatever it misses, gigabytes of it, and other modules call it. So a
# pip that a test starts, on purpose or not, has nowhere to install from.
for setting in [name for name in os.environ if name.startswith("PIP_")]:
    del os.environ[setting]
os.environ.update(PIP_NO_INDEX="1", PIP_CONFIG_FILE=os.devnull)


@pytest.fixture(autouse=True)
def home(tmp_path_factory, monkeypatch):
    """Each test has an empty home directory, a default configuration and no proxy."""
    directory = tmp_path_factory.mktemp("home")
    monkeypatch.setenv("HOME", str(directory))
    for name in list(os.environ):
        if name.startswith("ORVALLE_") or name.lower().endswith("_proxy"):
            monkeypatch.delenv(name)
    monkeypatch.setattr(config.get_config(), "config", config.AppConfig())
    return directory


@pytest.fixture
def app_config(home):
    return config.get_config().config


@pytest.fixture
def authority(tmp_path_factory, monkeypatch):
    """A certificate authority that this process trusts."""
    trusted = Authority()
    bundle = str(trusted.write_bundle(tmp_path_factory.mktemp("tls")))
    monkeypatch.setenv("SSL_CERT_FILE", bundle)
    monkeypatch.setenv("REQUESTS_CA_BUNDLE", bundle)
    return trusted


def _peers(kind):
    started = []

    def start(*arguments, **options):
        started.append(kind(*arguments, **options).start())
        return started[-1]

    yield start
    for peer in started:
        peer.stop()


@pytest.fixture
def smtp():
    """Starts SMTP servers, with the arguments of SmtpPeer, that last until the test ends."""
    yield from _peers(SmtpPeer)


@pytest.fixture
def http():
    """Starts HTTP servers, with the arguments of HttpPeer, that last until the test ends."""
    yield from _peers(HttpPeer)


@pytest.fixture
def model():
    """Starts model endpoints, with the arguments of ModelPeer, that last until the test ends."""
    yield from _peers(ModelPeer)
