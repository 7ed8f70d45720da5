"""Host callbacks as Python callables, run on a thread of the package's own.

No Python code runs on the library's poll thread: the graph, pacing, frequency
and output-function callbacks are the library's event queue
(ORVOEventQueueStart), filled by native code on the poll thread without
waiting, and the thread "orvo-events" takes the events out and calls the
Python callables. Events the queue had no room for are counted
(dropped_events()). The connection callback runs on the library's connection
thread, which is no real-time path, through a ctypes trampoline.

An exception raised inside a callable (SystemExit and KeyboardInterrupt too)
is kept (the first one) and raised again on the caller's next call into the
package."""
import threading
import time

from . import _library
from .functions import to_function

READ_BATCH = 1024
READ_TIMEOUT_MS = 20
DRAIN_S = 0.5  # how long closing delivers what is still queued; the rest is discarded

_lock = threading.Lock()
_handlers = {}
_pending = []
_reader = None
_reader_stop = threading.Event()
_kinds = 0
_discarded = 0  # queued events a close did not deliver
_unread = []  # events the stopped reader had taken out but not delivered

# kind name -> the queue's event kind
EVENT_KINDS = {
    "graph": _library.EVENT_GRAPH,
    "pacing": _library.EVENT_PACING,
    "frequency": _library.EVENT_FREQUENCY,
    "function": _library.EVENT_FUNCTION,
}
_NAMES = {kind: name for name, kind in EVENT_KINDS.items()}


def _keep(error):
    with _lock:
        if not _pending:
            _pending.append(error)


def _dispatch(kind, *args):
    handler = _handlers.get(kind)
    if handler is None:
        return
    try:
        handler(*args)
    except BaseException as error:  # noqa: BLE001 - kept and raised again on the caller's thread
        _keep(error)


def _deliver(event):
    name = _NAMES.get(event.kind)
    if name in ("graph", "pacing"):
        _dispatch(name, event.time, event.value)
    elif name == "frequency":
        _dispatch(name, event.value)
    elif name == "function":
        _dispatch(name, to_function(event.code) if 0 <= event.code <= 18 else event.code)


def _read_events(library):
    events = (_library.Event * READ_BATCH)()
    while not _reader_stop.is_set():
        count = library.ORVOEventQueueRead(events, READ_BATCH, READ_TIMEOUT_MS)
        for i in range(max(count, 0)):
            if _reader_stop.is_set():  # a slow callback: drain() goes on with the rest, within its time
                _unread.extend(_library.Event.from_buffer_copy(events[j]) for j in range(i, count))
                return
            _deliver(events[i])


def drain(library):
    """Delivers the events still queued, on the calling thread (the reader
    thread is stopped first, so events keep their order), for up to DRAIN_S;
    the rest is discarded and counted (dropped_events)."""
    global _discarded
    events = (_library.Event * READ_BATCH)()
    deadline = time.monotonic() + DRAIN_S
    left, _unread[:] = list(_unread), []
    for i, event in enumerate(left):
        if time.monotonic() > deadline:
            _discarded += len(left) - i
            break
        _deliver(event)
    while True:
        count = library.ORVOEventQueueRead(events, READ_BATCH, 0)
        if count <= 0:
            return
        for i in range(count):
            if time.monotonic() > deadline:
                _discarded += count - i
                break
            _deliver(events[i])


def _start_reader(library):
    global _reader
    if _reader is not None and _reader.is_alive():
        return
    _reader_stop.clear()
    _reader = threading.Thread(target=_read_events, args=(library,), name="orvo-events", daemon=True)
    _reader.start()


def stop_reader(library):
    """Stops the reader thread after it delivered what was queued."""
    global _reader
    if _reader is None:
        return
    _reader_stop.set()
    if _reader is not threading.current_thread():
        _reader.join()
    _reader = None
    drain(library)


def set_handler(library, kind, handler):
    """Makes handler (a callable, or None) the callback of kind; the library's
    queue takes that kind's events while a handler is set."""
    global _kinds
    if handler is not None and not callable(handler):
        raise TypeError(f"the {kind} callback must be callable")
    _handlers[kind] = handler
    if kind == "connection":
        return
    bit = 1 << EVENT_KINDS[kind]
    kinds = (_kinds | bit) if handler is not None else (_kinds & ~bit)
    # Registered again even when unchanged: a run of liborvo_rhythms takes the
    # graph callback for itself and leaves it unregistered.
    if kinds != _kinds or handler is not None:
        library.ORVOEventQueueStart(kinds)
    _kinds = kinds
    if kinds:
        _start_reader(library)
    else:
        stop_reader(library)


def dropped_events(library):
    """Events the library's queue had no room for since it was loaded, and
    those a close discarded."""
    return int(library.ORVOEventQueueDropped()) + _discarded


_CONNECTION = _library.ConnectionCallback(lambda connected: _dispatch("connection", bool(connected)))


def set_connection_handler(handler):
    """The callable that ORVOInit's connection callback calls (None: nothing)."""
    _handlers["connection"] = handler


def connection_trampoline():
    return _CONNECTION


def take_pending():
    """The first exception raised inside a callback since the last call, or None."""
    with _lock:
        return _pending.pop() if _pending else None


__all__ = ["drain", "dropped_events", "set_connection_handler", "set_handler", "stop_reader", "take_pending"]
