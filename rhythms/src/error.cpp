/*
 * Keeps one last-error text and result code per thread, so each calling thread reads only its own
 * failure. HandleCurrentException sorts the active exception into three cases: a RhythmError keeps
 * its own code, out-of-memory becomes ORVORHY_E_MEMORY, and any other std::exception becomes
 * ORVORHY_E_WRITE.
 */
#include "error.h"

#include <new>

namespace orvo::rhy {

namespace {
thread_local std::string t_lastError;
thread_local int t_lastCode = ORVORHY_OK;
}  // namespace

void SetLastError(const std::string& message, int code)
{
    t_lastError = message;
    t_lastCode = code;
}

const char* LastError()
{
    return t_lastError.c_str();
}

int LastErrorCode()
{
    return t_lastCode;
}

int HandleCurrentException()
{
    try {
        // Rethrowing is how the exception caught by the caller's catch (...) gets matched against
        // the typed handlers below.
        throw;
    } catch (const RhythmError& error) {
        SetLastError(error.what(), error.code());
        return error.code();
    } catch (const std::bad_alloc&) {
        SetLastError("out of memory", ORVORHY_E_MEMORY);
        return ORVORHY_E_MEMORY;
    } catch (const std::exception& error) {
        SetLastError(error.what(), ORVORHY_E_WRITE);
        return ORVORHY_E_WRITE;
    }
}

}  // namespace orvo::rhy
