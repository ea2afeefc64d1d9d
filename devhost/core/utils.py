"""The host's small utilities."""

import uuid
from datetime import datetime


def generate_id(prefix: str = "") -> str:
    token = uuid.uuid4().hex[:12]
    return f"{prefix}_{token}" if prefix else token


def timestamp() -> str:
    return datetime.now().isoformat()


def truncate_str(text: str, limit: int) -> str:
    return text if len(text) <= limit else text[:limit] + "..."
