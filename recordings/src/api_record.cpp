// C API: opening recordings, their signals, samples and annotations.
#include <cmath>
#include <cstring>
#include <limits>

#include "recordings/api_handles.h"
#include "recordings/error.h"
#include "recordings/mit_annotations.h"
#include "recordings/record.h"
#include "recordings/text.h"
#include "recordings/units.h"

using namespace orvo::rec;

namespace orvo::rec {

// Returns the Record the handle shares. It is non-const even for a const handle, so readers that
// keep state can use it.
Record& RecordOf(const ORVORecord* handle)
{
    if (handle == nullptr || !handle->record)
        Fail(ORVOREC_E_ARGUMENT, "no record (NULL handle)");
    return *handle->record;
}

const SignalDescription& SignalOf(const Record& record, int signal)
{
    // The message gives both numbers; for example, signal 3 of a record with 2 signals reads "no
    // signal 3 (the record has 2)".
    if (signal < 0 || static_cast<size_t>(signal) >= record.signals().size())
        Fail(ORVOREC_E_ARGUMENT, "no signal " + std::to_string(signal) + " (the record has " +
                                     std::to_string(record.signals().size()) + ")");
    return record.signals()[static_cast<size_t>(signal)];
}

double MillivoltFactor(const SignalDescription& signal, bool force)
{
    // MillivoltsPerUnit has a value only for voltage units. Without one, the call fails unless
    // forced, and a forced signal gets 1.0, so its values are taken as millivolts unchanged.
    const auto scale = MillivoltsPerUnit(signal.units);
    if (!scale && !force)
        Fail(ORVOREC_E_NOT_VOLTAGE, "signal '" + signal.name + "' is in " + signal.units +
                                        ", not a voltage: its values are taken as mV only when forced");
    return scale.value_or(1.0);
}

}  // namespace orvo::rec

namespace {

void CheckOptions(const ORVORecOpenOptions& options)
{
    // The negated comparison rejects NaN along with negative rates. A rate of 0 passes here, and
    // only a nonzero rate must satisfy IsRecordingRate below.
    if (!(options.csvRate >= 0.0) || !std::isfinite(options.csvRate))
        Fail(ORVOREC_E_ARGUMENT, "the CSV sample rate must be 0 or above");
    if (options.csvHeader < ORVOREC_CSV_HEADER_DETECT || options.csvHeader > ORVOREC_CSV_HEADER_NO)
        Fail(ORVOREC_E_ARGUMENT, "csvHeader must be one of ORVOREC_CSV_HEADER_...");
    if (options.csvTimeColumn < ORVOREC_CSV_TIME_DETECT)
        Fail(ORVOREC_E_ARGUMENT, "bad CSV time column");
    // The units and annotator are fixed char arrays; each must hold a NUL within its size so later
    // string use stays inside the array.
    if (std::memchr(options.csvUnits, 0, sizeof options.csvUnits) == nullptr ||
        std::memchr(options.annotator, 0, sizeof options.annotator) == nullptr)
        Fail(ORVOREC_E_ARGUMENT, "the CSV units or the annotator are not NUL-terminated");
    if (options.csvRate != 0.0 && !IsRecordingRate(options.csvRate))
        Fail(ORVOREC_E_ARGUMENT, "the CSV sample rate must be 1..100000 samples/s");
}

// The checked range of a read: the number of samples there are to read.
int64_t ReadableCount(const SignalDescription& signal, int64_t first, int64_t count, const double* out)
{
    if (out == nullptr && count > 0)
        Fail(ORVOREC_E_ARGUMENT, "no output buffer (NULL)");
    // first may equal the signal length, giving a count of 0. out may be NULL only when count is
    // 0.
    if (first < 0 || first > signal.length || count < 0)
        Fail(ORVOREC_E_ARGUMENT, "samples " + std::to_string(first) + ".. lie outside the signal of " +
                                     std::to_string(signal.length) + " samples");
    // Clamps the read to the end of the signal; for example, a length of 650000 with first 649990
    // and count 100 gives 10.
    return std::min(count, signal.length - first);
}

}  // namespace

