// Failures inside the library are thrown as RecordingError and turned into a
// result code and the thread's last-error text at the C boundary.
#pragma once

#include <stdexcept>
#include <string>

#include "orvo_recordings.h"

namespace orvo::rec {

class RecordingError : public std::runtime_error {
public:
    RecordingError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

[[noreturn]] inline void Fail(int code, const std::string& message)
{
    throw RecordingError(code, message);
}

// The text and code ORVORecLastError and ORVORecLastErrorCode return on this
// thread; SetLastError("", ORVOREC_OK) clears them.
void SetLastError(const std::string& message, int code);
const char* LastError();
int LastErrorCode();

// Called inside catch (...): records the exception's text, returns its code.
int HandleCurrentException();

// Runs body for a C call returning a count or a code: no exception crosses the
// C boundary, a failure returns its code.
template <typename Body>
auto GuardedCode(Body body) -> decltype(body())
{
    SetLastError("", ORVOREC_OK);
    try {
        return body();
    } catch (...) {
        return static_cast<decltype(body())>(HandleCurrentException());
    }
}

// The same for a C call returning a pointer: NULL on failure.
template <typename Body>
auto GuardedPointer(Body body) -> decltype(body())
{
    SetLastError("", ORVOREC_OK);
    try {
        return body();
    } catch (...) {
        HandleCurrentException();
        return nullptr;
    }
}

}  // namespace orvo::rec
