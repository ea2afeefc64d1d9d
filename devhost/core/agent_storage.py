"""The host's agent storage: workflows, run records and alarms, as JSON documents in SQLite."""

import json
import sqlite3
import threading
from pathlib import Path

SCHEMA = """
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
CREATE TABLE IF NOT EXISTS workflows (agent, id, document, PRIMARY KEY (agent, id));
CREATE TABLE IF NOT EXISTS workflow_runs (run_id PRIMARY KEY, agent, workflow_id, document);
CREATE TABLE IF NOT EXISTS alarms (agent, alarm_id, document, PRIMARY KEY (agent, alarm_id));
"""


class AgentStorage:
    def __init__(self) -> None:
        path = Path.home() / ".orvalle/data/agents.db"
        path.parent.mkdir(parents=True, exist_ok=True)
        self._lock = threading.RLock()
        self._conn = sqlite3.connect(path, check_same_thread=False)
        self._conn.executescript(SCHEMA)

    def _get_conn(self) -> sqlite3.Connection:
        return self._conn

    def _write(self, statement: str, *values) -> int:
        with self._lock, self._conn:
            return self._conn.execute(statement, values).rowcount

    def _read(self, source: str, *values) -> list[dict]:
        with self._lock:
            rows = self._conn.execute(f"SELECT document FROM {source}", values).fetchall()
        return [json.loads(document) for (document,) in rows]

    def _change(self, table: str, condition: str, changes: dict, *values) -> None:
        with self._lock:
            for document in self._read(f"{table} WHERE {condition}", *values):
                changed = json.dumps(document | changes)
                self._write(f"UPDATE {table} SET document = ? WHERE {condition}", changed, *values)

    def workflow_list(self, agent) -> list[dict]:
        return self._read("workflows WHERE agent = coalesce(?, agent) ORDER BY rowid", agent)

    def workflow_load(self, agent, workflow_id) -> dict | None:
        found = self._read("workflows WHERE agent = ? AND id = ?", agent, workflow_id)
        return found[0] if found else None

    def workflow_save(self, agent, workflow: dict) -> None:
        row = agent, workflow["id"], json.dumps(workflow)
        self._write("INSERT INTO workflows VALUES (?, ?, ?)", *row)

    def workflow_update(self, agent, workflow_id, changes: dict) -> None:
        self._change("workflows", "agent = ? AND id = ?", changes, agent, workflow_id)

    def workflow_delete(self, agent, workflow_id) -> bool:
        key = agent, workflow_id
        self._write("DELETE FROM workflow_runs WHERE agent = ? AND workflow_id = ?", *key)
        return self._write("DELETE FROM workflows WHERE agent = ? AND id = ?", *key) > 0

    def workflow_run_save(self, agent, run: dict) -> None:
        row = run["run_id"], agent, run["workflow_id"], json.dumps(run)
        self._write("INSERT INTO workflow_runs VALUES (?, ?, ?, ?)", *row)

    def workflow_run_update(self, run_id, changes: dict) -> None:
        self._change("workflow_runs", "run_id = ?", changes, run_id)

    def workflow_run_list(self, agent, workflow_id, limit: int) -> list[dict]:
        runs = "workflow_runs WHERE agent = ? AND workflow_id = coalesce(?, workflow_id)"
        return self._read(f"{runs} ORDER BY rowid DESC LIMIT ?", agent, workflow_id, limit)

    def workflow_run_list_all(self, limit: int) -> list[dict]:
        return self._read("workflow_runs ORDER BY rowid DESC LIMIT ?", limit)

    def workflow_run_load(self, run_id) -> dict | None:
        found = self._read("workflow_runs WHERE run_id = ?", run_id)
        return found[0] if found else None

    def workflow_run_delete_all(self) -> int:
        return self._write("DELETE FROM workflow_runs")

    def alarm_list(self, agent) -> list[dict]:
        return self._read("alarms WHERE agent = ? ORDER BY rowid", agent)

    def alarm_save(self, agent, alarm: dict) -> None:
        row = agent, alarm["alarm_id"], json.dumps(alarm)
        self._write("INSERT OR REPLACE INTO alarms VALUES (?, ?, ?)", *row)

    def alarm_delete(self, agent, alarm_id) -> bool:
        return (
            self._write("DELETE FROM alarms WHERE agent = ? AND alarm_id = ?", agent, alarm_id) > 0
        )
