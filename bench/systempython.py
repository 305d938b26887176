"""The comparison scripts' modules come from Debian's packages, which belong
to Debian's interpreter: another python3 first on PATH (pyenv, a venv) does
not see them, so a script started by it runs again under /usr/bin/python3."""

import importlib
import os
import sys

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
