// The output pump. The device pulls samples: whenever it has room it sends a
// 64-byte request, and the poll thread answers with a batch of 700 samples in
// 50 packets, computed by the engine.
#include "api/pump.h"
#include "api/connection_thread.h"
#include "api/request_framer.h"
#include "api/request_gate.h"
#include "device/link.h"
#include "device/output_stage.h"
#include "device/protocol.h"
#include "engine/callbacks.h"
#include "engine/device_commands.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "engine/sample_assembly.h"
#include "platform/globals.h"
#include "waveforms/loaded_recording.h"
#include "waveforms/raw_capture.h"

#include <atomic>
#include <chrono>
#include <cstring>

int s_freqDivider = 10;
bool s_loopPlay = true;
void (*g_StandardStopCB)() = StopCallback;

namespace {

int s_graphCounter = 0;  // graph decimation: one sample in s_freqDivider

void ReportToGraph(double main)
{
    if (s_graphCounter == 0) {
        if (SignalOutputCallback graph = g_GraphCB.load())
            graph(g_fOutputTimeGraph, main);
        PacingOutputCallback pacing = g_PacingGraphCB.load();
        if (pacing != nullptr && s_PacingIndicationNeeded) {
            const double width = g_PacingDuration / 1000.0;
            pacing(g_fOutputTimeGraph, 0.0);
            pacing(g_fOutputTimeGraph, g_PA);
            pacing(g_fOutputTimeGraph + width, g_PA);
            pacing(g_fOutputTimeGraph + width, 0.0);
            s_PacingIndicationNeeded = false;
        }
    }
    s_graphCounter = s_graphCounter < s_freqDivider - 1 ? s_graphCounter + 1 : 0;
}

// One sample: the main value scaled to DAC units and limited, and the DC value.
// dt: one sample period, s (the same for every sample of a batch).
void BuildSample(unsigned char* out, double dt)
{
    const AssembledSample sample = AssembleSample(SampleUse::Stream);
    ReportToGraph(sample.shownMv);
    const unsigned int dcCode = g_nDcDACValue >= 0 ? static_cast<unsigned int>(g_nDcDACValue)
                                                   : static_cast<unsigned int>(ECG_DC_VoltageToDAC(sample.dcMv));
    // The attenuation is read for every sample: a host callback called from
    // this batch may switch respiration.
    const double mainCode = MainChannelCode(sample.mainMv, GetAttenuation());
    PutSample(out, dcCode, mainCode);

    g_fOutputTime += dt;
    g_fOutputTimeGraph += dt;
    if (s_FreqScanOn)
        AdvanceFrequencyScan();
    RecordStreamedSample(mainCode, sample.dcMv);
    _CheckIfChangeRequired(sample.t);
}

// What the pump sees of the device's requests while output runs
// (ORVOGetStreamStatus): written here only, under the library lock.
std::atomic<int64_t> s_streamRequests{0};
std::atomic<int64_t> s_lateRequests{0};
std::atomic<int64_t> s_longestGapUs{0};
int64_t s_lastRequestUs = 0;  // 0: the output was off at the last request

int64_t MonotonicUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The device asks once a batch time while it plays; a request that comes more
// than a batch time later than that may have let the device run dry.
void NoteStreamRequest()
{
    if (!g_bECGGoing) {
        s_lastRequestUs = 0;
        return;
    }
    const int64_t now = MonotonicUs();
    if (s_lastRequestUs == 0) {
        s_streamRequests.store(0);
        s_lateRequests.store(0);
        s_longestGapUs.store(0);
    } else {
        const int64_t gap = now - s_lastRequestUs;
        const int64_t batchUs = static_cast<int64_t>(SAMPLES_PER_BATCH) * 1000000 / STREAM_SAMPLES_PER_S;
        if (gap > s_longestGapUs.load())
            s_longestGapUs.store(gap);
        if (gap > 2 * batchUs)
            s_lateRequests.fetch_add(1);
    }
    s_streamRequests.fetch_add(1);
    s_lastRequestUs = now;
}

// Serves one request with the library lock held.
void AnswerRequest()
{
    StopFinishedFrequencyScan();
    NoteStreamRequest();
    if (g_hStopPlayEvent.WaitTimeout(0) == WAIT_SIGNALLED || !g_bECGGoing) {
        // Tells the output stage that no function plays; the device stops asking.
        SetRelays(false);
        return;
    }
    _SendNextPacket();
}

}  // namespace

void _CheckStandardLoop()
{
    if (s_loopPlay || !(g_fOutputTime > g_fTimePeriod))
        return;
    if (g_StandardStopCB != nullptr)
        g_StandardStopCB();
    ORVOSetOutputFunction(0);
}

void StopCallback()
{
    if (SignalOutputCallback graph = g_GraphCB.load())
        graph(-1.0, 0.0);
}

void SetStandardWaveformLoop(bool loop)
{
    s_loopPlay = loop;
}

