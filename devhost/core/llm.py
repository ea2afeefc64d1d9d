"""The host's language-model client. It speaks the common chat-completions protocol."""

from dataclasses import dataclass, field


@dataclass
class Message:
    role: str
    content: str

    def to_dict(self) -> dict:
        return {"role": self.role, "content": self.content}


@dataclass
class LLMResponse:
    success: bool
    content: str = ""
    error: str = ""


@dataclass(kw_only=True)
class LLMClient:
    provider: str = "openai"
    api_key: str = field(default="", repr=False)
    base_url: str = ""
    model: str = ""
    temperature: float = 0.7
    max_tokens: int = 4096
    timeout: float = 60
    # Accepted as the real host accepts them, and without effect here.
    max_retries: int = 0
    reasoning: bool = False
    anthropic_api_key: str = field(default="", repr=False)
    context_window: int = 128_000

    async def chat(self, messages: list[Message]) -> LLMResponse:
        import aiohttp

        try:
            async with aiohttp.request(
                "POST",
                f"{self.base_url.rstrip('/')}/chat/completions",
                headers={"Authorization": f"Bearer {self.api_key}"} if self.api_key else {},
                json={
                    "model": self.model,
                    "messages": [message.to_dict() for message in messages],
                    "temperature": self.temperature,
                    "max_tokens": self.max_tokens,
                },
                timeout=aiohttp.ClientTimeout(total=self.timeout),
            ) as reply:
                if reply.status != 200:
                    return LLMResponse(False, error=f"HTTP {reply.status}: {await reply.text()}")
                answer = await reply.json()
            return LLMResponse(True, answer["choices"][0]["message"]["content"] or "")
        except (aiohttp.ClientError, TimeoutError, LookupError, ValueError) as error:
            return LLMResponse(False, error=str(error) or type(error).__name__)


global_client: LLMClient | None = None


def get_llm_client() -> LLMClient | None:
    return global_client
