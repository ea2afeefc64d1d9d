"""Real ways for a write to be cut short: the disk runs out, the disk fails, the process is killed."""

import contextlib
import errno
import os
import resource
import stat
from unittest import mock

from tests.isolated import run_python


@contextlib.contextmanager
def disk_full_after(size: int):
    """Writing beyond `size` bytes of any file fails with an OSError."""
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (size, hard))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))


@contextlib.contextmanager
def refused_for_directories(call: str = "fsync", code: int = errno.EIO, only=None):
    """`os.<call>` ("open" or "fsync") fails with `code` for a directory, or for `only` alone.

    With the defaults, a directory cannot be synced, as when the disk fails under it.
    """
    real = getattr(os, call)

    def refuse(file, *rest, **options):
        if call == "open":
            facts = os.stat(file) if os.path.isdir(file) else None
        else:
            facts = os.fstat(file)
        is_directory = facts is not None and stat.S_ISDIR(facts.st_mode)
        if is_directory and (only is None or os.path.samestat(facts, os.stat(only))):
            raise OSError(code, os.strerror(code))
        return real(file, *rest, **options)

    with mock.patch.object(os, call, refuse):
        yield


_KILLER = """
import itertools, os, random, signal, sys, textwrap, time

exec(textwrap.dedent(sys.argv[1]))
directory, delays = sys.argv[2], random.Random(1)
start = time.perf_counter()
write(directory, 0)
duration = time.perf_counter() - start
for _ in range(200):
    ready, tell = os.pipe()
    if (writer := os.fork()) == 0:
        os.close(tell)
        for number in itertools.count(delays.randrange(2)):
            write(directory, number)
    os.close(tell)
    os.read(ready, 1)
    os.close(ready)
    time.sleep(delays.uniform(0, min(2 * duration, 0.03)))
    os.kill(writer, signal.SIGKILL)
    assert os.waitstatus_to_exitcode(os.waitpid(writer, 0)[1]) == -signal.SIGKILL
    check(directory)
"""


def kill_while_writing(code: str, directory) -> None:
    """Kills 200 busy writers, each at a random moment, and checks what each has left behind.

    `code` defines `write(directory, number)` and `check(directory)`.
    """
    child = run_python(_KILLER, code, directory, timeout=170)
    assert child.returncode == 0, child.stderr
