"""The host's memory store: one SQLite table, searched by plain word matching.

An entry's `kind` says where it lives: "conversation" and "working" entries belong to a session,
"global" and "error" entries to a namespace, which is given in place of the session id.
"""

import json
import sqlite3
from dataclasses import dataclass

from core.utils import timestamp

SCHEMA = """
CREATE TABLE IF NOT EXISTS memories (
    id INTEGER PRIMARY KEY, kind TEXT, session_id TEXT, key TEXT, role TEXT, content TEXT,
    summary TEXT, importance REAL, created_at TEXT, metadata TEXT
)"""
SEARCHABLE = "kind IN ('working', 'global') AND ? IN ('', session_id)"
ORDERS = {"created_at": "id", "created_at DESC": "id DESC"}


@dataclass
class MemoryItem:
    id: int
    key: str
    role: str
    content: str
    summary: str
    importance: float
    created_at: str
    metadata: dict


class MemoryStore:
    def __init__(self, path=":memory:") -> None:
        self._db = sqlite3.connect(path, autocommit=True)
        self._db.execute(SCHEMA)

    def close(self) -> None:
        self._db.close()

    # Conversations

    def add_session(self, *, session_id, role, content, key="") -> None:
        self._add("conversation", session_id, key, content, role=role)

    def prune_conversation(self, session_id, keep, /) -> None:
        self._db.execute(
            "DELETE FROM memories WHERE id IN (SELECT id FROM memories"
            " WHERE kind = 'conversation' AND session_id = ? ORDER BY id DESC LIMIT -1 OFFSET ?)",
            (session_id, keep),
        )

    def get_conversation(self, session_id, /, *, limit) -> list[MemoryItem]:
        """The newest entries, oldest first."""
        where = "kind = 'conversation' AND session_id = ?"
        return self._select(where, session_id, limit=limit)[::-1]

    def get_recent_for_summary(self, session_id, /) -> list[MemoryItem]:
        return self.get_conversation(session_id, limit=20)

    # A session's working memory

    def add_working_memory(self, *, session_id, key, content, importance, metadata=None) -> None:
        self._add("working", session_id, key, content, importance=importance, metadata=metadata)

    def save_summary(self, *, session_id, summary) -> None:
        self._add("working", session_id, "conversation_summary", summary)

    def save_user_intent(self, *, session_id, intent, context, importance) -> None:
        self._add(
            "working", session_id, "user_intent", intent, summary=context, importance=importance
        )

    def _query_memories(self, *, session_id, limit, key=None, order_by="created_at"):
        where = "kind = 'working' AND session_id = ? AND key = coalesce(?, key)"
        return self._select(where, session_id, key, limit=limit, order=ORDERS[order_by])

    # What outlives a session

    def add_global(self, *, session_id, key, content, importance, summary="") -> None:
        self._add("global", session_id, key, content, summary=summary, importance=importance)

    def get_preferences(self, *, session_id) -> list[MemoryItem]:
        where = "kind = 'global' AND key = 'user_pref' AND session_id = ?"
        return self._select(where, session_id, order="id")

    def record_error_pattern(self, *, error, fix, session_id="global") -> None:
        self._add("error", session_id, "error_pattern", f"{error} -> {fix}")

    def get_error_patterns(self, *, session_id, limit) -> list[MemoryItem]:
        """A lesson is worth having everywhere: those of the namespace only come first."""
        order = "session_id = ? DESC, id DESC"
        return self._select("kind = 'error'", session_id, limit=limit, order=order)

    # Searches; the empty session id stands for all sessions

    def search(self, query, *, session_id, limit, mode="keyword") -> list[MemoryItem]:
        """The entries that hold any word of the query, those with the most words first."""
        words = query.lower().split()

        def score(item: MemoryItem) -> int:
            return sum(word in f"{item.content} {item.summary}".lower() for word in words)

        hits = filter(score, self._select(SEARCHABLE, session_id))
        return sorted(hits, key=score, reverse=True)[:limit]

    def search_by_time_range(self, *, session_id, start_time, keyword, limit) -> list[MemoryItem]:
        where = f"{SEARCHABLE} AND replace(created_at, 'T', ' ') >= ? AND instr(content, ?)"
        return self._select(where, session_id, start_time, keyword, limit=limit)

    def _add(
        self, kind, session_id, key, content, *, role="", summary="", importance=0.5, metadata=None
    ) -> None:
        details = json.dumps(metadata or {}, default=str)
        self._db.execute(
            "INSERT INTO memories VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (kind, session_id, key, role, content, summary, importance, timestamp(), details),
        )

    def _select(self, where, *values, limit=-1, order="id DESC") -> list[MemoryItem]:
        rows = self._db.execute(
            "SELECT id, key, role, content, summary, importance, created_at, metadata"
            f" FROM memories WHERE {where} ORDER BY {order} LIMIT ?",
            (*values, limit),
        )
        return [MemoryItem(*fields, json.loads(metadata)) for *fields, metadata in rows]
