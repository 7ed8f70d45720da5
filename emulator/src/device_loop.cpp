/*
 * The device thread's loop: each round it takes any pending plug request, works out how long it
 * may wait, polls the wake pipe and the pty, reads what arrived into the framer, then under the
 * mutex turns complete frames into replies and data requests, and finally writes those bytes with
 * the lock released. Caller threads pass unplug, hang-up, replug and stop through request(), which
 * sets `pending`, wakes the loop through the pipe and waits on `changed` until handlePending
 * clears it. The mutex guards the device state, framer, streaming engine, recorder and fault
 * switches that the getters also read. notify() marks the end of each round so waiters re-check.
 */
#include "device_loop.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "handlers.h"
#include "protocol.h"

namespace orvo::sim {

namespace p = protocol;

namespace {

// Upper bound on one read; readPort keeps reading until nothing is left, so it does not limit a
// round.
constexpr size_t kReadChunk = 4096;
// A Malformed entry keeps at most this many of the dropped bytes, while its count holds the full
// number.
constexpr size_t kMalformedBytesKept = 64;
// The loop wakes at least this often even with no deadline due.
constexpr int kMaxPollMs = 100;

// Only the first two bytes are set; the rest of the report is zero.
const uint8_t kRequest[p::kReportBytes] = {p::kStreamByte0, p::kRequestByte1};

// Non-blocking, so wakeUp cannot block on a full pipe and the drain in waitForActivity stops when
// the pipe is empty.
bool makePipe(int fds[2]) {
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
        fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    }
    return true;
}

}  // namespace

Simulator::Impl::Impl(SimulatorConfig cfg)
    : config(std::move(cfg)),
      linkPath(config.dir + "/ttyACM" + std::to_string(config.port)),
      state(initialDeviceState(config)),
      streaming(config.fast),
      recorder(config.logLimit, config.sampleLimit) {}

// stop() returns at once when the device is not running.
Simulator::Impl::~Impl() { stop(); }

// Seconds since the epoch that start() sets.
double Simulator::Impl::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

// The generation bump lets a waiter on `changed` tell a finished round from a spurious wake-up.
void Simulator::Impl::notify() {
    ++generation;
    changed.notify_all();
}

bool Simulator::Impl::start() {
    std::lock_guard<std::mutex> lock(mutex);
    if (running) return true;
    // Resources are taken in order (record file, wake pipe, pty) and each failure undoes the
    // earlier ones, so a false return leaves nothing open.
    if (!config.recordPath.empty() && !recorder.openRecordFile(config.recordPath)) return false;
    if (!makePipe(wake)) {
        recorder.closeRecordFile();
        return false;
    }
    if (!port.open(linkPath)) {
        recorder.closeRecordFile();
        ::close(wake[0]);
        ::close(wake[1]);
        wake[0] = wake[1] = -1;
        return false;
    }
    // Set before the thread starts, so every time the thread logs is measured from this start.
    epoch = std::chrono::steady_clock::now();
    plugged = true;
    hostOpen = false;
    running = true;
    pending = PlugRequest::None;
    // Created while the mutex is held; run() locks it first, so the thread begins only after
    // start() has returned.
    thread = std::thread(&Impl::run, this);
    if (config.realtime) {
        // Above the host library's pump, which asks for priority 10.
        sched_param parameters{};
        parameters.sched_priority = 20;
        // The result is ignored: without permission the thread keeps the default policy.
        pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &parameters);
    }
    return true;
}

void Simulator::Impl::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // `stopping` makes a second concurrent stop() return at once and makes request() refuse
        // plug requests meanwhile.
        if (!running || stopping) return;
        stopping = true;
    }
    request(PlugRequest::Stop);
    thread.join();
    // The port, record file and pipe are released only after join, when no thread can touch them.
    std::lock_guard<std::mutex> lock(mutex);
    stopping = false;
    port.close();
    recorder.closeRecordFile();
    ::close(wake[0]);
    ::close(wake[1]);
    wake[0] = wake[1] = -1;
    running = false;
    plugged = false;
}

void Simulator::Impl::wakeUp() {
    if (wake[1] < 0) return;
    const uint8_t byte = 1;
    (void)!::write(wake[1], &byte, 1);
}

// One slot: the first wait lets an earlier request finish, the second waits for the device thread
// to clear this one, and pendingResult is read under the same lock so it belongs to this request.
bool Simulator::Impl::request(PlugRequest what) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!running || (stopping && what != PlugRequest::Stop)) return false;
    changed.wait(lock, [&] { return pending == PlugRequest::None; });
    pending = what;
    wakeUp();
    changed.wait(lock, [&] { return pending == PlugRequest::None; });
    return pendingResult;
}

void Simulator::Impl::logPlug(EventKind kind) {
    LogEntry entry;
    entry.kind = kind;
    entry.time = now();
    recorder.logEvent(std::move(entry));
}

