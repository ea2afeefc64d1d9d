"""The host's skill registry: finds the skills of the `aiskills` package and calls them by name."""

import importlib
import inspect
import pkgutil

import aiskills
from aiskills.base import Skill, SkillResult


class SkillRegistry:
    def __init__(self) -> None:
        self._skills: dict[str, Skill] = {}

    def register(self, skill: Skill) -> None:
        skill._registry = self
        self._skills[skill.name] = skill

    def discover(self) -> "SkillRegistry":
        for found in pkgutil.iter_modules(aiskills.__path__, "aiskills."):
            module = importlib.import_module(found.name)
            for _, kind in inspect.getmembers(module, inspect.isclass):
                if issubclass(kind, Skill) and not inspect.isabstract(kind):
                    self.register(kind())
        return self

    def list_skills_info(self) -> list[dict]:
        return [{"name": s.name, "description": s.description} for s in self._skills.values()]

    async def execute(self, name: str, /, **params) -> SkillResult:
        if name not in self._skills:
            return SkillResult(success=False, error=f"Skill not found: {name}")
        return await self._skills[name].execute(**params)