void _SendNextPacket()
{
    if (IsEndOfFile()) {
        ORVOSetOutputFunction(0);
        if (g_StandardStopCB != nullptr)
            g_StandardStopCB();
        return;
    }

    unsigned char batch[BATCH_SIZE];
    std::memset(batch, 0, sizeof batch);
    if (g_fOutputTime == 0.0)
        s_graphCounter = 0;
    const double dt = 1.0 / g_nSampleRate;
    for (int packet = 0; packet < PACKETS_PER_BATCH; ++packet) {
        unsigned char* out = batch + packet * PACKET_SIZE;
        std::memcpy(out, PACKET_HEADER, sizeof PACKET_HEADER);
        PutBigEndian16(out + PACKET_SEQUENCE, g_nSequenceCheck);
        ++g_nSequenceCheck;
        for (int sample = 0; sample < SAMPLES_PER_PACKET; ++sample)
            BuildSample(out + PACKET_SAMPLES + SAMPLE_SIZE * sample, dt);
    }
    WriteData(batch, BATCH_SIZE, 1);

    if (g_RespirationEnabled)
        EnableApneaByTime(static_cast<int>(g_fOutputTimeGraph));
    _UpdateFreqScanIfRequired();
}

namespace {

constexpr unsigned int IDLE_PAUSE_MS = 10;
// How long the pump waits for the host calls admitted by one request before
// it goes on to the batch. A call that holds the lock by then is finished
// first; an exchange that has not taken the lock waits for the next request,
// a store lands in the next batch. A quarter of a batch time leaves the
// device most of its margin.
constexpr unsigned int ADMITTED_CALLS_BUDGET_MS = 4;

std::atomic<bool> s_realtimeWanted{true};

long long MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Follows the host's choice of scheduling for this thread; where the system
// refuses real-time priority the thread simply stays at normal priority.
void ApplySchedulingChoice(bool& realtime)
{
    const bool wanted = s_realtimeWanted.load();
    if (wanted == realtime)
        return;
    realtime = wanted;
    if (wanted)
        RaiseCurrentThreadToRealtime();
    else
        ReturnCurrentThreadToNormalPriority();
}

// Serves the request in hand: the host calls that were waiting for it have
// their turn first, then the batch (or the stop) goes out under the lock.
void ServeRequest()
{
    g_hProcessRequestEvent.SetEvent();
    g_RequestGate.Open(ADMITTED_CALLS_BUDGET_MS);
    CAutoCriticalSection lock(g_CriticalSection);
    AnswerRequest();
    g_hProcessRequestEvent.ResetEvent();
}

}  // namespace

void SetPumpRealtimePriority(bool enable)
{
    s_realtimeWanted = enable;
}

namespace {

// A port that hung up (the device went away while its name may still be
// listed) ends the connection at once instead of at the next supervision pass.
// Looked at only while no other thread holds the library lock: where a hang-up
// shows as "readable with nothing pending" (macOS), a host call reading its
// reply at that moment would look like one.
void ReportHangUp(bool& reported)
{
    if (reported || !g_CriticalSection.TryLockFor(0))
        return;
    const bool hungUp = DevicePortHungUp();
    g_CriticalSection.Unlock();
    if (!hungUp)
        return;
    reported = true;
    ReportDeviceLost();
}

}  // namespace

void* USBDataPollThread(void*)
{
    MarkLibraryThread();
    // One batch time, ms. Read without the lock: a setter may hold the lock
    // while it waits for this thread's first request.
    const unsigned int readTimeout = BatchMilliseconds(static_cast<unsigned int>(g_nSampleRate.load()));
    RequestFramer framer;
    bool realtime = false;
    bool hangUpReported = false;
    for (;;) {
        if (g_hPollingEvent.WaitTimeout(0) != WAIT_SIGNALLED)
            return nullptr;
        ApplySchedulingChoice(realtime);
        if (!s_pumpReading) {
            ReportHangUp(hangUpReported);
            SleepEx(IDLE_PAUSE_MS);
            continue;
        }
        // Between requests the pump waits up to two batch times for the next
        // one to begin: a request that comes just after one batch time then
        // costs no extra wake-up. Once bytes are in, the rest of the request
        // has the one-batch read window, after which a short one is answered.
        if (framer.Empty() && !WaitForInput(2 * readTimeout))
            continue;
        const int wanted = framer.Wanted();
        const long long readStart = MonotonicMs();
        const int got = ReadDataEx(framer.Space(), wanted, readTimeout);
        if (got > 0)
            framer.Added(got);
        if (framer.TakeRequest() || (got < wanted && framer.TakePartialRequest())) {
            ServeRequest();
            continue;
        }
        // A read that waited out its window is read again at once, so a
        // request arriving just after it is answered without delay. Only a
        // read that came back at once with nothing (no port, an error, a line
        // that hung up) pauses, so the loop never spins; a line that hung up
        // ends a wait at once, so only then is it worth looking for one.
        if (got <= 0 && MonotonicMs() - readStart < readTimeout / 2) {
            ReportHangUp(hangUpReported);
            SleepEx(IDLE_PAUSE_MS);
        }
    }
}

extern "C" ORVO_API int ORVOGetStreamStatus(ORVOStreamStatus* status)
{
    if (status == nullptr)
        return ORVO_ERR_RANGE;
    std::memset(status, 0, sizeof *status);
    status->requests = s_streamRequests.load();
    status->lateRequests = s_lateRequests.load();
    status->longestGapMs = static_cast<double>(s_longestGapUs.load()) / 1000.0;
    return ORVO_OK;
}

extern "C" ORVO_API void ORVOEnableLoop(bool enable)
{
    s_loopFile = enable;
}

extern "C" ORVO_API void ORVOSetRealtimePriority(bool enable)
{
    SetPumpRealtimePriority(enable);
}
