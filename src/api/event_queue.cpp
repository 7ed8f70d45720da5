// Callbacks as a queue: the library's own callbacks put graph, pacing,
// frequency and output-function events into a fixed ring that one host thread
// reads (ORVOEventQueueRead). A host whose language must not run on the poll
// thread (Python: its interpreter lock) gets the events without delaying it.
// The producers are callbacks, which run with the library lock held; a
// try-only flag keeps the ring correct even if two ever met, and never waits.
#include "orvo.h"
#include "platform/platform.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr uint64_t CAPACITY = 16384;  // 4 s of graph events at 4000 per second
constexpr unsigned int READ_PAUSE_MS = 2;
constexpr int32_t ALL_KINDS =
    (1 << ORVO_EVENT_GRAPH) | (1 << ORVO_EVENT_PACING) | (1 << ORVO_EVENT_FREQUENCY) | (1 << ORVO_EVENT_FUNCTION);

// Allocated at the first start and kept: a callback may run a moment after
// it was unregistered.
ORVOEvent* g_slots = nullptr;
std::atomic<uint64_t> g_head{0};  // next slot the producer fills
std::atomic<uint64_t> g_tail{0};  // next slot the reader takes
std::atomic<int64_t> g_dropped{0};
std::atomic_flag g_producing = ATOMIC_FLAG_INIT;
int32_t g_kinds = 0;  // under g_startMutex
std::mutex g_startMutex;

void Push(int32_t kind, int32_t code, double time, double value)
{
    if (g_producing.test_and_set(std::memory_order_acquire)) {
        g_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const uint64_t head = g_head.load(std::memory_order_relaxed);
    if (head - g_tail.load(std::memory_order_acquire) >= CAPACITY) {
        g_dropped.fetch_add(1, std::memory_order_relaxed);
    } else {
        g_slots[head % CAPACITY] = ORVOEvent{kind, code, time, value};
        g_head.store(head + 1, std::memory_order_release);
    }
    g_producing.clear(std::memory_order_release);
}

void OnGraph(double time, double value)
{
    Push(ORVO_EVENT_GRAPH, 0, time, value);
}

void OnPacing(double time, double value)
{
    Push(ORVO_EVENT_PACING, 0, time, value);
}

void OnFrequency(double frequency)
{
    Push(ORVO_EVENT_FREQUENCY, 0, 0.0, frequency);
}

void OnFunction(int function)
{
    Push(ORVO_EVENT_FUNCTION, function, 0.0, 0.0);
}

bool Has(int32_t kinds, int32_t kind)
{
    return (kinds & (1 << kind)) != 0;
}

// Registers the queue for the kinds it takes now and unregisters it from
// those it took before and takes no more.
void Register(int32_t kinds, int32_t before)
{
    if (Has(kinds, ORVO_EVENT_GRAPH) || Has(before, ORVO_EVENT_GRAPH))
        ORVORegisterSignalOutputCallback(Has(kinds, ORVO_EVENT_GRAPH) ? OnGraph : nullptr);
    if (Has(kinds, ORVO_EVENT_PACING) || Has(before, ORVO_EVENT_PACING))
        ORVORegisterPacingOutputCallback(Has(kinds, ORVO_EVENT_PACING) ? OnPacing : nullptr);
    if (Has(kinds, ORVO_EVENT_FREQUENCY) || Has(before, ORVO_EVENT_FREQUENCY))
        ORVORegisterFrequencyCallback(Has(kinds, ORVO_EVENT_FREQUENCY) ? OnFrequency : nullptr);
    if (Has(kinds, ORVO_EVENT_FUNCTION) || Has(before, ORVO_EVENT_FUNCTION))
        ORVORegisterOutputFunctionCallback(Has(kinds, ORVO_EVENT_FUNCTION) ? OnFunction : nullptr);
}

}  // namespace

extern "C" {

ORVO_API int ORVOEventQueueStart(int32_t kinds)
{
    if ((kinds & ~ALL_KINDS) != 0)
        return ORVO_ERR_RANGE;
    std::lock_guard<std::mutex> lock(g_startMutex);
    if (g_slots == nullptr && kinds != 0) {
        g_slots = new (std::nothrow) ORVOEvent[CAPACITY];
        if (g_slots == nullptr)
            return ORVO_ERR_NOT_READY;
    }
    Register(kinds, g_kinds);
    g_kinds = kinds;
    return ORVO_OK;
}

ORVO_API int32_t ORVOEventQueueRead(ORVOEvent* events, int32_t count, int32_t timeoutMs)
{
    if (events == nullptr || count < 0 || timeoutMs < 0)
        return ORVO_ERR_RANGE;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const uint64_t tail = g_tail.load(std::memory_order_relaxed);
        const uint64_t waiting = g_head.load(std::memory_order_acquire) - tail;
        const uint64_t taken = waiting < static_cast<uint64_t>(count) ? waiting : static_cast<uint64_t>(count);
        if (taken > 0 || count == 0) {
            for (uint64_t i = 0; i < taken; ++i)
                events[i] = g_slots[(tail + i) % CAPACITY];
            g_tail.store(tail + taken, std::memory_order_release);
            return static_cast<int32_t>(taken);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        SleepEx(READ_PAUSE_MS);
    }
}

ORVO_API int64_t ORVOEventQueueDropped(void)
{
    return g_dropped.load(std::memory_order_relaxed);
}

}  // extern "C"