extern "C" {

ORVOREC_API const char* ORVORecLastError(void)
{
    return LastError();
}

ORVOREC_API int ORVORecLastErrorCode(void)
{
    return LastErrorCode();
}

ORVOREC_API void ORVORecDefaultOpenOptions(ORVORecOpenOptions* options)
{
    if (options == nullptr)
        return;
    *options = ORVORecOpenOptions{};
    options->csvHeader = ORVOREC_CSV_HEADER_DETECT;
    options->csvTimeColumn = ORVOREC_CSV_TIME_DETECT;
    CopyText(options->annotator, sizeof options->annotator, "atr");
}

ORVOREC_API ORVORecord* ORVORecOpen(const char* path, const ORVORecOpenOptions* options)
{
    return GuardedPointer([&]() -> ORVORecord* {
        if (path == nullptr || path[0] == '\0')
            Fail(ORVOREC_E_ARGUMENT, "no path");
        ORVORecOpenOptions chosen;
        ORVORecDefaultOpenOptions(&chosen);
        // The caller's options replace the defaults wholesale rather than field by field, so a
        // caller should start from ORVORecDefaultOpenOptions. The result is checked before any
        // file is opened.
        if (options != nullptr)
            chosen = *options;
        CheckOptions(chosen);
        auto handle = std::make_unique<ORVORecord>();
        // The handle is released to the caller only after OpenRecord succeeds; on failure
        // unique_ptr frees it.
        handle->record = OpenRecord(path, chosen);
        return handle.release();
    });
}

ORVOREC_API int ORVORecGetWarningCount(const ORVORecord* record)
{
    // Not guarded: a NULL or empty handle gives 0 and sets no last error.
    return record != nullptr && record->record ? static_cast<int>(record->record->warnings().size()) : 0;
}

ORVOREC_API const char* ORVORecGetWarning(const ORVORecord* record, int index)
{
    if (record == nullptr || !record->record || index < 0 ||
        static_cast<size_t>(index) >= record->record->warnings().size())
        return nullptr;
    // The returned pointer points into the record's own string, so it stays valid only while the
    // record does.
    return record->record->warnings()[static_cast<size_t>(index)].c_str();
}

ORVOREC_API void ORVORecClose(ORVORecord* record)
{
    // Deleting NULL does nothing. The record itself is freed once no shared_ptr, such as a play
    // reader's, still holds it.
    delete record;
}

ORVOREC_API int ORVORecGetInfo(const ORVORecord* record, ORVORecInfo* info)
{
    return GuardedCode([&] {
        const Record& r = RecordOf(record);
        if (info == nullptr)
            Fail(ORVOREC_E_ARGUMENT, "no info struct (NULL)");
        *info = ORVORecInfo{};
        CopyText(info->format, sizeof info->format, r.format());
        info->signalCount = static_cast<int32_t>(r.signals().size());
        info->segmentCount = static_cast<int32_t>(r.segments().size());
        info->duration = r.duration();
        info->annotationCount = static_cast<int64_t>(r.annotations().size());
        info->beatCount = static_cast<int64_t>(r.beats().size());
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecGetSignalInfo(const ORVORecord* record, int signal, ORVORecSignalInfo* info)
{
    return GuardedCode([&] {
        const SignalDescription& s = SignalOf(RecordOf(record), signal);
        if (info == nullptr)
            Fail(ORVOREC_E_ARGUMENT, "no info struct (NULL)");
        *info = ORVORecSignalInfo{};
        CopyText(info->name, sizeof info->name, s.name);
        CopyText(info->units, sizeof info->units, s.units);
        CopyText(info->storage, sizeof info->storage, s.storage);
        info->rate = s.rate;
        info->length = s.length;
        info->gain = s.gain;
        info->baseline = s.baseline;
        info->isVoltage = MillivoltsPerUnit(s.units).has_value() ? 1 : 0;
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecFindSignal(const ORVORecord* record, const char* nameOrIndex)
{
    return GuardedCode([&] {
        const Record& r = RecordOf(record);
        if (nameOrIndex == nullptr)
            Fail(ORVOREC_E_ARGUMENT, "no signal name (NULL)");
        const auto& signals = r.signals();
        // Matching runs in three passes: exact name, then the name ignoring case, then a numeric
        // index. A signal named "1" is therefore found by name before index 1 is tried, and "ii"
        // matches "II" only if no signal is named exactly "ii".
        for (size_t i = 0; i < signals.size(); ++i)
            if (signals[i].name == nameOrIndex)
                return static_cast<int>(i);
        for (size_t i = 0; i < signals.size(); ++i)
            if (EqualsIgnoringCase(signals[i].name, nameOrIndex))
                return static_cast<int>(i);
        int64_t index = 0;
        if (ParseInt64(nameOrIndex, index) && index >= 0 && static_cast<size_t>(index) < signals.size())
            return static_cast<int>(index);
        // Reached only when all three passes fail; the lambda has no return on this path.
        Fail(ORVOREC_E_ARGUMENT, std::string("no signal '") + nameOrIndex + "'");
    });
}

ORVOREC_API int64_t ORVORecReadPhysical(ORVORecord* record, int signal, int64_t first, int64_t count, double* out)
{
    return GuardedCode([&]() -> int64_t {
        Record& r = RecordOf(record);
        const int64_t readable = ReadableCount(SignalOf(r, signal), first, count, out);
        // Reads only when something lies in range, and returns the clamped count, which can be
        // fewer than requested at the end of the signal.
        if (readable > 0)
            r.ReadPhysical(signal, first, readable, out);
        return readable;
    });
}

ORVOREC_API int64_t ORVORecReadMillivolts(ORVORecord* record, int signal, int64_t first, int64_t count, double* out,
                                          int flags)
{
    return GuardedCode([&]() -> int64_t {
        Record& r = RecordOf(record);
        const SignalDescription& s = SignalOf(r, signal);
        // The factor is checked before the range, so a signal that is not a voltage fails first.
        // Scaling is skipped when the factor is exactly 1.0.
        const double factor = MillivoltFactor(s, (flags & ORVOREC_FORCE) != 0);
        const int64_t readable = ReadableCount(s, first, count, out);
        if (readable > 0)
            r.ReadPhysical(signal, first, readable, out);
        if (factor != 1.0)
            for (int64_t i = 0; i < readable; ++i)
                out[i] *= factor;
        return readable;
    });
}

ORVOREC_API int ORVORecGetSegment(const ORVORecord* record, int segment, ORVORecSegment* out)
{
    return GuardedCode([&] {
        const Record& r = RecordOf(record);
        // A NULL out and an index out of range share one error message.
        if (out == nullptr || segment < 0 || static_cast<size_t>(segment) >= r.segments().size())
            Fail(ORVOREC_E_ARGUMENT, "no segment " + std::to_string(segment));
        const Segment& s = r.segments()[static_cast<size_t>(segment)];
        *out = ORVORecSegment{s.onset, s.position, s.duration};
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecGetAnnotation(const ORVORecord* record, int64_t index, ORVORecAnnotation* out)
{
    return GuardedCode([&] {
        const Record& r = RecordOf(record);
        if (out == nullptr || index < 0 || static_cast<size_t>(index) >= r.annotations().size())
            Fail(ORVOREC_E_ARGUMENT, "no annotation " + std::to_string(index));
        const Annotation& a = r.annotations()[static_cast<size_t>(index)];
        *out = ORVORecAnnotation{};
        out->onset = a.onset;
        out->duration = a.duration;
        out->code = a.code;
        out->isBeat = a.isBeat ? 1 : 0;
        CopyText(out->text, sizeof out->text, a.text);
        out->subtype = a.subtype;
        return ORVOREC_OK;
    });
}

ORVOREC_API int64_t ORVORecGetBeats(const ORVORecord* record, int64_t first, int64_t count, double* times,
                                    int32_t* codes)
{
    return GuardedCode([&]() -> int64_t {
        const Record& r = RecordOf(record);
        const auto total = static_cast<int64_t>(r.beats().size());
        if (first < 0 || first > total || count < 0)
            Fail(ORVOREC_E_ARGUMENT, "beats out of range");
        // beats() holds indices into annotations(). times and codes are each optional, so passing
        // NULL for both just returns how many beats lie in range.
        const int64_t copied = std::min(count, total - first);
        for (int64_t i = 0; i < copied; ++i) {
            const Annotation& beat = r.annotations()[r.beats()[static_cast<size_t>(first + i)]];
            if (times != nullptr)
                times[i] = beat.onset;
            if (codes != nullptr)
                codes[i] = beat.code;
        }
        return copied;
    });
}

ORVOREC_API const char* ORVORecAnnotationCodeName(int code)
{
    return MitCodeName(code);
}

ORVOREC_API int ORVORecIsBeatCode(int code)
{
    // Converts the bool to 1 or 0 for C callers.
    return IsBeatCode(code) ? 1 : 0;
}

}  // extern "C"
