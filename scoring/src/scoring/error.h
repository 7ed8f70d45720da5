// Failures inside the library are thrown as ScoringError and turned into a
// result code and the thread's last-error text at the C boundary.
#pragma once

#include <string>

#include "orvo_scoring.h"
#include "orvo_support/call_guard.h"

namespace orvo::score {

using ScoringError = support::CallError;

struct ErrorCodes {
    static constexpr int kOk = ORVOSCORE_OK;
    static constexpr int kMemory = ORVOSCORE_E_MEMORY;
    static constexpr int kWrite = ORVOSCORE_E_WRITE;
    static constexpr int kOther = ORVOSCORE_E_DATA;
};
using Errors = support::LastError<ErrorCodes>;

[[noreturn]] inline void Fail(int code, const std::string& message)
{
    throw ScoringError(code, message);
}

}  // namespace orvo::score
