import pytest

from agents.base import _override_llm_var
from config import ModelEntry
from core import llm
from core.llm import LLMClient
from tests.peers.http import Reply


@pytest.fixture(autouse=True)
def no_keys(monkeypatch):
    for name in "OPENAI_API_KEY", "ZHIPUAI_API_KEY":
        monkeypatch.delenv(name, raising=False)


KEYED, KEYLESS = {"api_key": "k"}, {"base_url": "https://models.test"}


@pytest.mark.parametrize(
    "sources, chosen",
    [
        ({"passed": {"provider": "ollama"}, "request": KEYED}, "passed"),
        ({"passed": {"base_url": "http://localhost:1"}, "config": KEYED}, "passed"),
        ({"passed": KEYLESS, "request": KEYED, "config": KEYED}, "request"),
        ({"request": KEYLESS, "config": KEYLESS, "global": KEYED}, "config"),
        ({"passed": KEYLESS, "global": KEYED}, "global"),
        ({"passed": KEYLESS, "global": KEYLESS}, "passed"),
        ({"request": KEYLESS, "global": KEYLESS}, "global"),
        ({"request": KEYLESS}, None),
    ],
)
async def test_the_order_of_sources(engine, app_config, monkeypatch, sources, chosen):
    clients = {name: LLMClient(model=name, **settings) for name, settings in sources.items()}
    _override_llm_var.set(clients.get("request"))
    monkeypatch.setattr(llm, "global_client", clients.get("global"))
    app_config.llm = clients.get("config", app_config.llm)
    client = engine._get_llm_client({"llm_client": clients.get("passed")})
    assert (client and client.model) == chosen


@pytest.mark.parametrize(
    "unreadable, chosen, last_line",
    [
        ("model", "k", "llm step global LLM client api_key is empty, call may fail (provider=x)"),
        ("provider", None, "Unable to get LLM client"),
    ],
)
def test_a_global_client_that_cannot_be_described_is_passed_over(
    engine, app_config, monkeypatch, caplog, unreadable, chosen, last_line
):
    class Client:
        api_key, provider, model = "k", "x", "m"

    setattr(Client, unreadable, property(lambda client: 1 / 0))
    monkeypatch.setattr(llm, "global_client", Client())
    client = engine._get_llm_client({})
    assert (client and client.api_key) == chosen
    assert caplog.messages[-1] == last_line


def test_the_model_library_is_laid_over_the_main_model(engine, app_config, monkeypatch, caplog):
    build = engine._create_llm_from_model_chain
    assert build() is None and caplog.messages == []
    monkeypatch.setenv("ZHIPUAI_API_KEY", "third")
    monkeypatch.setenv("OPENAI_API_KEY", "second")
    app_config.llm.timeout = 5
    assert build() == LLMClient(api_key="second", model="gpt-4", timeout=5)

    app_config.models_library = [
        ModelEntry(model="keyless", is_global_fallback=True),
        ModelEntry(api_key="a", base_url="u", model="first"),
        ModelEntry(api_key="b", provider="off", enabled=False, is_global_fallback=True),
        ModelEntry(api_key="c", model="fallback", is_global_fallback=True),
        ModelEntry(api_key="d"),
    ]
    assert build() == LLMClient(api_key="c", base_url="u", model="fallback", timeout=5)

    app_config.llm = ModelEntry()
    assert build() is None and "Failed to create LLM client" in caplog.text


async def test_sampling_settings_count_only_with_another_model(step, model):
    peer = model("first", "", Reply("busy", 503))
    context, settings = {"llm_client": peer.client()}, {"temperature": "0.1", "max_tokens": 9.9}
    assert await step("llm", context, prompt="Hi", model="small", **settings) == "first"
    assert (
        await step("llm", context, prompt="Hi", model="big", system="", **settings) == "(No output)"
    )
    assert await step("llm", context, prompt="Hi") == "failed: LLM call failed: HTTP 503: busy"

    same, other, _ = (request.json for request in peer.requests)
    assert [(r["model"], r["temperature"], r["max_tokens"]) for r in (same, other)] == [
        ("small", 0.7, 4096),
        ("big", 0.1, 9),
    ]
    assert same["messages"][0]["content"].startswith("You are a helpful assistant. Please")
    assert other["messages"] == [
        {"role": "system", "content": ""},
        {"role": "user", "content": "Hi"},
    ]
    assert peer.requests[1].headers["Authorization"] == "Bearer key"


async def test_what_stops_a_call(engine, step, model):
    peer = model("answer")
    keyless = {"llm_client": peer.client(api_key="")}
    assert "missing prompt parameter" in await step("llm")
    assert "could not convert" in await step("llm", prompt="Hi", temperature="hot")
    assert "LLM client unavailable" in await step("llm", prompt="Hi")
    assert "LLM client missing API Key" in await step("llm", keyless, prompt="Hi")

    engine._create_llm_from_model_chain = [peer.client(), None].pop
    assert await step("llm", keyless, prompt="Hi") == "answer"
