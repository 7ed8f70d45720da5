// Failures inside the library are thrown as RhythmError and turned into a
// result code and the thread's last-error text at the C boundary.
#pragma once

#include <stdexcept>
#include <string>

#include "orvo_rhythms.h"

namespace orvo::rhy {

class RhythmError : public std::runtime_error {
public:
    RhythmError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

[[noreturn]] inline void Fail(int code, const std::string& message)
{
    throw RhythmError(code, message);
}

void SetLastError(const std::string& message, int code);
const char* LastError();
int LastErrorCode();

// Called inside catch (...): records the exception's text, returns its code.
int HandleCurrentException();

// Runs body for a C call returning a count or a code; no exception crosses
// the C boundary.
template <typename Body>
auto Guarded(Body body) -> decltype(body())
{
    SetLastError("", ORVORHY_OK);
    try {
        return body();
    } catch (...) {
        return static_cast<decltype(body())>(HandleCurrentException());
    }
}

// The same for a call returning a pointer: NULL on failure.
template <typename Body>
auto GuardedPointer(Body body) -> decltype(body())
{
    SetLastError("", ORVORHY_OK);
    try {
        return body();
    } catch (...) {
        HandleCurrentException();
        return nullptr;
    }
}

// Throws ORVORHY_E_ARGUMENT naming what is missing when pointer is null.
template <typename T>
T& Required(T* pointer, const char* what)
{
    if (pointer == nullptr) Fail(ORVORHY_E_ARGUMENT, std::string("no ") + what + " (NULL)");
    return *pointer;
}

inline const char* RequiredText(const char* text, const char* what)
{
    if (text == nullptr) Fail(ORVORHY_E_ARGUMENT, std::string("no ") + what + " (NULL)");
    return text;
}

}  // namespace orvo::rhy
