"""Runs slideshow_maker as the main program, which `python -m` cannot do for an extension module."""

from importlib.machinery import PathFinder
from importlib.util import module_from_spec
from pathlib import Path

if __name__ == "__main__":
    found = PathFinder.find_spec("scripts.slideshow_maker", [str(Path(__file__).resolve().parent)])
    module = module_from_spec(found)
    module.__name__ = "__main__"
    found.loader.exec_module(module)
