"""The host's file store: keeps a copy of each file that is to be handed to the user."""

import mimetypes
import shutil
from pathlib import Path

from core.utils import generate_id


def store_file(path: str, description: str = "") -> dict:
    source, file_id = Path(path), generate_id("file")
    if not source.is_file():
        return {"success": False, "error": f"No such file: {path}"}
    copy = Path.home() / ".orvalle/data/files" / file_id / source.name
    copy.parent.mkdir(parents=True)
    shutil.copyfile(source, copy)
    return {
        "success": True,
        "file_id": file_id,
        "name": source.name,
        "description": description,
        "type": mimetypes.guess_type(source)[0] or "application/octet-stream",
        "size": copy.stat().st_size,
        "url": f"/api/files/{file_id}",
        "download_url": f"/api/files/{file_id}/download",
    }
