"""Host callbacks as Python callables.

The library stores plain function pointers and may call one a moment after it
was unregistered, from its own threads. So each kind has one trampoline made
at import and never freed; it calls whatever Python callable is current.
An exception inside a callable is kept (the first one) and re-raised on the
caller's next call into the package."""
import threading

from . import _library
from .functions import to_function

_lock = threading.Lock()
_handlers = {}
_pending = []


def _dispatch(kind, *args):
    handler = _handlers.get(kind)
    if handler is None:
        return
    try:
        handler(*args)
    except Exception as error:  # noqa: BLE001 - kept and re-raised on the caller's thread
        with _lock:
            if not _pending:
                _pending.append(error)


def _function_changed(code):
    _dispatch("function", to_function(code) if 0 <= code <= 18 else code)


# kind -> (registration call, trampoline)
TRAMPOLINES = {
    "connection": (None, _library.ConnectionCallback(lambda connected: _dispatch("connection", bool(connected)))),
    "graph": (
        "ORVORegisterSignalOutputCallback",
        _library.SignalOutputCallback(lambda time, value: _dispatch("graph", time, value)),
    ),
    "pacing": (
        "ORVORegisterPacingOutputCallback",
        _library.PacingOutputCallback(lambda time, value: _dispatch("pacing", time, value)),
    ),
    "frequency": (
        "ORVORegisterFrequencyCallback",
        _library.FrequencyCallback(lambda frequency: _dispatch("frequency", frequency)),
    ),
    "function": ("ORVORegisterOutputFunctionCallback", _library.OutputFunctionCallback(_function_changed)),
}

_NULL = {
    "graph": _library.SignalOutputCallback(),
    "pacing": _library.PacingOutputCallback(),
    "frequency": _library.FrequencyCallback(),
    "function": _library.OutputFunctionCallback(),
}


def set_handler(library, kind, handler):
    """Makes handler (a callable, or None) the callback of kind and registers or
    unregisters the trampoline with the library."""
    if handler is not None and not callable(handler):
        raise TypeError(f"the {kind} callback must be callable")
    _handlers[kind] = handler
    registration, trampoline = TRAMPOLINES[kind]
    if registration is not None:
        getattr(library, registration)(trampoline if handler is not None else _NULL[kind])


def set_connection_handler(handler):
    """The callable that ORVOInit's connection callback calls (None: nothing)."""
    _handlers["connection"] = handler


def connection_trampoline():
    return TRAMPOLINES["connection"][1]


def take_pending():
    """The first exception raised inside a callback since the last call, or None."""
    with _lock:
        return _pending.pop() if _pending else None
