#include "device/platform_paths.h"

#include <cerrno>
#include <poll.h>

namespace platform {

// poll() rather than select(): select cannot take descriptors above
// FD_SETSIZE, which a busy host process can reach.
PortWait WaitOnPort(int descriptor, bool forWriting, int timeoutMs)
{
    struct pollfd entry = {descriptor, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = poll(&entry, 1, timeoutMs);
    if (ready > 0)
        return (entry.revents & POLLNVAL) ? PortWait::Failed : PortWait::Ready;
    if (ready == 0)
        return PortWait::TimedOut;
    return errno == EINTR ? PortWait::Interrupted : PortWait::Failed;
}

bool PortHungUp(int descriptor)
{
    struct pollfd entry = {descriptor, 0, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace platform
