// The virtual simulator's framer on a fuzzed byte stream delivered in pieces.
// Input: records of a length byte, a delay byte (milliseconds) and that many
// stream bytes. Every byte pushed must come out once, in a frame or dropped.
#include <algorithm>
#include <cstdlib>

#include "framer.h"
#include "fuzz_input.h"

namespace {

// Long enough for any incomplete frame to go stale.
constexpr double QUIET_END_SECONDS = 60.0;

size_t Drain(orvo::sim::Framer& framer, double now)
{
    size_t bytes = 0;
    while (auto frame = framer.next(now)) {
        if (frame->bytes.empty())
            std::abort();
        bytes += frame->bytes.size();
    }
    bytes += framer.takeDropped().size();
    (void)framer.deadline();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    orvo::sim::Framer framer;
    double now = 0.0;
    size_t pushed = 0;
    size_t out = 0;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(data[at], size - at - 2);
        now += data[at + 1] / 1000.0;
        const auto piece = ExactCopy(data + at + 2, length);
        framer.push(piece.get(), length, now);
        pushed += length;
        out += Drain(framer, now);
        at += 2 + length;
    }
    out += Drain(framer, now + QUIET_END_SECONDS);
    if (out != pushed || !framer.empty())
        std::abort();
    return 0;
}
