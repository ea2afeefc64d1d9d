"""The host's skill framework."""

from abc import ABC, abstractmethod
from dataclasses import asdict, dataclass, field
from typing import Any


@dataclass
class SkillParameter:
    name: str
    type: str
    description: str
    required: bool = True
    default: Any = None
    enum: list[str] | None = None


@dataclass(kw_only=True)
class SkillResult:
    success: bool
    message: str = ""
    output: str = ""
    error: str = ""
    data: dict = field(default_factory=dict)
    files: list[str] = field(default_factory=list)

    def to_dict(self) -> dict:
        return asdict(self)


class Skill(ABC):
    name = ""
    description = ""
    category = ""
    parameters: list[SkillParameter] = []

    @abstractmethod
    async def execute(self, **kwargs) -> SkillResult: ...
