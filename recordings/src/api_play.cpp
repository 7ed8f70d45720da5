// C API: resampling, playing through liborvo, capturing and exporting.
#include <cmath>
#include <memory>
#include <vector>

#include "recordings/api_handles.h"
#include "recordings/error.h"
#include "recordings/play.h"
#include "recordings/resampler.h"

using namespace orvo::rec;

namespace {

// Rejects any rate that is not above 0 or not finite; the negated comparison also catches NaN,
// since NaN > 0 is false. The message names which rate was wrong.
void CheckRate(double rate, const char* which)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        Fail(ORVOREC_E_ARGUMENT, std::string("the ") + which + " rate must be above 0");
}

// The defaults are filled in first but used only when options is NULL; otherwise the caller's
// struct is copied whole, with every field as given.
ORVORecPlayOptions ChosenOptions(const ORVORecPlayOptions* options)
{
    ORVORecPlayOptions chosen;
    ORVORecDefaultPlayOptions(&chosen);
    return options != nullptr ? *options : chosen;
}

// Checks both the handle and the Capture it owns, so an empty handle fails with ORVOREC_E_ARGUMENT
// like a NULL one.
Capture& CaptureOf(const ORVORecCapture* handle)
{
    if (handle == nullptr || !handle->capture)
        Fail(ORVOREC_E_ARGUMENT, "no capture (NULL handle)");
    return *handle->capture;
}

}  // namespace

