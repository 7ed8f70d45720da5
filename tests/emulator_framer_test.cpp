// The virtual simulator's framer on its own: a table of byte sequences, each
// with the frames (kind and length) that must come out and the bytes dropped
// on the way. Times are made up: a sequence arrives at t = 0 and the framer is
// then asked at a time that lets it decide (after the short-form quiet gap).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framer.h"
#include "protocol.h"

namespace {

using orvo::sim::Frame;
using orvo::sim::FrameKind;
using orvo::sim::Framer;
using Bytes = std::vector<uint8_t>;

// `head` followed by zeros up to `length` bytes.
Bytes Padded(Bytes head, size_t length)
{
    head.resize(length, 0x00);
    return head;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Expected {
    FrameKind kind;
    size_t length;
};

struct FramerCase {
    std::string name;
    Bytes input;
    std::vector<Expected> frames;
    size_t dropped;
};

const Bytes kIdentity = {0x55, 0x00, 0x00};
const Bytes kHwInfo = {0xAA, 0x03};
const Bytes kPacket = Padded({0x01, 0x01, 0x00, 0x00, 0x00, 0x0E}, 64);

std::vector<FramerCase> Cases()
{
    return {
        {"identity query", kIdentity, {{FrameKind::Identity, 3}}, 0},
        {"hardware information query", kHwInfo, {{FrameKind::HwInfo, 2}}, 0},
        {"output-stage query", Bytes(64, 0x00), {{FrameKind::OutputStage, 64}}, 0},
        {"flash page short read",
         Padded({0x12, 0x55, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x20}, 12),
         {{FrameKind::PageShortRead, 12}},
         0},
        {"flash page read",
         Padded({0x12, 0x55, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x40}, 64),
         {{FrameKind::PageRead, 64}},
         0},
        {"flash page write-back",
         Padded({0x12, 0x55, 0xAA, 0xFF, 0x00, 0x01, 0x00, 0x0C}, 64),
         {{FrameKind::PageWrite, 64}},
         0},
        {"channel-state command", {0xCC, 0x00, 0x0D, 0x0F, 0x03, 0x00}, {{FrameKind::ChannelState, 6}}, 0},
        {"other 0xCC command", Padded({0xCC, 0x00, 0x01}, 64), {{FrameKind::CcCommand, 64}}, 0},
        {"respiration packet (short form)", Padded({0xEA, 0xFF, 0x01}, 19), {{FrameKind::Respiration, 19}}, 0},
        {"waveform info (long form)", Padded({0xEA, 0xFF, 0x01, 0x05}, 64), {{FrameKind::WaveformInfo, 64}}, 0},
        {"stop command", {0xEA, 0xFF, 0x00, 0x00, 0x00}, {{FrameKind::Stop, 5}}, 0},
        {"control record", Padded({0xEA, 0xFF, 0x00, 0x01}, 64), {{FrameKind::ControlRecord, 64}}, 0},
        {"raw-data packet", Padded({0xEA, 0xFF, 0x04}, 64), {{FrameKind::RawData, 64}}, 0},
        {"ROM-slot status query", {0xEA, 0x00, 0x07, 0x00, 0x00, 0x01}, {{FrameKind::RomStatus, 6}}, 0},
        {"ROM store", {0xEA, 0xFF, 0x07, 0x01, 0x00}, {{FrameKind::RomStore, 5}}, 0},
        {"streaming packet", kPacket, {{FrameKind::StreamPacket, 64}}, 0},
        {"two commands back to back",
         Concat({kIdentity, kHwInfo}),
         {{FrameKind::Identity, 3}, {FrameKind::HwInfo, 2}},
         0},
        {"garbage before a command is dropped", Concat({{0x77, 0x13}, kIdentity}), {{FrameKind::Identity, 3}}, 2},
        {"a data request from the host is not a packet", Concat({{0x01, 0x55}, kHwInfo}), {{FrameKind::HwInfo, 2}}, 2},
        {"a broken identity prefix resynchronises", Concat({{0x55, 0x01}, kIdentity}), {{FrameKind::Identity, 3}}, 2},
        {"a stop followed at once by a query is cut after the quiet gap",
         Concat({{0xEA, 0xFF, 0x00, 0x00, 0x00}, kIdentity}),
         {{FrameKind::Stop, 5}, {FrameKind::Identity, 3}},
         0},
        {"a respiration packet followed at once by a query",
         Concat({Padded({0xEA, 0xFF, 0x01}, 19), kHwInfo}),
         {{FrameKind::Respiration, 19}, {FrameKind::HwInfo, 2}},
         0},
        {"a command cut short goes stale and is dropped", {0x12, 0x55, 0xAA, 0x00, 0x00, 0x01, 0x00, 0x0C}, {}, 8},
        {"an unknown 0xEA sub-command is dropped byte by byte",
         Concat({{0xEA, 0xFF, 0x09}, kHwInfo}),
         {{FrameKind::HwInfo, 2}},
         3},
    };
}

TEST(EmulatorFramerTest, EverySequenceGivesItsFramesAndDropsOnlyTheStrayBytes)
{
    for (const FramerCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        Framer framer;
        framer.push(c.input.data(), c.input.size(), 0.0);
        const double decide = 1.0;  // long past the quiet gap
        std::vector<Frame> frames;
        while (auto frame = framer.next(decide))
            frames.push_back(std::move(*frame));
        ASSERT_EQ(frames.size(), c.frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].kind, c.frames[i].kind) << "frame " << i;
            EXPECT_EQ(frames[i].bytes.size(), c.frames[i].length) << "frame " << i;
        }
        EXPECT_EQ(framer.takeDropped().size(), c.dropped);
        EXPECT_TRUE(framer.empty());
    }
}

// The respiration packet and the waveform info share their first three bytes
// and differ only in length: the short form is taken only once the line has
// been quiet for the gap, so a long form arriving in pieces is not cut.
TEST(EmulatorFramerTest, AShortFormWaitsForTheQuietGapAndALongFormInPiecesIsNotCut)
{
    const double gap = orvo::sim::protocol::kShortFormQuietMs / 1000.0;
    Framer framer;
    const Bytes info = Padded({0xEA, 0xFF, 0x01, 0x05}, 64);
    framer.push(info.data(), 19, 0.0);
    EXPECT_FALSE(framer.next(gap / 2)) << "decided before the quiet gap";
    framer.push(info.data() + 19, info.size() - 19, gap / 2);
    auto frame = framer.next(gap / 2);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, FrameKind::WaveformInfo);

    const Bytes respiration = Padded({0xEA, 0xFF, 0x01}, 19);
    framer.push(respiration.data(), respiration.size(), 1.0);
    EXPECT_FALSE(framer.next(1.0));
    frame = framer.next(1.0 + gap * 1.01);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, FrameKind::Respiration);
}

}  // namespace