// Runs with the mutex held.
void Simulator::Impl::unplugPort(bool keepLink) {
    if (keepLink)
        port.closeKeepingLink();
    else
        port.close();
    plugged = false;
    hostOpen = false;
    logPlug(EventKind::Unplug);
}

// Runs with the mutex held.
bool Simulator::Impl::handlePending() {
    // Every request except Stop first unplugs a plugged port; Stop leaves the port to stop(),
    // which closes it after join.
    const PlugRequest what = pending;
    if (what == PlugRequest::None) return true;
    pendingResult = true;
    if (what != PlugRequest::Stop && plugged) unplugPort(what == PlugRequest::HangUp);
    if (what == PlugRequest::Replug) {
        // A power cycle: the volatile state starts over, flash and ROM stay.
        state.live = powerUpState(config);
        // Streaming and framer are reset too, so bytes or a batch left from the old connection do
        // not carry over.
        streaming.reset();
        framer.clear();
        pendingResult = port.open(linkPath);
        plugged = pendingResult;
        if (plugged) logPlug(EventKind::Replug);
    }
    pending = PlugRequest::None;
    notify();
    return what != PlugRequest::Stop;
}

// Example: a due time 12.3 ms after t gives 12300 us; a due time already past gives 0; none due
// gives 100000 us.
long long Simulator::Impl::pollTimeoutUs(double t) const {
    const bool canRequest = hostOpen && framer.empty() && requestsAllowed(faults);
    double due = -1.0;
    const double extra = hostOpen && faults.extraRequestsPerSecond > 0 ? nextExtraRequest : -1.0;
    for (double d : {framer.deadline(), streaming.deadline(lastRx, canRequest), extra})
        if (d >= 0.0 && (due < 0.0 || d < due)) due = d;
    long long us = kMaxPollMs * 1000LL;
    if (due >= 0.0) us = std::clamp(static_cast<long long>(std::ceil((due - t) * 1e6)), 0LL, us);
    // While no host has the port open, the wait is capped so the next readPort probes it again
    // soon.
    if (!hostOpen) us = std::min(us, p::kHangupPollMs * 1000LL);
    return us;
}

namespace {

// Waits to the microsecond where the system can, so requests leave on time.
int pollFor(pollfd* fds, nfds_t count, long long timeoutUs) {
#ifdef __linux__
    const timespec timeout = {time_t(timeoutUs / 1000000), long(timeoutUs % 1000000) * 1000L};
    return ::ppoll(fds, count, &timeout, nullptr);
#else
    // poll takes whole milliseconds, so the wait is rounded up, e.g. 1500 us becomes 2 ms, and
    // never ends early.
    return ::poll(fds, count, int((timeoutUs + 999) / 1000));
#endif
}

}  // namespace

// Nobody has the slave open: a pty master then reports hang-up at once, so
// only the wake pipe is watched and the port is tried again shortly after.
void Simulator::Impl::waitForActivity(long long timeoutUs, bool& readable, bool watchPort) {
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {port.fd(), POLLIN, 0}};
    const nfds_t count = (watchPort && plugged && hostOpen) ? 2 : 1;
    readable = false;
    if (pollFor(fds, count, timeoutUs) > 0) {
        // Draining everything folds several wakeUp calls into one wake-up.
        if (fds[0].revents & POLLIN) {
            uint8_t drain[64];
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
        }
        // Any event on the port, hang-up and error included, counts, so readPort gets to see a
        // hang-up.
        readable = count == 2 && fds[1].revents != 0;
    }
}

void Simulator::Impl::readPort(bool readable) {
    // Without an open host the port is read anyway: that read is what detects a newly opened
    // slave.
    if (!plugged || (hostOpen && !readable)) return;
    uint8_t buffer[kReadChunk];
    for (;;) {
        size_t got = 0;
        const PtyPort::ReadResult result = port.read(buffer, sizeof buffer, got);
        if (result == PtyPort::ReadResult::HungUp) {
            // A host that ended without taking its exclusive mark off would
            // keep everyone but root off the port: publish a fresh pty.
            if (hostOpen && !port.discardUnread()) {
                std::lock_guard<std::mutex> lock(mutex);
                plugged = port.open(linkPath);
            }
            hostOpen = false;
            return;
        }
        // Any result other than a hang-up means the slave is open.
        hostOpen = true;
        if (result == PtyPort::ReadResult::Nothing) return;
        std::lock_guard<std::mutex> lock(mutex);
        // lastRx feeds the streaming engine's deadlines and requestDue.
        lastRx = now();
        framer.push(buffer, got, lastRx);
    }
}

