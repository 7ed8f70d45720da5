#include "api/request_framer.h"

#include <cstring>

namespace {

// First position that can begin a request: 0x01 0x55, or a 0x01 at the very
// end whose second byte is still to come.
int RequestStart(const unsigned char* bytes, int length)
{
    for (int i = 0; i < length; ++i) {
        if (bytes[i] != DATA_REQUEST[0])
            continue;
        if (i + 1 == length || bytes[i + 1] == DATA_REQUEST[1])
            return i;
    }
    return length;
}

}  // namespace

void RequestFramer::Added(int count)
{
    m_length += count;
    const int start = RequestStart(m_bytes, m_length);
    if (start > 0) {
        std::memmove(m_bytes, m_bytes + start, static_cast<size_t>(m_length - start));
        m_length -= start;
    }
}

bool RequestFramer::TakeRequest()
{
    if (m_length < REQUEST_SIZE)
        return false;
    m_length = 0;
    return true;
}

bool RequestFramer::TakePartialRequest()
{
    if (m_length < 2)
        return false;
    m_length = 0;
    return true;
}
