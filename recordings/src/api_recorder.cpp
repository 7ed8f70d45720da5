// C API: recording what liborvo streams for as long as it streams.
#include <cmath>
#include <cstring>
#include <memory>

#include "recordings/api_handles.h"
#include "recordings/error.h"

using namespace orvo::rec;

namespace {

// Annotation codes run from 1 up to this value inclusive, for recorders and writers alike, since
// both pass annotations through CheckedAnnotation.
constexpr int kMaxAnnotationCode = 49;

// Fails with ORVOREC_E_ARGUMENT for a null handle or for one whose recorder was never set; every
// caller runs it inside GuardedCode.
Recorder& RecorderOf(const ORVORecRecorder* handle)
{
    if (handle == nullptr || !handle->recorder)
        Fail(ORVOREC_E_ARGUMENT, "no recorder (NULL handle)");
    return *handle->recorder;
}

}  // namespace

namespace orvo::rec {

// Checks the code and the onset, then turns the onset in seconds into a sample index at the given
// rate, rounded to nearest: 2.5 s at 360 samples/s gives sample 900. The 1e12 s limit keeps that
// product far inside int64 at rates up to 40000. The text is read up to its first NUL, or the
// whole fixed-size field if it has none.
WrittenAnnotation CheckedAnnotation(const ORVORecAnnotation* annotation, double rate)
{
    if (annotation == nullptr)
        Fail(ORVOREC_E_ARGUMENT, "no annotation (NULL)");
    if (annotation->code < 1 || annotation->code > kMaxAnnotationCode)
        Fail(ORVOREC_E_ARGUMENT, "annotation code " + std::to_string(annotation->code) + " outside 1..49");
    if (!std::isfinite(annotation->onset) || std::fabs(annotation->onset) > 1e12)
        Fail(ORVOREC_E_ARGUMENT, "an annotation onset that is not a number of seconds");
    const std::string text(annotation->text, strnlen(annotation->text, sizeof annotation->text));
    return WrittenAnnotation{std::llround(annotation->onset * rate), annotation->code, annotation->subtype, text};
}

}  // namespace orvo::rec

extern "C" {

// A null path is passed on as an empty string, but an explicit empty path is rejected. Null
// options, or zero fields in them, pick the defaults: WRITER_RATE, attenuation 1, and seconds 0,
// which keeps everything.
ORVOREC_API ORVORecRecorder* ORVORecRecordStart(const char* path, const ORVORecRecordOptions* options)
{
    return GuardedPointer([&]() -> ORVORecRecorder* {
        if (path != nullptr && path[0] == '\0')
            Fail(ORVOREC_E_ARGUMENT, "an empty path");
        const double rate = options != nullptr && options->rate != 0.0 ? options->rate : WRITER_RATE;
        if (!IsWriterRate(rate))
            Fail(ORVOREC_E_ARGUMENT, "a recording is written at a multiple of 10 samples/s from 100 to 40000 that "
                                     "divides 40000");
        const double attenuation = options != nullptr && options->attenuation != 0.0 ? options->attenuation : 1.0;
        // The negated comparison also rejects NaN; isfinite then rejects infinity.
        if (!(attenuation >= 1.0) || !std::isfinite(attenuation))
            Fail(ORVOREC_E_ARGUMENT, "the attenuation must be 1 or more");
        const double seconds = options != nullptr ? options->seconds : 0.0;
        if (!(seconds >= 0.0) || !std::isfinite(seconds) || seconds > 1e9)
            Fail(ORVOREC_E_ARGUMENT, "the seconds kept must be 0 (all) or a number of seconds");
        // Rounded up to whole batches: liborvo streams them whole.
        const int64_t batches = static_cast<int64_t>(std::ceil(seconds * WRITER_RATE / WRITER_EDF_RECORD));
        // The sample cap handed to the Recorder: whole WRITER_EDF_RECORD batches, or INT64_MAX
        // when seconds is 0.
        const int64_t most = seconds > 0.0 ? batches * WRITER_EDF_RECORD : INT64_MAX;
        // The handle stays owned until release, so a failing Recorder constructor frees it.
        auto handle = std::make_unique<ORVORecRecorder>();
        handle->recorder = std::make_unique<Recorder>(path != nullptr ? path : "", rate, attenuation, most);
        return handle.release();
    });
}

ORVOREC_API int ORVORecRecordAnnotate(ORVORecRecorder* recorder, const ORVORecAnnotation* annotation)
{
    return GuardedCode([&] {
        Recorder& r = RecorderOf(recorder);
        ORVORecRecordStatus status{};
        // The rate comes from the recorder's status, so the onset is converted at the rate the
        // recording is written.
        r.Status(status);
        r.Annotate(CheckedAnnotation(annotation, status.rate));
        return ORVOREC_OK;
    });
}

ORVOREC_API int64_t ORVORecRecordTake(ORVORecRecorder* recorder, double* mainMv, double* dcMv, int64_t count)
{
    return GuardedCode([&]() -> int64_t {
        Recorder& r = RecorderOf(recorder);
        // A count of 0 may come with null arrays.
        if (count < 0 || (count > 0 && (mainMv == nullptr || dcMv == nullptr)))
            Fail(ORVOREC_E_ARGUMENT, "taking samples needs both arrays and a count of 0 or more");
        return r.Take(mainMv, dcMv, count);
    });
}

ORVOREC_API int ORVORecRecordGetStatus(const ORVORecRecorder* recorder, ORVORecRecordStatus* status)
{
    return GuardedCode([&] {
        const Recorder& r = RecorderOf(recorder);
        if (status == nullptr)
            Fail(ORVOREC_E_ARGUMENT, "no status struct (NULL)");
        r.Status(*status);
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecRecordStop(ORVORecRecorder* recorder, const ORVORecord* source, const ORVORecPlayInfo* played,
                                  ORVORecRecordStatus* status)
{
    // Ownership is taken before anything can fail, so the handle is freed on every return, errors
    // included. A null handle is a no-op success, and the handle must not be used after this call.
    const std::unique_ptr<ORVORecRecorder> owned(recorder);
    return GuardedCode([&] {
        if (!owned || !owned->recorder)
            return ORVOREC_OK;
        Recorder& r = *owned->recorder;
        try {
            r.Stop(source != nullptr ? &RecordOf(source) : nullptr, played);
        } catch (...) {
            if (status != nullptr)
                r.Status(*status);
            throw;
        }
        if (status != nullptr)
            r.Status(*status);
        return ORVOREC_OK;
    });
}

}  // extern "C"
