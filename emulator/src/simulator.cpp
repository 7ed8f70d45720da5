// Public face of the virtual simulator: forwards to the device loop and reads
// its state under the lock.
#include <algorithm>

#include "device_loop.h"
#include "orvo_sim.h"
#include "protocol.h"

namespace orvo::sim {

namespace p = protocol;

// The code is scaled by the attenuation and then divided by the codes per millivolt, which gives
// back a signal the device was sent already divided. With attenuation 1, a code equal to
// kMainCodesPerMillivolt gives 1 mV.
double mainCodeToMillivolts(int16_t code, double attenuation) { return code * attenuation / p::kMainCodesPerMillivolt; }

// Linear map: code 0 gives kDcMinMillivolts and kDcFullScaleCode gives kDcMinMillivolts plus
// kDcSpanMillivolts.
double dcCodeToMillivolts(uint16_t code) {
    return p::kDcMinMillivolts + code * p::kDcSpanMillivolts / p::kDcFullScaleCode;
}

// The config moves into Impl. Nothing runs until start().
Simulator::Simulator(SimulatorConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// Calls stop() before the Impl it forwards to is destroyed, so a simulator never stopped by its
// owner still gets stopped.
Simulator::~Simulator() { stop(); }

bool Simulator::start() { return impl_->start(); }
void Simulator::stop() { impl_->stop(); }
std::string Simulator::path() const { return impl_->linkPath; }

// Read under Impl's mutex, like every other getter here, because the device loop changes this
// state under the same lock.
bool Simulator::plugged() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->plugged;
}

// unplug, hangUp and replug each pass a PlugRequest to Impl::request. Only replug returns its
// result to the caller.
void Simulator::unplug() { impl_->request(Impl::PlugRequest::Unplug); }
void Simulator::hangUp() { impl_->request(Impl::PlugRequest::HangUp); }
bool Simulator::replug() { return impl_->request(Impl::PlugRequest::Replug); }

namespace {

// The change and wakeUp() both run inside one lock, so a reader holding the same mutex never sees
// a switch half-set.
template <typename F>
void withFaults(Simulator::Impl& impl, F change) {
    std::lock_guard<std::mutex> lock(impl.mutex);
    change(impl.faults);
    impl.wakeUp();
}

}  // namespace

void Simulator::setSilent(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.silent = on; });
}
void Simulator::setWrongSignature(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.wrongSignature = on; });
}
void Simulator::setShortReplies(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.shortReplies = on; });
}
void Simulator::setRequestsPaused(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.requestsPaused = on; });
}
void Simulator::setRomNeverReady(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.romNeverReady = on; });
}
void Simulator::setRawAckFault(RawAckFault fault) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.rawAck = fault; });
}

void Simulator::setGarbageReplies(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.garbageReplies = on; });
}
void Simulator::setDuplicatedReplies(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.duplicatedReplies = on; });
}
// Clamped to the range 0 to kMaxLateReplyMs: -5 becomes 0, and anything above the limit becomes
// the limit.
void Simulator::setLateReplies(int ms) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.lateReplyMs = std::clamp(ms, 0, kMaxLateReplyMs); });
}
void Simulator::setShortRequests(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.shortRequests = on; });
}
void Simulator::setStrayBeforeRequests(bool on) {
    withFaults(*impl_, [&](FaultSwitches& f) { f.strayBeforeRequests = on; });
}
void Simulator::setExtraRequests(double perSecond) {
    // Anything but a number in range (NaN too) ends up 0 or at the limit.
    const double rate = perSecond > 0 ? std::min(perSecond, kMaxExtraRequestsPerSecond) : 0.0;
    withFaults(*impl_, [&](FaultSwitches& f) { f.extraRequestsPerSecond = rate; });
}
void Simulator::unplugAtNextCommand() {
    withFaults(*impl_, [&](FaultSwitches& f) { f.unplugAtNextCommand = true; });
}
// The fuzz generator is reseeded. The rate is held to the range 0 to 1: 2.5 gives 1.0, and a
// negative rate or NaN gives 0 because the comparison is false.
void Simulator::setFuzz(uint32_t seed, double rate) {
    withFaults(*impl_, [&](FaultSwitches& f) {
        f.fuzz.seed(seed);
        f.fuzzRate = rate > 0 ? std::min(rate, 1.0) : 0.0;
    });
}

// The config flag and the streaming engine's flag change together under the lock so they never
// disagree. A fast engine sends its next request as soon as a batch completes instead of waiting
// for its paced time.
void Simulator::setFast(bool fast) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->config.fast = fast;
    impl_->streaming.setFast(fast);
    impl_->wakeUp();
}

// sampleCount counts samples since the last clearSamples, so total is relative to that clear.
// Returns the predicate's value, which is false on timeout.
bool Simulator::waitForSamples(size_t total, int timeoutMs) {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    return impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->recorder.sampleCount() >= total; });
}

// Returns only the samples the recorder still keeps. Past its sample limit the oldest are dropped,
// so this can hold fewer than sampleCount().
std::vector<PlayedSample> Simulator::samples() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorder.samples();
}

size_t Simulator::sampleCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorder.sampleCount();
}

void Simulator::clearSamples() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->recorder.clearSamples();
}

std::vector<LogEntry> Simulator::log() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorder.log();
}

void Simulator::clearLog() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->recorder.clearLog();
}

// Returns a copy, so the caller gets every counter as it was at a single moment.
Counters Simulator::counters() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorder.counters();
}

LatencyHistogram Simulator::latency() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorder.latency();
}

std::vector<double> Simulator::underrunTimes() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorder.underrunTimes();
}

// The generation is read under the lock, but pred runs without it, so pred may call these locking
// getters; std::mutex is not recursive. A change made after seen was read is not missed, because
// the wait compares against seen. For example, with seen 7 the wait ends when the generation
// becomes 8 and pred is tried again. On timeout pred gets one last try.
bool Simulator::waitUntil(const std::function<bool()>& pred, int timeoutMs) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            seen = impl_->generation;
        }
        if (pred()) return true;
        std::unique_lock<std::mutex> lock(impl_->mutex);
        if (!impl_->changed.wait_until(lock, deadline, [&] { return impl_->generation != seen; })) return pred();
    }
}

Report Simulator::outputStage() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.outputStage;
}

bool Simulator::streaming() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->streaming.streaming();
}

PlayedSample Simulator::currentOutput() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.output;
}

ChannelMasks Simulator::channelMasks() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.masks;
}

RespirationSettings Simulator::respiration() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.respiration;
}

CalibrationState Simulator::calibration() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.calibration;
}

// The page is built from stored state on each call, not kept as a copy.
Report Simulator::identityPage() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return orvo::sim::identityPage(impl_->state.stored);
}

Report Simulator::waveformInfo() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.waveformInfo;
}

Report Simulator::controlRecord() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.controlRecord;
}

bool Simulator::standalonePlaying() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.live.standalonePlaying;
}

std::vector<PlayedSample> Simulator::uploadedPeriod() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return orvo::sim::uploadedPeriod(impl_->state.live);
}

// Returns a copy of the whole slot map.
std::map<int, RomSlot> Simulator::romSlots() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->state.stored.slots;
}

}  // namespace orvo::sim