void Simulator::Impl::logDropped(double t) {
    const std::vector<uint8_t> dropped = framer.takeDropped();
    if (dropped.empty()) return;
    recorder.counters().malformedBytes += dropped.size();
    LogEntry entry;
    entry.kind = EventKind::Malformed;
    entry.time = t;
    entry.bytes.assign(dropped.begin(), dropped.begin() + long(std::min(dropped.size(), kMalformedBytesKept)));
    entry.count = dropped.size();
    recorder.logEvent(std::move(entry));
}

// Stream packets get no reply and are not counted as commands; any other frame first ends a
// half-received batch.
void Simulator::Impl::handleFrame(const Frame& frame, double t, std::vector<uint8_t>& out) {
    if (frame.kind == FrameKind::StreamPacket) {
        streaming.onPacket(frame, t, state.live, recorder);
        return;
    }
    streaming.closeIncompleteBatch(recorder);
    std::vector<uint8_t> reply = dispatchCommand(state, frame);
    streaming.followOutputStage(state.live);
    // Content faults apply first; the unplug shot then drops the reply, and transport faults and
    // fuzz act only on what remains.
    applyReplyFaults(faults, frame.kind, reply);
    if (faults.unplugAtNextCommand) {
        faults.unplugAtNextCommand = false;
        unplugNow = true;
        reply.clear();
    }
    applyTransportFaults(faults, reply);
    fuzzBytes(faults, reply);
    // Stays true if any command this round produced bytes to send.
    replied = replied || !reply.empty();
    ++recorder.counters().commands;
    out.insert(out.end(), reply.begin(), reply.end());
    LogEntry entry;
    entry.kind = EventKind::Command;
    entry.time = t;
    entry.bytes = frame.bytes;
    entry.reply = std::move(reply);
    recorder.logEvent(std::move(entry));
}

void Simulator::Impl::sendRequest(double t, std::vector<uint8_t>& out) {
    std::vector<uint8_t> request(kRequest, kRequest + sizeof kRequest);
    if (faults.shortRequests) request.resize(kShortRequestBytes);
    if (faults.strayBeforeRequests) request.insert(request.begin(), kGarbageByte);
    fuzzBytes(faults, request);
    out.insert(out.end(), request.begin(), request.end());
    ++recorder.counters().requests;
    LogEntry entry;
    entry.kind = EventKind::Request;
    entry.time = t;
    // The log keeps the intended request while the wire carries the faulted one.
    entry.bytes.assign(kRequest, kRequest + sizeof kRequest);
    recorder.logEvent(std::move(entry));
}

void Simulator::Impl::maybeRequest(double t, std::vector<uint8_t>& out) {
    // Never while a command is half framed: its reply must come first.
    if (!hostOpen || !framer.empty() || !requestsAllowed(faults)) return;
    if (faults.extraRequestsPerSecond > 0 && t >= nextExtraRequest) {
        // Extra requests are paced by interval: at 571 per second the next is due about 1.75 ms
        // later.
        nextExtraRequest = t + 1.0 / faults.extraRequestsPerSecond;
        sendRequest(t, out);
    }
    if (!streaming.requestDue(t, lastRx)) return;
    streaming.onRequestSent(t, recorder);
    sendRequest(t, out);
}

// Runs with the mutex held; returns the bytes to send, in order.
std::vector<uint8_t> Simulator::Impl::process(double t) {
    std::vector<uint8_t> out;
    replied = false;
    while (std::optional<Frame> frame = framer.next(t)) {
        logDropped(t);
        handleFrame(*frame, t, out);
    }
    logDropped(t);
    streaming.closeStaleBatch(t, recorder);
    maybeRequest(t, out);
    return out;
}

// Waits on the wake pipe, so that a stop or a plug request ends the wait at
// once; the reply held back is then dropped, as a device that went away would.
bool Simulator::Impl::holdBack(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pending != PlugRequest::None) return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        bool readable = false;
        waitForActivity(left.count(), readable, false);
    }
}

void Simulator::Impl::run() {
    for (;;) {
        long long timeoutUs;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!handlePending()) return;
            timeoutUs = pollTimeoutUs(now());
        }
        bool readable = false;
        waitForActivity(timeoutUs, readable);
        readPort(readable);
        std::vector<uint8_t> out;
        int lateMs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A plug request came in during the wait; going round again lets handlePending act on
            // it before anything is processed.
            if (pending != PlugRequest::None) continue;
            out = process(now());
            if (unplugNow) {
                unplugNow = false;
                unplugPort(false);
                // The command was consumed and the port closed, so replies and requests of this
                // round are discarded.
                out.clear();
            }
            // Only a round that answered a command is delayed; a round with requests alone sends
            // at once.
            if (replied) lateMs = faults.lateReplyMs;
            notify();
        }
        if (lateMs > 0 && !holdBack(lateMs)) continue;
        // Written outside the lock; the host may have closed the port meanwhile.
        if (!out.empty() && hostOpen) port.write(out.data(), out.size());
    }
}

}  // namespace orvo::sim
