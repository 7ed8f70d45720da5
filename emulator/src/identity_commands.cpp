/*
 * Builds replies to the identity query, flash-page reads and writes, and the hardware-information
 * query from the stored device state; a page write is the only path here that changes that state.
 */
#include <algorithm>

#include "handlers.h"
#include "protocol.h"

namespace orvo::sim {

namespace p = protocol;

// The reply is zero-filled; byte 0 echoes the query's first byte, and identity-page bytes 16 to 23
// are placed at reply offset 4. The request's own bytes are not used.
Bytes handleIdentity(const DeviceState& state, const Frame&) {
    Bytes reply(p::kIdentityReplyBytes, 0x00);
    reply[0] = p::kIdentityByte0;
    const Report& page = identityPage(state.stored);
    std::copy_n(page.begin() + p::kIdentityPageFirst, p::kIdentityPageCount,
                reply.begin() + p::kIdentityReplyPageOffset);
    return reply;
}

// A read returns the page with its first bytes echoing the request header.
Bytes handlePageRead(const DeviceState& state, const Frame& frame) {
    const uint8_t number = frame.bytes[p::kPageNumberIndex];
    const auto found = state.stored.pages.find(number);
    // An unknown page number reads as a default-constructed Report, and its header is still
    // overwritten by the echoed request header.
    const Report page = found != state.stored.pages.end() ? found->second : Report{};
    Bytes reply(page.begin(), page.end());
    std::copy_n(frame.bytes.begin(), p::kPageHeaderBytes, reply.begin());
    return reply;
}

Bytes handlePageWrite(DeviceState& state, const Frame& frame) {
    const uint8_t number = frame.bytes[p::kPageNumberIndex];
    // operator[] creates the page if it is absent, so writing to a new number stores it; only
    // bytes after the 8-byte header are copied into the page.
    Report& page = state.stored.pages[number];
    std::copy(frame.bytes.begin() + p::kPageHeaderBytes, frame.bytes.end(), page.begin() + p::kPageHeaderBytes);
    Bytes reply(frame.bytes);
    reply[p::kPageStatusIndex] = p::kAccepted;
    return reply;
}

Bytes handleHwInfo(const DeviceState& state, const Frame& frame) {
    Bytes reply(p::kHwInfoReplyBytes, 0x00);
    std::copy(frame.bytes.begin(), frame.bytes.end(), reply.begin());
    // The two request bytes are echoed at the front of the 5-byte reply, and byte 3 carries the
    // stored value.
    reply[p::kHwInfoReplyValueIndex] = state.stored.hwInfo2;
    return reply;
}

}  // namespace orvo::sim
