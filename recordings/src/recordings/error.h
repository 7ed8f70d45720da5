// Failures inside the library are thrown as RecordingError and turned into a
// result code and the thread's last-error text at the C boundary.
#pragma once

#include <string>

#include "orvo_recordings.h"
#include "orvo_support/call_guard.h"

namespace orvo::rec {

using RecordingError = support::CallError;

struct ErrorCodes {
    static constexpr int kOk = ORVOREC_OK;
    static constexpr int kMemory = ORVOREC_E_MEMORY;
    static constexpr int kWrite = ORVOREC_E_WRITE;
    static constexpr int kOther = ORVOREC_E_DATA;
};
using Errors = support::LastError<ErrorCodes>;

[[noreturn]] inline void Fail(int code, const std::string& message)
{
    throw RecordingError(code, message);
}

// The text and code ORVORecLastError and ORVORecLastErrorCode return on this
// thread; SetLastError("", ORVOREC_OK) clears them.
inline void SetLastError(const std::string& message, int code)
{
    Errors::Set(message, code);
}
inline const char* LastError()
{
    return Errors::Message();
}
inline int LastErrorCode()
{
    return Errors::Result();
}

// Runs body for a C call returning a count or a code: no exception crosses the
// C boundary, a failure returns its code.
template <typename Body>
auto GuardedCode(Body body) -> decltype(body())
{
    return Errors::Guarded(body);
}

// The same for a C call returning a pointer: NULL on failure.
template <typename Body>
auto GuardedPointer(Body body) -> decltype(body())
{
    return Errors::GuardedPointer(body);
}

}  // namespace orvo::rec
