"""What the comparison scripts share. Their modules come from Debian's
packages, which belong to Debian's interpreter: another python3 first on PATH
(pyenv, a venv) does not see them, so a script started by it runs again under
/usr/bin/python3. Times are taken as Google Benchmark takes them."""

import importlib
import os
import sys
import time

SYSTEM_PYTHON = "/usr/bin/python3"


def require(module, script, package):
    """The module, or the script started again by Debian's interpreter, or,
    where that has it neither, a note and a clean exit (nothing to compare)."""
    try:
        return importlib.import_module(module)
    except ImportError:
        if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        print(f"{script}: {module} is not installed (scripts/install-deps.sh --pandas installs {package})")
        sys.exit(0)


def mean_ms(action, runs):
    """Mean wall and CPU time per run in ms, as Google Benchmark's Time and CPU."""
    action()  # warm-up
    wall, cpu = time.perf_counter(), time.process_time()
    for _ in range(runs):
        action()
    return ((time.perf_counter() - wall) / runs * 1000.0,
            (time.process_time() - cpu) / runs * 1000.0)
