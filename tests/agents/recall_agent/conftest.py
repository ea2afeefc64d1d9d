from contextlib import closing
from unittest.mock import Mock

import pytest

from agents.base import AgentContext
from agents.recall_agent import RecallAgent
from core.memory_store import MemoryStore


@pytest.fixture
def store():
    """A real store that also notes the calls it gets."""
    with closing(MemoryStore()) as real:
        yield Mock(wraps=real)


@pytest.fixture
def agent(store, caplog):
    caplog.set_level("DEBUG", "orvalle.agent.memory")
    return RecallAgent(memory=store)


@pytest.fixture
def act(agent):
    """Carries out one action and gives the working memory that it leaves."""

    async def carry_out(action, session="chat_1", *, history=(), message="", state=(), **inputs):
        context = AgentContext(
            session_id=session,
            user_message=message,
            conversation_history=list(history),
            metadata={"memory_action": action, **inputs},
            working_memory=dict(state),
        )
        assert await agent.process(context) is context
        return context.working_memory

    return carry_out
