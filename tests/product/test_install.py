"""What `./run install` writes is the modules and one launcher, and each works without the rest."""

import shutil
import subprocess
import sys
import sysconfig

import pytest

from tests.isolated import python_environment, run_python
from tests.product.installing import MODULES, install

SUFFIX = sysconfig.get_config_var("EXT_SUFFIX")
LAUNCHER = "scripts/run_slideshow_maker.py"

BARE_HOST = {
    "core/__init__.py": "",
    "core/logger.py": "from logging import getLogger as get_logger",
    "aiskills/__init__.py": "",
    "aiskills/base.py": """
import abc
from types import SimpleNamespace as SkillParameter, SimpleNamespace as SkillResult
class Skill(abc.ABC):
    @abc.abstractmethod
    async def execute(self, **kwargs): ...
""",
}


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    return install(tmp_path_factory.mktemp("installed"))


def test_only_the_modules_are_written(installed):
    expected = {name.replace(".", "/") + SUFFIX for name in MODULES}
    written = {str(p.relative_to(installed)) for p in installed.rglob("*") if p.is_file()}
    assert written == expected | {LAUNCHER}


def test_a_module_works_alone_in_a_bare_host(installed, tmp_path):
    for name, source in BARE_HOST.items():
        (tmp_path / name).parent.mkdir(exist_ok=True)
        (tmp_path / name).write_text(source)
    shutil.copy(installed / f"aiskills/mail_tool{SUFFIX}", tmp_path / "aiskills")
    code = """
        import asyncio
        from aiskills.mail_tool import EmailSkill
        print(asyncio.run(EmailSkill().execute(action="check")).success)
    """
    child = run_python(code, PYTHONPATH=str(tmp_path))
    assert (child.returncode, child.stdout, child.stderr) == (0, "False\n", "")


def test_the_launcher_runs_the_slideshow_script_without_a_host(installed, tmp_path):
    child = subprocess.run(
        [sys.executable, installed / LAUNCHER],
        cwd=tmp_path,
        env=python_environment(PYTHONPATH=""),
        capture_output=True,
        text=True,
    )
    assert (child.returncode, child.stderr) == (1, "")
    assert child.stdout.startswith("error: Mars asset images not found！\n")
