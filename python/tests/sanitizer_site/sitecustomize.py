"""Test runs against a sanitizer-instrumented liborvo: the interpreter needs the
sanitizer's runtime preloaded (LD_PRELOAD) to load the library at all, but the
programs the library starts must not inherit it (/bin/sh, which lists the
ports, crashes with the thread sanitizer's runtime preloaded, and the library
then takes the device for gone). So the interpreter starts itself again with
the runtime preloaded and clears the preload from what its children inherit.

CTest puts this directory on PYTHONPATH and the runtime in
ORVO_SANITIZER_PRELOAD for the sanitizer builds only."""
import os
import sys

_runtime = os.environ.get("ORVO_SANITIZER_PRELOAD")
if _runtime:
    if os.environ.get("LD_PRELOAD") == _runtime:
        del os.environ["LD_PRELOAD"]
    else:
        os.environ["LD_PRELOAD"] = _runtime
        os.execv(sys.executable, sys.orig_argv)
