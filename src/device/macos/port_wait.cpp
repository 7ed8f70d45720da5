#include "device/platform_paths.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/select.h>

namespace platform {

// select(): poll() reports nothing useful for ttys on macOS. A descriptor
// beyond FD_SETSIZE cannot be put in a set and fails the wait.
PortWait WaitOnPort(int descriptor, bool forWriting, int timeoutMs)
{
    if (descriptor < 0 || descriptor >= FD_SETSIZE)
        return PortWait::Failed;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(descriptor, &set);
    struct timeval timeout;
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_usec = (timeoutMs % 1000) * 1000;
    const int ready = forWriting ? select(descriptor + 1, nullptr, &set, nullptr, &timeout)
                                 : select(descriptor + 1, &set, nullptr, nullptr, &timeout);
    if (ready > 0)
        return PortWait::Ready;
    if (ready == 0)
        return PortWait::TimedOut;
    return errno == EINTR ? PortWait::Interrupted : PortWait::Failed;
}

// Readable with nothing to read: the other end hung up (poll() cannot tell on
// these ttys).
bool PortHungUp(int descriptor)
{
    if (WaitOnPort(descriptor, false, 0) != PortWait::Ready)
        return false;
    int pending = 0;
    return ioctl(descriptor, FIONREAD, &pending) != 0 || pending == 0;
}

}  // namespace platform
