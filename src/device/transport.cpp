// Time-limited reads and writes on the open port. The descriptor is
// non-blocking; every transfer waits for readiness first.
#include "device/link.h"
#include "device/platform_paths.h"
#include "platform/platform.h"

#include <cerrno>
#include <unistd.h>

namespace {

constexpr int FLUSH_ROUNDS = 64;

// Waits of one transfer call. On Linux the time-out is one budget for the
// whole call; on macOS every wait gets it in full.
class TransferClock {
public:
    explicit TransferClock(unsigned int timeoutMs)
        : m_timeoutMs(timeoutMs), m_deadline(platform::DeadlineAfter(timeoutMs))
    {}

    int NextWaitMs() const
    {
        if (!platform::TransferTimeoutIsOneBudget())
            return static_cast<int>(m_timeoutMs);
        struct timespec now;
        clock_gettime(platform::EventClock(), &now);
        const long long left =
            (m_deadline.tv_sec - now.tv_sec) * 1000LL + (m_deadline.tv_nsec - now.tv_nsec) / 1000000LL;
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    unsigned int m_timeoutMs;
    struct timespec m_deadline;
};

// Waits for readiness, again after each signal interruption.
platform::PortWait WaitReady(int descriptor, bool forWriting, const TransferClock& clock)
{
    platform::PortWait result;
    do
        result = platform::WaitOnPort(descriptor, forWriting, clock.NextWaitMs());
    while (result == platform::PortWait::Interrupted);
    return result;
}

}  // namespace

int WriteData(const unsigned char* data, int length, int)
{
    const long descriptor = g_hDevice.load();
    if (descriptor == -1)
        return 0;
    const int fd = static_cast<int>(descriptor);
    const TransferClock clock(g_nDeviceWriteTimeout);
    int written = 0;
    // The port almost always has room: write first and wait for room only when
    // the line is full, which saves the pump a system call per batch.
    bool waited = false;
    while (written < length) {
        const ssize_t count = write(fd, data + written, static_cast<size_t>(length - written));
        if (count > 0) {
            written += static_cast<int>(count);
            waited = false;
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return written;
        // A line that said it had room and took nothing gets a pause, so a
        // confused port cannot make this loop spin.
        if (waited)
            SleepEx(10);
        if (WaitReady(fd, true, clock) != platform::PortWait::Ready)
            return 0;
        waited = true;
    }
    return written;
}

int ReadDataEx(unsigned char* buffer, int length, unsigned int timeout)
{
    const long descriptor = g_hDevice.load();
    if (descriptor == -1)
        return 0;
    const int fd = static_cast<int>(descriptor);
    const TransferClock clock(timeout);
    int received = 0;
    while (received < length) {
        if (WaitReady(fd, false, clock) != platform::PortWait::Ready)
            return received > 0 ? received : -1;
        const ssize_t count = read(fd, buffer + received, static_cast<size_t>(length - received));
        if (count < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                SleepEx(10);
                continue;
            }
            return received;
        }
        // A hung-up port reports readable and yields nothing: end the call
        // instead of spinning until the budget runs out.
        if (count == 0)
            return received;
        received += static_cast<int>(count);
    }
    return received;
}

bool WaitForInput(unsigned int timeout)
{
    const long descriptor = g_hDevice.load();
    if (descriptor == -1)
        return true;
    return WaitReady(static_cast<int>(descriptor), false, TransferClock(timeout)) != platform::PortWait::TimedOut;
}

int ReadData(unsigned char* buffer, int length)
{
    return ReadDataEx(buffer, length, g_nDeviceReadTimeout);
}

void FlushInput()
{
    const long descriptor = g_hDevice.load();
    if (descriptor == -1)
        return;
    // Bounded: a device that floods the line cannot keep the caller here.
    unsigned char discard[256];
    for (int round = 0; round < FLUSH_ROUNDS; ++round) {
        if (read(static_cast<int>(descriptor), discard, sizeof discard) <= 0)
            return;
    }
}

bool DevicePortHungUp()
{
    const long descriptor = g_hDevice.load();
    return descriptor != -1 && platform::PortHungUp(static_cast<int>(descriptor));
}

void SetDeviceTimeoutSetting(unsigned int readTimeout, unsigned int writeTimeout)
{
    g_nDeviceReadTimeout = readTimeout;
    g_nDeviceWriteTimeout = writeTimeout;
    if (!platform::TransferTimeoutIsOneBudget())
        return;
    const long descriptor = g_hDevice.load();
    if (descriptor == -1)
        return;
    WaitReady(static_cast<int>(descriptor), false, TransferClock(readTimeout));
    WaitReady(static_cast<int>(descriptor), true, TransferClock(writeTimeout));
}
