#include "api/lifecycle.h"
#include "api/output_function.h"
#include "api/pump.h"
#include "api/setter_guard.h"
#include "device/link.h"
#include "device/monitor.h"
#include "device/protocol.h"
#include "engine/callbacks.h"
#include "engine/device_commands.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "platform/globals.h"

std::atomic<int> g_nPortNumber{-1};
std::atomic<int> g_bConnected{0};

namespace {

constexpr unsigned int SUPERVISION_INTERVAL_MS = 30000;
// A failed search: the probe's one-second pause and the 10 ms retry pause.
constexpr unsigned int SEARCH_PAUSE_MS = 1010;

void PrepareDevice()
{
    {
        CAutoCriticalSection lock(g_CriticalSection);
        g_bECGGoing = false;
    }
    for (int channel = 0; channel < OUTPUT_CHANNEL_COUNT; ++channel) {
        ORVOSetOutputLead(channel, OUTPUT_LEAD_DEFAULT);
        ORVOSetInputImpedanceMode(channel, 0);
    }
}

// One watchdog exchange, made right after a device request while streaming so
// that it falls between the request and the batch that answers it.
bool SupervisionPassSucceeds()
{
    SetterGuard guard(HostWork::DeviceExchange, WATCHDOG_REQUEST_WAIT_MS);
    if (!guard.PumpReady())
        return false;
    return WatchDog();
}

enum class SupervisionEnd { StopRequested, DeviceLost };

bool StopRequested()
{
    return g_bStopConnectDeviceThread.load() != 0;
}

// A stop request ends supervision without a last watchdog pass: the device is
// reset and closed right after, and a device that stopped answering would
// only hold the stop up.
SupervisionEnd Supervise()
{
    for (;;) {
        if (StopRequested())
            return SupervisionEnd::StopRequested;
        g_hReconnectEvent.WaitTimeout(SUPERVISION_INTERVAL_MS);
        if (g_bDeviceLost.load() || !DeviceIsAlive())
            return SupervisionEnd::DeviceLost;
        if (StopRequested())
            return SupervisionEnd::StopRequested;
        if (!SupervisionPassSucceeds())
            return SupervisionEnd::DeviceLost;
    }
}

// Nothing of a stream outlives its connection: the next one starts idle, so
// its set-up does not put the device into streaming mode and no setter starts
// output by itself. Runs after the poll thread ended. True when output was
// still on.
bool ForgetStream()
{
    CAutoCriticalSection lock(g_CriticalSection);
    const bool wasStreaming = g_bECGGoing;
    g_MainOutput = FUNC_OFF;
    _Change();
    g_bECGGoing = false;
    s_pumpReading = false;
    s_ChangeOnNextCycle = false;
    return wasStreaming;
}

// A poll thread and the event it signals as it ends. The event lives on the
// heap: a thread left to end by itself signals it after its connection is gone.
struct PollThread {
    unsigned long handle = 0;
    CManualResetEvent* ended = new CManualResetEvent(false);
    bool started = false;
};

void* PollThreadBody(void* ended)
{
    USBDataPollThread(nullptr);
    static_cast<CManualResetEvent*>(ended)->SetEvent();
    return nullptr;
}

PollThread StartPollThread()
{
    g_hPollingEvent.SetEvent();
    PollThread poll;
    poll.started = CreateThread(&poll.handle, PollThreadBody, poll.ended);
    return poll;
}

void EndPollThread(PollThread& poll)
{
    g_hPollingEvent.ResetEvent();
    if (poll.started && poll.ended->WaitTimeout(THREAD_END_WAIT_MS) != WAIT_SIGNALLED) {
        // Held up in a host callback: it ends by itself, and its event stays.
        DetachThread(poll.handle);
        return;
    }
    if (poll.started)
        JoinThread(poll.handle);
    delete poll.ended;
}

// The port is closed only here, after the poll thread has ended and under the
// library lock, so no thread is reading or writing it at that moment.
void CleanUpAfterDevice(SupervisionEnd end)
{
    const bool wasStreaming = ForgetStream();
    // Nothing more comes from a lost device, and nothing is to be reset on it.
    if (end == SupervisionEnd::StopRequested) {
        if (wasStreaming) {
            // The stop did not reach the device (it had stopped asking): tell
            // its output stage directly, now that no request is served.
            CAutoCriticalSection lock(g_CriticalSection);
            SetRelays(false);
        }
        for (int channel = 0; channel < OUTPUT_CHANNEL_COUNT; ++channel) {
            ORVOSetDCOffsetVariableMode(channel, false);
            ORVOSetDCOffset(channel, 0);
        }
    }
    DeviceClose(g_CriticalSection);
    g_AutoMonitor.PauseMonitor();
    NotifyListener(false);
}

// One probe of the search, identified under the library lock: the candidate
// port already counts as open, and host calls must not talk to it in the
// middle of its identification (its lock file is claimed outside the lock).
// The lock is taken port by port, and a stop request ends the scan, so neither
// host calls nor ORVOFree wait for a whole scan.
int ProbeUnlessStopping(int port)
{
    if (StopRequested())
        return 0;
    return DoFindDevice(port, &g_CriticalSection);
}

// One search attempt; a failed one pauses about a second (a stop cuts the
// pause short).
bool SearchOnce()
{
    if (FindDevice(g_nPortNumber.load(), ProbeUnlessStopping) != 0)
        return true;
    if (!StopRequested())
        g_hReconnectEvent.WaitTimeout(SEARCH_PAUSE_MS);
    return false;
}

void* ConnectDeviceThread(void*)
{
    MarkLibraryThread();
    while (!StopRequested()) {
        if (!SearchOnce())
            continue;
        g_bDeviceLost.store(false);
        g_RequestGate.Reset();
        // The pump runs from the start, so a host that starts output during
        // the set-up is served instead of stalling the set-up's setters.
        PollThread poll = StartPollThread();
        PrepareDevice();
        NotifyListener(true);
        g_AutoMonitor.StartMonitor();
        const SupervisionEnd end = Supervise();
        EndPollThread(poll);
        CleanUpAfterDevice(end);
    }
    g_ConnectionThread.Exited();
    return nullptr;
}

}  // namespace

