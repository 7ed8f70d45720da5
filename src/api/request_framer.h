// Finds the device's data requests in what the port delivers. Bytes that
// cannot begin a request (a stray byte, the rest of a late or long reply) are
// dropped up to the next 0x01 0x55, so one stray byte does not put the reads
// out of step with the requests. Fixed storage: the pump allocates nothing.
#pragma once

#include "device/protocol.h"

class RequestFramer {
public:
    // Where the next read puts its bytes, and how many it may put there.
    unsigned char* Space() { return m_bytes + m_length; }
    int Wanted() const { return REQUEST_SIZE - m_length; }
    // True while no part of a request is held.
    bool Empty() const { return m_length == 0; }
    // Takes in count bytes read into Space().
    void Added(int count);
    // True when a whole request is in hand; it is taken out.
    bool TakeRequest();
    // The read window ended: a request begun (at least 0x01 0x55) counts as
    // one, as a short read always did. True when one was taken out.
    bool TakePartialRequest();

private:
    unsigned char m_bytes[REQUEST_SIZE] = {};
    int m_length = 0;
};
