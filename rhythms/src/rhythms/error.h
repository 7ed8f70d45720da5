// Failures inside the library are thrown as RhythmError and turned into a
// result code and the thread's last-error text at the C boundary (the
// support library's call guard).
#pragma once

#include <string>

#include "orvo_rhythms.h"
#include "orvo_support/call_guard.h"

namespace orvo::rhy {

using RhythmError = support::CallError;

struct ErrorCodes {
    static constexpr int kOk = ORVORHY_OK;
    static constexpr int kMemory = ORVORHY_E_MEMORY;
    static constexpr int kWrite = ORVORHY_E_WRITE;
    static constexpr int kOther = ORVORHY_E_WRITE;  // the standard library's failures are file writes here
};
using Errors = support::LastError<ErrorCodes>;

[[noreturn]] inline void Fail(int code, const std::string& message)
{
    throw RhythmError(code, message);
}

inline const char* LastError()
{
    return Errors::Message();
}
inline int LastErrorCode()
{
    return Errors::Result();
}

template <typename Body>
auto Guarded(Body body) -> decltype(body())
{
    return Errors::Guarded(body);
}

template <typename Body>
auto GuardedPointer(Body body) -> decltype(body())
{
    return Errors::GuardedPointer(body);
}

// Throws ORVORHY_E_ARGUMENT naming what is missing when pointer is null.
template <typename T>
T& Required(T* pointer, const char* what)
{
    if (pointer == nullptr)
        Fail(ORVORHY_E_ARGUMENT, std::string("no ") + what + " (NULL)");
    return *pointer;
}

inline const char* RequiredText(const char* text, const char* what)
{
    if (text == nullptr)
        Fail(ORVORHY_E_ARGUMENT, std::string("no ") + what + " (NULL)");
    return text;
}

}  // namespace orvo::rhy
