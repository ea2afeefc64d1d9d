"""The host's workflow secrets, in one file that only its owner may read."""

import json
from pathlib import Path


class SecretStore:
    def __init__(self) -> None:
        self._path = Path.home() / ".orvalle/data/secrets/workflow_secrets.json"

    def _scopes(self) -> dict[str, dict[str, str]]:
        return json.loads(self._path.read_text()) if self._path.exists() else {}

    def get_all_secrets(self, scope: str) -> dict[str, str]:
        return self._scopes().get(scope, {})

    def set_secret(self, scope: str, name: str, value: str) -> None:
        scopes = self._scopes()
        scopes.setdefault(scope, {})[name] = value
        self._path.parent.mkdir(parents=True, exist_ok=True)
        self._path.touch(0o600)
        self._path.write_text(json.dumps(scopes))
