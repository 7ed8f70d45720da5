// The C boundary of the companion libraries: a failure inside is thrown as a
// CallError carrying the library's result code; a guarded call turns it into
// that code and the thread's last-error text. Header only and instantiated
// per library (Codes), so each keeps its own last error.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "orvo_support/output_file.h"

namespace orvo::support {

class CallError : public std::runtime_error {
public:
    CallError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Codes: a struct with the library's kOk, kMemory, kWrite (a file the
// library writes) and kOther (any other exception) result codes.
template <typename Codes>
class LastError {
public:
    static void Set(const std::string& message, int code)
    {
        Text() = message;
        Code() = code;
    }
    static const char* Message() { return Text().c_str(); }
    static int Result() { return Code(); }

    // Called inside catch (...): records the exception, returns its code.
    static int Record()
    {
        try {
            throw;
        } catch (const CallError& error) {
            Set(error.what(), error.code());
        } catch (const FileError& error) {
            Set(error.what(), Codes::kWrite);
        } catch (const std::bad_alloc&) {
            Set("out of memory", Codes::kMemory);
        } catch (const std::exception& error) {
            Set(error.what(), Codes::kOther);
        }
        return Code();
    }

    // A C call returning a count or a code: no exception crosses the boundary.
    template <typename Body>
    static auto Guarded(Body body) -> decltype(body())
    {
        Set("", Codes::kOk);
        try {
            return body();
        } catch (...) {
            return static_cast<decltype(body())>(Record());
        }
    }

    // A C call returning a pointer: NULL on failure.
    template <typename Body>
    static auto GuardedPointer(Body body) -> decltype(body())
    {
        Set("", Codes::kOk);
        try {
            return body();
        } catch (...) {
            Record();
            return nullptr;
        }
    }

private:
    static std::string& Text()
    {
        thread_local std::string text;
        return text;
    }
    static int& Code()
    {
        thread_local int code = Codes::kOk;
        return code;
    }
};

}  // namespace orvo::support
