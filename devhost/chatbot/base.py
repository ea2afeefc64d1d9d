"""The host's chat-bot framework."""

from abc import ABC, abstractmethod
from collections.abc import Awaitable, Callable
from dataclasses import dataclass, field

from core.logger import get_logger


@dataclass(kw_only=True)
class ChatMessage:
    platform: str
    chat_id: str
    user_id: str
    username: str
    text: str
    is_group: bool
    reply_to: str = ""
    raw_data: dict = field(default_factory=dict)


@dataclass(kw_only=True)
class ChatResponse:
    chat_id: str = ""
    user_id: str = ""
    text: str = ""
    is_group: bool = False
    reply_to: str = ""


class BaseChatBot(ABC):
    """A channel hands each message to `handler`; a text that it returns is sent as the answer."""

    platform_name = ""

    def __init__(
        self,
        *,
        token: str = "",
        config: dict | None = None,
        handler: Callable[[ChatMessage], Awaitable[str | None]] | None = None,
    ) -> None:
        self.token = token
        self.config = {} if config is None else config
        self.handler = handler
        self.logger = get_logger(f"orvalle.chatbot.{self.platform_name}")
        self._running = False

    async def run(self) -> None:
        """Starts the channel. This may last until `stop`, so give it a task of its own."""
        self._running = True
        await self.start()

    async def _handle_message(self, message: ChatMessage) -> None:
        if self.handler is not None and (answer := await self.handler(message)):
            await self.send_message(
                ChatResponse(
                    chat_id=message.chat_id,
                    user_id=message.user_id,
                    text=answer,
                    is_group=message.is_group,
                    reply_to=message.reply_to,
                )
            )

    @abstractmethod
    async def start(self) -> None: ...

    @abstractmethod
    async def stop(self) -> None: ...

    @abstractmethod
    async def send_message(self, response: ChatResponse) -> bool: ...
