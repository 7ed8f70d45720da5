// The stand-in's timer sources: created suspended; dispatch_resume starts a
// thread that calls the handler at the start time and then every interval
// until the source is cancelled; the last dispatch_release frees it.
#include <dispatch/dispatch.h>

#include <Block.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Only the address of this object matters: dispatch_source_create compares its type argument with
// DISPATCH_SOURCE_TYPE_TIMER, which points here, and gives nullptr for any other type.
const dispatch_source_type_s stand_in_timer_type = {1};

namespace {
// Incremented in the dispatch_source_s constructor and decremented at the end of its destructor,
// so stand_in_live_sources shows whether every created source has been released down to zero
// references.
std::atomic<int> g_liveSources{0};
}  // namespace

// The per-source state shared between the caller's thread and the ticker thread; every field but
// ticker is read or written only under mutex.
struct stand_in_timer {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::chrono::nanoseconds interval{0};
    dispatch_block_t handler = nullptr;
    std::thread ticker;

    // Runs on the ticker thread: calls the handler, then sleeps one interval, until cancelled. The
    // mutex is dropped around the handler call, so a handler that calls
    // dispatch_source_set_event_handler or dispatch_source_cancel, which lock the same mutex, does
    // not deadlock.
    void Tick()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!cancelled) {
            if (handler != nullptr) {
                lock.unlock();
                handler();
                lock.lock();
            }
            // The predicate makes a cancel during the sleep end the wait at once instead of after
            // the full interval, and it also covers a notify that arrives before the wait begins.
            changed.wait_for(lock, interval, [this] { return cancelled; });
        }
    }
};

dispatch_source_s::dispatch_source_s() : timer(new stand_in_timer)
{
    ++g_liveSources;
}

// Cancel must come before the join, or the ticker thread would keep looping and join would never
// return. The join must come before the handler is released and the timer deleted, because Tick
// reads both.
dispatch_source_s::~dispatch_source_s()
{
    dispatch_source_cancel(this);
    if (timer->ticker.joinable())
        timer->ticker.join();
    if (timer->handler != nullptr)
        Block_release(timer->handler);
    delete timer;
    --g_liveSources;
}

dispatch_queue_t dispatch_get_global_queue(long, unsigned long)
{
    static dispatch_queue_s queue;
    return &queue;
}

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t, unsigned long, dispatch_queue_t)
{
    return type == DISPATCH_SOURCE_TYPE_TIMER ? new dispatch_source_s : nullptr;
}

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta)
{
    // A plain sum of nanoseconds: dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_MSEC) gives 0 +
    // 5000000 = 5000000.
    return when + static_cast<dispatch_time_t>(delta);
}

// Only the interval is kept. Start and leeway are ignored, so the first handler call comes as soon
// as dispatch_resume has started the ticker thread.
void dispatch_source_set_timer(dispatch_source_t source, dispatch_time_t, uint64_t interval, uint64_t)
{
    std::lock_guard<std::mutex> lock(source->timer->mutex);
    source->timer->interval = std::chrono::nanoseconds(interval);
}

void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler)
{
    std::lock_guard<std::mutex> lock(source->timer->mutex);
    if (source->timer->handler != nullptr)
        Block_release(source->timer->handler);
    source->timer->handler = Block_copy(handler);
}

// The dynamic_cast makes resuming a queue a no-op. The joinable check makes a second resume of the
// same source a no-op instead of replacing a running std::thread, which would terminate the
// program.
void dispatch_resume(dispatch_object_t object)
{
    auto* source = dynamic_cast<dispatch_source_s*>(object);
    if (source != nullptr && !source->timer->ticker.joinable())
        source->timer->ticker = std::thread(&stand_in_timer::Tick, source->timer);
}

void dispatch_source_cancel(dispatch_source_t source)
{
    std::lock_guard<std::mutex> lock(source->timer->mutex);
    source->timer->cancelled = true;
    source->timer->changed.notify_all();
}

void dispatch_retain(dispatch_object_t object)
{
    ++object->references;
}

// References start at 1 when the object is created. The virtual destructor means that deleting a
// source through dispatch_object_t runs ~dispatch_source_s, with its cancel and join.
void dispatch_release(dispatch_object_t object)
{
    if (--object->references == 0)
        delete object;
}

int stand_in_live_sources()
{
    return g_liveSources.load();
}
