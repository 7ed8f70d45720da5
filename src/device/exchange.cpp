/*
 * Each exchange drops stale input, writes the whole command and reads exactly the expected reply
 * length. It then rejects any reply that cannot belong to that command: a data request never
 * matches, and a page command's reply matches only when it echoes the page header and the same
 * page number.
 */
#include "device/exchange.h"
#include "device/protocol.h"

#include <cstring>

namespace {

// A reply that starts with the two data-request bytes is the device asking for samples, not an
// answer.
bool IsDataRequest(const unsigned char* reply, int replyLength)
{
    return replyLength >= 2 && reply[0] == DATA_REQUEST[0] && reply[1] == DATA_REQUEST[1];
}

bool IsPageCommand(const unsigned char* command, int length)
{
    return length >= static_cast<int>(sizeof PAGE_COMMAND) &&
           std::memcmp(command, PAGE_COMMAND, sizeof PAGE_COMMAND) == 0;
}

}  // namespace

bool SendCommand(const unsigned char* command, int length)
{
    FlushInput();
    return WriteData(command, length, 1) == length;
}

bool ReplyMatches(const unsigned char* command, int commandLength, const unsigned char* reply, int replyLength)
{
    if (IsDataRequest(reply, replyLength))
        return false;
    // A command too short to hold a page number skips the echo check and falls through to
    // accepting the reply.
    if (IsPageCommand(command, commandLength) && commandLength > static_cast<int>(PAGE_NUMBER_INDEX))
        return replyLength > static_cast<int>(PAGE_NUMBER_INDEX) && IsPageCommand(reply, replyLength) &&
               reply[PAGE_NUMBER_INDEX] == command[PAGE_NUMBER_INDEX];
    // Other replies are the device's to fill: each command checks its own
    // acknowledgement byte, if any.
    return true;
}

bool ReadReply(const unsigned char* command, int commandLength, unsigned char* reply, int expectedReply)
{
    return ReadData(reply, expectedReply) == expectedReply &&
           ReplyMatches(command, commandLength, reply, expectedReply);
}

bool Exchange(const unsigned char* command, int commandLength, unsigned char* reply, int expectedReply)
{
    return SendCommand(command, commandLength) && ReadReply(command, commandLength, reply, expectedReply);
}
