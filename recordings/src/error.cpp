/*
 * Keeps each thread's last error text and code, and turns the exception in flight into a result
 * code. A RecordingError keeps its own code, std::bad_alloc becomes ORVOREC_E_MEMORY and any other
 * std::exception becomes ORVOREC_E_DATA.
 */
#include "error.h"

#include <new>

namespace orvo::rec {

namespace {
thread_local std::string t_lastError;
thread_local int t_lastCode = ORVOREC_OK;
}

void SetLastError(const std::string& message, int code)
{
    t_lastError = message;
    t_lastCode = code;
}

int LastErrorCode()
{
    return t_lastCode;
}

const char* LastError()
{
    return t_lastError.c_str();
}

int HandleCurrentException()
{
    try {
        // Rethrows the exception being handled so that the catch clauses below can sort it by
        // type.
        throw;
    } catch (const RecordingError& error) {
        SetLastError(error.what(), error.code());
        return error.code();
    } catch (const std::bad_alloc&) {
        SetLastError("out of memory", ORVOREC_E_MEMORY);
        return ORVOREC_E_MEMORY;
    } catch (const std::exception& error) {
        SetLastError(error.what(), ORVOREC_E_DATA);
        return ORVOREC_E_DATA;
    }
}

}  // namespace orvo::rec
