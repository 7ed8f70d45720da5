// How orvoctl fails: every failure is an exception carrying the message for
// the user and the exit code it maps to.
#pragma once

#include <stdexcept>
#include <string>

namespace orvoctl {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;        // the device, the library or a file failed
constexpr int kExitUsage = 2;          // a usage or range error
constexpr int kExitInterrupted = 130;  // SIGINT
constexpr int kExitTerminated = 143;   // SIGTERM

// A wrong command line or a value out of range; found before connecting where
// possible.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device, the library or a file did not do what was asked.
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device went away (unplugged, killed, or it stopped asking for samples).
// The library cannot stop it any more: orvoctl leaves without waiting for it.
class DeviceLost : public DeviceError {
public:
    using DeviceError::DeviceError;
};

// Ctrl-C or SIGTERM arrived while a command ran.
class Interrupted : public std::runtime_error {
public:
    explicit Interrupted(int exitCode) : std::runtime_error("interrupted"), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

}  // namespace orvoctl
