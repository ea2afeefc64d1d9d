"""A chat-completions endpoint on loopback that gives scripted answers."""

import json

from core.llm import LLMClient
from tests.peers.http import HttpPeer, Reply, Request


class ModelPeer(HttpPeer):
    """Gives `answers` in turn: a text as it is, a dict or list as JSON text, a Reply as the reply."""

    def __init__(self, *answers: str | dict | list | Reply) -> None:
        super().__init__({"/chat/completions": self._complete})
        self.answers = list(answers)

    def client(self, **settings) -> LLMClient:
        return LLMClient(**{"api_key": "key", "base_url": self.url, "model": "small"} | settings)

    @property
    def conversations(self) -> list[list[dict]]:
        """The messages of each request so far, as maps of "role" and "content"."""
        return [request.json["messages"] for request in self.requests]

    def _complete(self, request: Request) -> Reply:
        answer = self.answers.pop(0) if self.answers else Reply("no answer left", status=500)
        if isinstance(answer, Reply):
            return answer
        content = answer if isinstance(answer, str) else json.dumps(answer)
        return Reply({"choices": [{"message": {"role": "assistant", "content": content}}]})
