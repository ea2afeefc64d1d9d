"""The product as a host's maintainer gets it."""

import subprocess
from pathlib import Path

ROOT = Path(__file__).parents[2]
MODULES = sorted(
    ".".join(source.parent.relative_to(ROOT / "src").parts)
    for source in ROOT.glob("src/*/*/module.cpp")
)


def install(tree: Path) -> Path:
    subprocess.run([ROOT / "run", "install", tree], check=True, capture_output=True)
    return tree