extern "C" {

ORVOREC_API int64_t ORVORecResampledLength(int64_t count, double inRate, double outRate)
{
    return GuardedCode([&]() -> int64_t {
        CheckRate(inRate, "input");
        CheckRate(outRate, "output");
        if (count < 0)
            Fail(ORVOREC_E_ARGUMENT, "a negative sample count");
        // The output length is the input count scaled by outRate / inRate and rounded to the
        // nearest sample. For example, 1000 samples at 360 /s resampled to 500 /s gives 1388.9,
        // which rounds to 1389.
        return std::llround(static_cast<double>(count) * outRate / inRate);
    });
}

ORVOREC_API int ORVORecResample(const double* in, int64_t inCount, double inRate, double* out, int64_t outCount,
                                double outRate)
{
    return GuardedCode([&] {
        CheckRate(inRate, "input");
        CheckRate(outRate, "output");
        // inCount must be at least 1, but outCount may be 0. In that case out may be NULL and
        // nothing is written.
        if (inCount < 1 || outCount < 0 || in == nullptr || (out == nullptr && outCount > 0))
            Fail(ORVOREC_E_ARGUMENT, "resampling needs input samples and an output buffer");
        Resample(in, static_cast<size_t>(inCount), inRate, 0.0, out, static_cast<size_t>(outCount), outRate);
        return ORVOREC_OK;
    });
}

ORVOREC_API void ORVORecDefaultPlayOptions(ORVORecPlayOptions* options)
{
    // Value-initialises the struct, so every field is zero; a NULL pointer is ignored.
    if (options != nullptr)
        *options = ORVORecPlayOptions{};
}

ORVOREC_API double ORVORecChoosePlayRate(double seconds, int64_t maxSamples)
{
    // A negative, NaN or infinite duration gives 0.0 without calling ChoosePlayRate. The call does
    // not pass through GuardedCode, so it sets no last error.
    return seconds >= 0.0 && std::isfinite(seconds) ? ChoosePlayRate(seconds, maxSamples) : 0.0;
}

ORVOREC_API int ORVORecPlay(ORVORecord* record, int signal, const ORVORecPlayOptions* options, ORVORecPlayInfo* info)
{
    return GuardedCode([&] {
        RecordOf(record);
        // The reader lambda below captures this shared_ptr, so it holds its own reference to the
        // record for as long as the reader is kept.
        const std::shared_ptr<const Record> r = record->record;
        const SignalDescription& s = SignalOf(*r, signal);
        const ORVORecPlayOptions chosen = ChosenOptions(options);
        // The factor is taken before the length check, so a signal that is not a voltage fails
        // with ORVOREC_E_NOT_VOLTAGE even when it is also empty.
        const double factor = MillivoltFactor(s, chosen.force != 0);
        if (s.length < 1 || !(s.rate > 0.0))
            Fail(ORVOREC_E_ARGUMENT, "signal '" + s.name + "' has no samples");
        PlaySource source;
        source.rate = s.rate;
        source.length = s.length;
        source.signal = signal;
        // Reads physical values for the requested span and scales them in place to millivolts with
        // the factor chosen above.
        source.read = [r, signal, factor](int64_t first, int64_t count, double* out) {
            r->ReadPhysical(signal, first, count, out);
            for (int64_t i = 0; i < count; ++i)
                out[i] *= factor;
        };
        // Results go into a local struct and are copied to info only after PlaySection returns. If
        // playing fails, the caller's struct is left as it was.
        ORVORecPlayInfo played;
        PlaySection(source, chosen, played);
        if (info != nullptr)
            *info = played;
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecPlaySamples(const double* millivolts, int64_t count, double rate,
                                   const ORVORecPlayOptions* options, ORVORecPlayInfo* info)
{
    return GuardedCode([&] {
        CheckRate(rate, "sample");
        if (millivolts == nullptr || count < 1)
            Fail(ORVOREC_E_ARGUMENT, "no samples to play");
        // Copies the caller's samples into a shared, immutable vector owned by the reader. The
        // played data therefore does not depend on the caller's buffer after this call returns.
        // source.signal keeps its default here.
        const auto copy = std::make_shared<const std::vector<double>>(millivolts, millivolts + count);
        PlaySource source;
        source.rate = rate;
        source.length = count;
        source.read = [copy](int64_t first, int64_t n, double* out) {
            std::copy(copy->begin() + first, copy->begin() + first + n, out);
        };
        ORVORecPlayInfo played;
        PlaySection(source, ChosenOptions(options), played);
        if (info != nullptr)
            *info = played;
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecGetPlayStatus(ORVORecPlayStatus* status)
{
    return GuardedCode([&] {
        if (status == nullptr)
            Fail(ORVOREC_E_ARGUMENT, "no status struct (NULL)");
        // Returns whatever code PlayStatus gives, after the NULL check.
        return PlayStatus(*status);
    });
}

ORVOREC_API void ORVORecStopPlay(void)
{
    // Routed through GuardedCode so that a failure in StopPlaying is recorded as the last error;
    // the code itself is dropped by the void return.
    GuardedCode([] {
        StopPlaying();
        return ORVOREC_OK;
    });
}

ORVOREC_API ORVORecCapture* ORVORecCaptureStart(double seconds)
{
    return GuardedPointer([&]() -> ORVORecCapture* {
        // The handle is held by unique_ptr until the Capture is built, so a failing Capture
        // constructor frees the handle. seconds goes to Capture unchecked.
        auto handle = std::make_unique<ORVORecCapture>();
        handle->capture = std::make_unique<Capture>(seconds);
        return handle.release();
    });
}

ORVOREC_API int64_t ORVORecCaptureStop(ORVORecCapture* capture)
{
    return GuardedCode([&]() -> int64_t { return CaptureOf(capture).Stop(); });
}

ORVOREC_API int64_t ORVORecCaptureLength(const ORVORecCapture* capture)
{
    return GuardedCode([&]() -> int64_t { return CaptureOf(capture).length(); });
}

ORVOREC_API int64_t ORVORecCaptureRead(const ORVORecCapture* capture, int channel, int64_t first, int64_t count,
                                       double* millivolts)
{
    return GuardedCode([&]() -> int64_t {
        const Capture& c = CaptureOf(capture);
        // The length is read once, so the range check and the copy use the same value. Only the
        // main and DC channels exist.
        const int64_t length = c.length();
        if (channel != ORVOREC_CAPTURE_MAIN && channel != ORVOREC_CAPTURE_DC)
            Fail(ORVOREC_E_ARGUMENT, "no such channel");
        if (first < 0 || first > length || count < 0 || (millivolts == nullptr && count > 0))
            Fail(ORVOREC_E_ARGUMENT, "capture samples out of range");
        // first may equal the length, which copies nothing. For example, a length of 1000 with
        // first 990 and count 50 copies 10 samples and returns 10.
        const int64_t copied = std::min(count, length - first);
        for (int64_t i = 0; i < copied; ++i)
            millivolts[i] = c.Millivolts(channel, first + i);
        return copied;
    });
}

ORVOREC_API int ORVORecCaptureWrite(const ORVORecCapture* capture, const char* path, const ORVORecord* source,
                                    const ORVORecPlayInfo* played)
{
    return GuardedCode([&] {
        const Capture& c = CaptureOf(capture);
        if (path == nullptr || path[0] == '\0')
            Fail(ORVOREC_E_ARGUMENT, "no path");
        // source is optional, but when it is given it must be a live record handle, because
        // RecordOf fails on an empty one.
        c.Write(path, source != nullptr ? &RecordOf(source) : nullptr, played);
        return ORVOREC_OK;
    });
}

ORVOREC_API void ORVORecCaptureFree(ORVORecCapture* capture)
{
    // Deleting NULL does nothing; the handle's unique_ptr member releases the Capture.
    delete capture;
}

}  // extern "C"
