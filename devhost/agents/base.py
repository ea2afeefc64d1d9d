"""The host's agent framework."""

import json
from abc import ABC, abstractmethod
from contextvars import ContextVar
from dataclasses import dataclass, field

from config import get_config

# The model client chosen for the current request, if any.
_override_llm_var: ContextVar = ContextVar("override_llm")


@dataclass
class AgentContext:
    session_id: str = ""
    task_id: str = ""
    user_message: str = ""
    conversation_history: list = field(default_factory=list)
    metadata: dict = field(default_factory=dict)
    working_memory: dict = field(default_factory=dict)


class BaseAgent(ABC):
    name = ""
    description = ""

    def __init__(self, *, llm=None, memory=None, executor=None, skills=None, config=None) -> None:
        self.llm = llm
        self.memory = memory
        self.executor = executor
        self.skills = skills
        self.config = config or get_config().config

    @abstractmethod
    async def process(self, context: AgentContext) -> AgentContext: ...

    async def _call_llm_json(self, messages: list, required_fields: list | None = None) -> dict:
        """The JSON object in the model's answer; a failure is a map with the key "error"."""
        client = _override_llm_var.get(None) or self.llm
        if not client:
            return {"error": "No language model is configured"}
        response = await client.chat(messages)
        if not response.success:
            return {"error": response.error}
        try:
            start = response.content.index("{")
            answer, _ = json.JSONDecoder().raw_decode(response.content, start)
        except ValueError:
            return {"error": "The model's answer holds no JSON object"}
        if missing := [name for name in required_fields or [] if name not in answer]:
            return {"error": f"The model's answer lacks: {', '.join(missing)}"}
        return answer
