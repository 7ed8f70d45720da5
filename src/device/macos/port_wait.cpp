#include "device/platform_paths.h"

#include <cerrno>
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

// poll() does not work on its ttys; a vanished port is found by the listing.
bool PortHungUp(int)
{
    return false;
}

}  // namespace platform