bool DoInit(ConnectionCallback callback)
{
    return g_ConnectionThread.Start(ConnectDeviceThread, callback);
}

void ConnectedHandler(bool connected)
{
    if (connected)
        g_hConnectedEvent.SetEvent();
}

void NotifyListener(bool connected)
{
    g_bConnected.store(connected ? 1 : 0);
    if (ConnectionCallback callback = g_Callback.load())
        callback(connected);
}

void WinEventCb(unsigned int message, unsigned int, unsigned long)
{
    if (message == 537)
        g_hReconnectEvent.SetEvent();
}

void _OnDisconnected()
{
    RegisterNotifyEvent(537, nullptr);
    DeviceClose();
}

extern "C" {

ORVO_API bool ORVOInit(ConnectionCallback callback)
{
    g_nPortNumber.store(-1);
    return DoInit(callback);
}

ORVO_API bool ORVOConnect(int port, unsigned int timeout)
{
    // It would wait for a connection that this very thread (or the lock it
    // holds) keeps from coming.
    if (MustNotWaitForConnectionThread())
        return false;
    g_nPortNumber.store(port);
    g_hConnectedEvent.ResetEvent();
    if (!DoInit(ConnectedHandler))
        return false;
    if (g_hConnectedEvent.WaitTimeout(timeout) == WAIT_SIGNALLED)
        return true;
    ORVOFree();
    return false;
}

// From a callback (a library thread, or a host thread inside a library call)
// the stop is only asked for: the thread ends after the callback returns.
ORVO_API void ORVOFree(void)
{
    StopOutputForFree();
    g_ConnectionThread.Stop(true);
}

ORVO_API bool ORVOIsConnected(void)
{
    return DeviceIsConnected();
}

ORVO_API bool ORVOIsPlaying(void)
{
    return g_bECGGoing;
}

}  // extern "C"
