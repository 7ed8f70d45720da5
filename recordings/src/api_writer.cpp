// C API: writing streamed samples piece by piece.
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include "recordings/api_handles.h"
#include "recordings/error.h"

using namespace orvo::rec;

namespace {

// Fails with ORVOREC_E_ARGUMENT for a null handle or for one without a writer.
SignalWriter& WriterOf(ORVORecWriter* handle)
{
    if (handle == nullptr || !handle->writer)
        Fail(ORVOREC_E_ARGUMENT, "no writer (NULL handle)");
    return *handle->writer;
}

}  // namespace

extern "C" {

// Rejects a null or empty path, and gives the current wall-clock time to OpenSignalWriter as the
// recording start.
ORVOREC_API ORVORecWriter* ORVORecWriterOpen(const char* path)
{
    return GuardedPointer([&]() -> ORVORecWriter* {
        if (path == nullptr || path[0] == '\0')
            Fail(ORVOREC_E_ARGUMENT, "no path");
        auto handle = std::make_unique<ORVORecWriter>();
        handle->writer = OpenSignalWriter(path, std::time(nullptr));
        return handle.release();
    });
}

ORVOREC_API int ORVORecWriterAppend(ORVORecWriter* writer, const double* mainMv, const double* dcMv, int64_t count)
{
    return GuardedCode([&] {
        SignalWriter& w = WriterOf(writer);
        // Count 0 may come with null arrays; negatives are rejected first, so the size_t cast
        // below cannot wrap.
        if (count < 0 || (count > 0 && (mainMv == nullptr || dcMv == nullptr)))
            Fail(ORVOREC_E_ARGUMENT, "appending needs both channels and a count of 0 or more");
        w.Append(mainMv, dcMv, static_cast<size_t>(count));
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecWriterAnnotate(ORVORecWriter* writer, const ORVORecAnnotation* annotation)
{
    return GuardedCode([&] {
        SignalWriter& w = WriterOf(writer);
        // The onset is converted at the writer's own rate.
        w.Annotate(CheckedAnnotation(annotation, w.rate()));
        return ORVOREC_OK;
    });
}

ORVOREC_API int ORVORecWriterClose(ORVORecWriter* writer)
{
    // Taking ownership first frees the handle even when Close fails; a null handle is a no-op
    // success.
    const std::unique_ptr<ORVORecWriter> owned(writer);
    return GuardedCode([&] {
        if (owned && owned->writer)
            owned->writer->Close();
        return ORVOREC_OK;
    });
}

}  // extern "C"
