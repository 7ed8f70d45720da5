// Which reply the library takes as the answer to a command. The commands are
// held in buffers of exactly their size, so that a look past a short command's
// end shows under the address sanitizer.
#include <gtest/gtest.h>

#include <vector>

#include "device/exchange.h"
#include "device/protocol.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes PageCommand(unsigned char page)
{
    Bytes command(PAGE_NUMBER_INDEX + 1, 0);
    for (size_t i = 0; i < sizeof PAGE_COMMAND; ++i)
        command[i] = PAGE_COMMAND[i];
    command[PAGE_NUMBER_INDEX] = page;
    return command;
}

TEST(ReplyMatches, TakesOnlyRepliesThatCanAnswerTheCommand)
{
    const Bytes dataRequest = {DATA_REQUEST[0], DATA_REQUEST[1], 0, 0, 0, 0};
    const Bytes pagePrefix = {PAGE_COMMAND[0], PAGE_COMMAND[1]};  // two bytes: no page command
    const struct {
        const char* what;
        Bytes command;
        Bytes reply;
        bool matches;
    } cases[] = {
        {"a page read, its own page echoed", PageCommand(3), PageCommand(3), true},
        {"a page read, another page", PageCommand(3), PageCommand(4), false},
        {"a page read, a reply too short to echo it", PageCommand(3), Bytes(PAGE_COMMAND, PAGE_COMMAND + 3), false},
        {"a page read, a data request", PageCommand(3), dataRequest, false},
        {"the two-byte hardware query", Bytes(HWINFO_QUERY, HWINFO_QUERY + 2), Bytes(5, 0), true},
        {"a two-byte command that begins as a page command", pagePrefix, Bytes(5, 0), true},
        {"a short command, a data request", pagePrefix, dataRequest, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReplyMatches(c.command.data(), static_cast<int>(c.command.size()), c.reply.data(),
                               static_cast<int>(c.reply.size())),
                  c.matches);
    }
}

}  // namespace
