// C API: sequences, their steps, and running them.
#include <cstdio>
#include <memory>

#include "rhythms/error.h"
#include "rhythms/runner.h"
#include "rhythms/sequence_handle.h"

using namespace orvo::rhy;

namespace {

// Both entry points that read a sequence go through here. Required rejects a null handle and names
// it "sequence" in the failure.
const Sequence& SequenceOf(const ORVORhySequence* handle)
{
    return Required(handle, "sequence").sequence;
}

// snprintf writes at most N-1 characters and always ends the field with a terminator, so longer
// text is cut. For example, "electrode" copied into a char[8] field becomes "electro".
template <size_t N>
void Copy(char (&field)[N], const std::string& text)
{
    std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

extern "C" {

ORVORHY_API ORVORhySequence* ORVORhySequenceLoad(const char* path)
{
    return GuardedPointer([&] {
        // The handle stays owned by the unique_ptr until LoadSequence has returned. A load that
        // fails therefore frees the handle instead of handing out a half-built one.
        auto handle = std::make_unique<ORVORhySequence>();
        handle->sequence = LoadSequence(RequiredText(path, "path"));
        return handle.release();
    });
}

ORVORHY_API ORVORhySequence* ORVORhySequenceParse(const char* json, const char* origin)
{
    return GuardedPointer([&] {
        auto handle = std::make_unique<ORVORhySequence>();
        // A null origin becomes "sequence", so ParseSequence always receives a name to work with.
        handle->sequence = ParseSequence(RequiredText(json, "JSON text"), origin != nullptr ? origin : "sequence");
        return handle.release();
    });
}

ORVORHY_API void ORVORhySequenceFree(ORVORhySequence* sequence)
{
    // Deleting a null handle does nothing, so freeing null is allowed.
    delete sequence;
}

ORVORHY_API int ORVORhySequenceGetInfo(const ORVORhySequence* sequence, ORVORhySequenceInfo* info)
{
    return Guarded([&] {
        const Sequence& s = SequenceOf(sequence);
        ORVORhySequenceInfo& out = Required(info, "sequence info");
        // The struct is cleared first, so every char array is zero-padded past its copied text.
        out = ORVORhySequenceInfo{};
        Copy(out.name, s.name);
        Copy(out.description, s.description);
        // The counts are narrowed from size_t to int32_t for the public struct.
        out.stepCount = static_cast<int32_t>(s.steps.size());
        out.markCount = static_cast<int32_t>(s.marks.size());
        out.seconds = s.seconds;
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhySequenceGetStep(const ORVORhySequence* sequence, int index, ORVORhyStepInfo* info)
{
    return Guarded([&] {
        const Sequence& s = SequenceOf(sequence);
        ORVORhyStepInfo& out = Required(info, "step info");
        // Valid indices run from 0 to size-1. With three steps, index 3 fails. The sign test comes
        // first because casting -1 to size_t would give a huge value.
        if (index < 0 || static_cast<size_t>(index) >= s.steps.size())
            Fail(ORVORHY_E_ARGUMENT,
                 "no step " + std::to_string(index) + " (the sequence has " + std::to_string(s.steps.size()) + ")");
        const Step& step = s.steps[static_cast<size_t>(index)];
        out = ORVORhyStepInfo{};
        Copy(out.kind, step.isFunction ? "function" : "rhythm");
        Copy(out.name, step.name);
        Copy(out.label, step.label);
        Copy(out.parameters, step.parameters);
        out.start = step.start;
        out.seconds = step.seconds;
        return ORVORHY_OK;
    });
}

ORVORHY_API int ORVORhyRunSequence(const ORVORhySequence* sequence, const ORVORhyRunOptions* options,
                                   ORVORhyRunResult* result)
{
    // With a null result, the run writes into this local struct, which is then discarded.
    ORVORhyRunResult ignored{};
    ORVORhyRunResult& out = result != nullptr ? *result : ignored;
    // The result is cleared before the run starts, so any field the run never reaches reads as
    // zero.
    out = ORVORhyRunResult{};
    return Guarded([&] {
        // The options are copied. A null pointer runs with value-initialised default options.
        const ORVORhyRunOptions chosen = options != nullptr ? *options : ORVORhyRunOptions{};
        RunSequence(SequenceOf(sequence), chosen, out);
        return ORVORHY_OK;
    });
}

}  // extern "C"
