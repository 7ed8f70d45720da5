// The virtual simulator, driven from the host side of its pty like a real
// host would: raw bytes in, raw bytes out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orvo_sim.h"

namespace {

using orvo::sim::EventKind;
using orvo::sim::LogEntry;
using orvo::sim::PlayedSample;
using orvo::sim::RawAckFault;
using orvo::sim::Simulator;
using orvo::sim::SimulatorConfig;
using Bytes = std::vector<uint8_t>;

// Bounds each single wait, not a whole test: every HostPort::read, every stalled-write poll and
// most waitUntil calls get this much time, and a reply that arrives later reads as short or empty.
constexpr int kReplyWaitMs = 2000;  // generous: machines are shared

// Pads to 64 bytes with zeros; a longer head would be cut to 64. For example, report({0x01, 0x55})
// is 0x01, 0x55 and then 62 zeros, which is kRequest.
Bytes report(Bytes head)
{
    head.resize(64, 0x00);
    return head;
}

// Takes the vector by value, so the caller's copy is untouched; the tests use it to build an
// expected acknowledgement that differs from the command in one byte.
Bytes with(Bytes bytes, size_t index, uint8_t value)
{
    bytes[index] = value;
    return bytes;
}

// The host's end of the line.
class HostPort {
public:
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK lets
    // read and write rely on poll for waiting; a failed open leaves fd_ at -1, which isOpen
    // reports.
    explicit HostPort(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~HostPort() { close(); }
    // Setting fd_ to -1 makes a second close, including the destructor's, do nothing.
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Writes in a loop because a nonblocking write may take only part of the bytes; a zero or
    // failed write, such as EAGAIN on a full pty, waits for POLLOUT instead of spinning.
    void write(const Bytes& bytes) const
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
            } else {
                pollfd p{fd_, POLLOUT, 0};
                // ASSERT inside a void helper only returns from write; the test goes on and its
                // later reads fail instead.
                ASSERT_GT(::poll(&p, 1, kReplyWaitMs), 0) << "host write stalled";
            }
        }
    }

    // Reads until count bytes arrived or timeoutMs passed.
    Bytes read(size_t count, int timeoutMs = kReplyWaitMs) const
    {
        // Returns whatever arrived, so the result can be shorter than count; callers compare sizes
        // or whole contents to notice that.
        Bytes out;
        // The deadline is fixed once, and each poll below gets only the time left, so many small
        // arrivals cannot stretch the wait past timeoutMs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            // A timeout, a poll error or a hang-up with no data ends the read with what has
            // arrived so far.
            if (::poll(&p, 1, int(left.count())) <= 0)
                break;
            uint8_t buffer[4096];
            // Never asks for more than count minus what is already held, so bytes past count stay
            // in the pty for the next read or for quietFor to notice.
            const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - out.size()));
            // Zero or negative means end of file, a hang-up or an error; the partial result is
            // returned rather than retried.
            if (n <= 0)
                break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }

    // Reads exactly replyBytes, so a reply that is longer than expected leaves its tail unread;
    // the tests follow with quietFor to catch it.
    Bytes exchange(const Bytes& command, size_t replyBytes) const
    {
        write(command);
        return read(replyBytes);
    }

    // True when nothing arrives for ms milliseconds.
    bool quietFor(int ms) const { return read(1, ms).empty(); }

private:
    // -1 while closed or when the open failed.
    int fd_;
};

// Streaming packet: header 01 01 00 00 00 0E seq, then 14 samples.
Bytes packet(uint16_t sequence, const std::function<PlayedSample(size_t)>& sample, size_t first)
{
    // Eight header bytes with the sequence big-endian in bytes 6 and 7; the fourteen 4-byte
    // samples then make every packet 64 bytes, which is why the tests address packet n at n * 64.
    Bytes p = {0x01, 0x01, 0x00, 0x00, 0x00, 0x0E, uint8_t(sequence >> 8), uint8_t(sequence)};
    // Sample k of the packet is sample(first + k), so consecutive packets called with first
    // stepping by 14 form one unbroken run.
    for (size_t k = 0; k < 14; ++k) {
        const PlayedSample s = sample(first + k);
        // Each sample goes out as dc big-endian, then main big-endian; main is cast through
        // uint16_t so negative values keep their two's-complement bits.
        p.push_back(uint8_t(s.dc >> 8));
        p.push_back(uint8_t(s.dc));
        p.push_back(uint8_t(uint16_t(s.main) >> 8));
        p.push_back(uint8_t(uint16_t(s.main)));
    }
    return p;
}

// Sample i has dc 0x8000 + i and main i * 3 - 1000 cut to 16 bits, so every index gives a distinct
// pair; for example i = 0 gives (0x8000, -1000) and i = 2099 gives (0x8833, 5297).
PlayedSample ramp(size_t i)
{
    return PlayedSample{uint16_t(0x8000 + i), int16_t(i * 3 - 1000)};
}
// The same pair the stop-burst test expects as the output after a burst.
PlayedSample zero(size_t)
{
    return PlayedSample{0x8000, 0};
}

// Fifty packets of 14 samples make 700 samples and 3200 bytes. Sequences run firstSequence to
// firstSequence + 49, wrapping through uint16_t, and packet p starts at sample firstSample + 14p;
// so batch(50, ramp, 700) begins with sequence 50 carrying samples 700 to 713.
Bytes batch(uint16_t firstSequence, const std::function<PlayedSample(size_t)>& sample = ramp, size_t firstSample = 0)
{
    Bytes b;
    for (size_t p = 0; p < 50; ++p) {
        const Bytes one = packet(uint16_t(firstSequence + p), sample, firstSample + p * 14);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// Same size as a batch, but all fifty packets carry sequence 0xFF00 and zero samples; the tests
// show the simulator treats it as a stop burst only when 0xFF00 is not the sequence it expects
// next.
Bytes stopBurst()
{
    Bytes b;
    for (size_t p = 0; p < 50; ++p) {
        const Bytes one = packet(0xFF00, zero, 0);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// The 64-byte report the device sends on its own to ask the host for the next batch.
const Bytes kRequest = report({0x01, 0x55});
// Answered with a 12-byte reply, which is why the tests read 12 bytes after it.
const Bytes kIdentity = {0x55, 0x00, 0x00};

// The bool comparison adds as 0 or 1.
size_t countKind(const std::vector<LogEntry>& log, EventKind kind)
{
    size_t n = 0;
    for (const LogEntry& e : log)
        n += e.kind == kind;
    return n;
}

// Each test gets a fresh simulator in its own temporary directory; config_ is filled in SetUp and
// may be changed by a test before startDevice builds the simulator from it.
class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the X's in place, so dir_ copies the buffer only after the call.
        char pattern[] = "/tmp/orvo-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        config_.dir = dir_;
        // The published link is named from this port, which is why tests expect dir_ + "/ttyACM5".
        config_.port = 5;
        // These four bytes show up at bytes 24 to 27 of the identity page, and hwInfo2 shows up as
        // byte 3 of the hardware-information reply.
        config_.hwInfo[0] = 0x11;
        config_.hwInfo[1] = 0x22;
        config_.hwInfo[2] = 0x33;
        config_.hwInfo[3] = 0x44;
        config_.hwInfo2 = 0x5A;
    }
    void TearDown() override
    {
        // The host end closes before the simulator is destroyed; then the one file a test may
        // create is removed. rmdir's result is ignored, so any other file left in the directory
        // keeps it in place.
        host_.reset();
        sim_.reset();
        std::remove((dir_ + "/record.csv").c_str());
        ::rmdir(dir_.c_str());
    }

    void startDevice()
    {
        // Built from config_ at this point, so config_ changes must come before the call; path()
        // is the link the simulator published in dir_.
        sim_ = std::make_unique<Simulator>(config_);
        // An ASSERT here only returns from this helper, not from the test that called it.
        ASSERT_TRUE(sim_->start());
        host_ = std::make_unique<HostPort>(sim_->path());
        ASSERT_TRUE(host_->isOpen());
    }

    // Read-modify-write of the output stage, as the host library does it.
    void setOutputMode(uint8_t mode, uint16_t rate = 40000)
    {
        // An all-zero 64-byte report is the output-stage query (see the output-stage query case);
        // its reply is the current block, which is changed and sent back so the fields not touched
        // here keep their values.
        Bytes block = host_->exchange(Bytes(64, 0x00), 64);
        ASSERT_EQ(block.size(), 64u);
        // Byte 1 set to 0xFF turns the block into a write; the read-back in
        // OutputStageWriteBackTakesEffect shows that byte cleared again. Byte 2 is the mode, and
        // bytes 5 and 6 hold the rate big-endian, so the default 40000 is 0x9C, 0x40, as in the
        // initial query reply.
        block[1] = 0xFF;
        block[2] = mode;
        block[5] = uint8_t(rate >> 8);
        block[6] = uint8_t(rate);
        ASSERT_EQ(host_->exchange(block, 64).size(), 64u);
    }

    // Compares against the whole 64-byte request; EXPECT lets the test go on, so a missing request
    // shows up as further failures rather than a stop.
    void expectRequest(int timeoutMs = kReplyWaitMs) { EXPECT_EQ(host_->read(64, timeoutMs), kRequest); }

    // Per-test temporary directory that config_.dir points at and TearDown removes.
    std::string dir_;
    SimulatorConfig config_;
    std::unique_ptr<Simulator> sim_;
    std::unique_ptr<HostPort> host_;
};

// ---------------------------------------------------------------- framing

struct ExchangeCase {
    // Shown by SCOPED_TRACE so a failure names its case.
    const char* name;
    Bytes request;
    // Its length is also how many bytes the exchange reads.
    Bytes reply;
};

// The cases run in order against one device and share its state: the last three check ROM slot 2
// empty, store it, and then see it stored, so their order matters.
TEST_F(EmulatorTest, EachCommandGroupIsAnsweredWithItsReply)
{
    startDevice();
    // Bytes 16 to 27 hold the identity from SetUp and the default config; the first eight bytes
    // are the header, which each reply copies from its request.
    const Bytes page =
        report({0x00, 0, 0, 0, 0, 0, 0, 0,  // header, replaced by the echo
                0,    0, 0, 0, 0, 0, 0, 0, 'Z', 'R', 'N', 0x0A, 0x3F, 0x07, 0x00, 0x2A, 0x11, 0x22, 0x33, 0x44});
    // Copies the request header over the page's first bytes to form the expected reply.
    auto pageWithHeader = [&](Bytes header) {
        Bytes p = page;
        std::copy(header.begin(), header.end(), p.begin());
        return p;
    };
    // Byte 3 is 0x00 in the command and 0xFF in the acknowledgement, as the expected reply built
    // with with() shows.
    const Bytes rawData = report({0xEA, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x80, 0x00, 0x19, 0x00});
    // Several requests are shorter than their 64-byte replies, such as the 12-byte page read, the
    // 6-byte channel-state read and the 19-byte respiration packet; the simulator frames each by
    // its own length.
    const std::vector<ExchangeCase> cases = {
        {"identity", kIdentity, {0x55, 0, 0, 0, 'Z', 'R', 'N', 0x0A, 0x3F, 0x07, 0x00, 0x2A}},
        {"12-byte page read",
         {0x12, 0x55, 0xAA, 0x00, 0x00, 0x01, 0x00, 0x20, 0, 0, 0, 0},
         pageWithHeader({0x12, 0x55, 0xAA, 0x00, 0x00, 0x01, 0x00, 0x20})},
        {"64-byte page read", report({0x12, 0x55, 0xAA, 0x00, 0x00, 0x01, 0x00, 0x0C}),
         pageWithHeader({0x12, 0x55, 0xAA, 0x00, 0x00, 0x01, 0x00, 0x0C})},
        {"hardware information", {0xAA, 0x03}, {0xAA, 0x03, 0x00, 0x5A, 0x00}},
        {"output-stage query", Bytes(64, 0x00), report({0x00, 0x00, 0x08, 0x00, 0x00, 0x9C, 0x40})},
        {"reset", report({0xCC, 0xFF, 0x0F}), report({0xCC, 0xFF, 0x0F, 0xFF})},
        {"calibration mode", report({0xCC, 0xFF, 0x06, 0x00, 0x01}), report({0xCC, 0xFF, 0x06, 0xFF, 0x01})},
        {"DAC values", report({0xCC, 0xFF, 0x07, 0x00, 0x12, 0x34, 0x56, 0x78}),
         report({0xCC, 0xFF, 0x07, 0xFF, 0x12, 0x34, 0x56, 0x78})},
        {"channel-state read", {0xCC, 0x00, 0x0D, 0x00, 0x00, 0x00}, report({0xCC, 0x00, 0x0D, 0xFF, 0x0F, 0x00})},
        {"respiration",
         {0xEA, 0xFF, 0x01, 0, 0, 0, 0, 0, 3, 2, 1, 4, 1, 0, 0, 0, 0, 0, 0},
         report({0xEA, 0xFF, 0x01, 0xFF, 0, 0, 0, 0, 3, 2, 1, 4, 1})},
        {"waveform info", report({0xEA, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x07, 0xD0, 0x00, 0x64, 0x03}),
         report({0xEA, 0xFF, 0x01, 0xFF, 0x00, 0x00, 0x07, 0xD0, 0x00, 0x64, 0x03})},
        {"control record", report({0xEA, 0xFF, 0x00, 0x00, 0x01, 0, 0, 0, 0x07, 0xD0}),
         report({0xEA, 0xFF, 0x00, 0xFF, 0x01, 0, 0, 0, 0x07, 0xD0})},
        {"stop", {0xEA, 0xFF, 0x00, 0x00, 0x00}, report({0xEA, 0xFF, 0x00, 0xFF})},
        {"raw data", rawData, with(rawData, 3, 0xFF)},
        {"ROM slot status, empty", {0xEA, 0x00, 0x07, 0x00, 0x02, 0x00}, report({0xEA, 0x00, 0x07, 0xFF, 0x02, 0x00})},
        {"ROM store", {0xEA, 0xFF, 0x07, 0x00, 0x02}, report({0xEA, 0xFF, 0x07, 0xFF, 0x02})},
        {"ROM slot status, stored", {0xEA, 0x00, 0x07, 0x00, 0x02, 0x00}, report({0xEA, 0x00, 0x07, 0xFF, 0x02, 0x01})},
    };
    // quietFor(20) after each exchange catches any byte beyond the expected reply length.
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host_->exchange(c.request, c.reply.size()), c.reply);
        EXPECT_TRUE(host_->quietFor(20)) << "reply longer than expected";
    }
    // With no stream running, the log holds exactly one Command entry per case, in order, with the
    // request bytes and the reply sent.
    const std::vector<LogEntry> log = sim_->log();
    ASSERT_EQ(log.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(log[i].kind, EventKind::Command);
        EXPECT_EQ(log[i].bytes, cases[i].request);
        EXPECT_EQ(log[i].reply, cases[i].reply);
    }
    // Every byte sent belonged to a framed command, so none was dropped.
    EXPECT_EQ(sim_->counters().malformedBytes, 0u);
}

TEST_F(EmulatorTest, SharedPrefixCommandsAreToldApartByLength)
{
    startDevice();
    // A control record with run flag 0 starts with the five bytes of the stop
    // command; a waveform-info packet starts like the respiration packet.
    const Bytes controlRecord = report({0xEA, 0xFF, 0x00, 0x00, 0x00, 0, 0, 0, 0x03, 0xE8});
    // Same as controlRecord except byte 4, the run flag, which is 1 here.
    const Bytes playRecord = report({0xEA, 0xFF, 0x00, 0x00, 0x01, 0, 0, 0, 0x03, 0xE8});
    const Bytes stop = {0xEA, 0xFF, 0x00, 0x00, 0x00};
    const Bytes info = report({0xEA, 0xFF, 0x01, 0, 0, 0, 0x00, 0x14, 0x00, 0x64, 0x03});
    const Bytes respiration = {0xEA, 0xFF, 0x01, 0, 0, 0, 0, 0, 5, 6, 7, 2, 0, 0, 0, 0, 0, 0, 0};
    // The order play, control, play, stop makes standalone play switch on, off by a control record
    // with run flag 0, on again, and off by the 5-byte stop, so each way of stopping is checked
    // from a playing state.
    for (const Bytes& command : {playRecord, controlRecord, playRecord, stop, info, respiration}) {
        const Bytes reply = host_->exchange(command, 64);
        ASSERT_EQ(reply.size(), 64u);
        EXPECT_EQ(reply[3], 0xFF);
        if (command == playRecord) {
            EXPECT_TRUE(sim_->standalonePlaying());
        } else if (command == controlRecord || command == stop) {
            EXPECT_FALSE(sim_->standalonePlaying());
        }
    }
    const std::vector<LogEntry> log = sim_->log();
    ASSERT_EQ(log.size(), 6u);
    // The log proves the framing: the control record was taken as 64 bytes though its first five
    // match stop, stop as 5, waveform info as 64 and respiration as 19.
    const size_t lengths[] = {64, 64, 64, 5, 64, 19};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(log[i].bytes.size(), lengths[i]) << "command " << i;

    // Only the 64-byte packet was kept as waveform info; the 19-byte one that came later did not
    // replace it.
    const orvo::sim::Report keptInfo = sim_->waveformInfo();
    EXPECT_TRUE(std::equal(info.begin(), info.end(), keptInfo.begin()));
    // Bytes 8 to 12 of the 19-byte packet (5, 6, 7, 2, 0) become rate, variation, ratio, baseline
    // and apnea in that order.
    const orvo::sim::RespirationSettings r = sim_->respiration();
    EXPECT_TRUE(r.received);
    EXPECT_EQ(r.rate, 5);
    EXPECT_EQ(r.variation, 6);
    EXPECT_EQ(r.ratio, 7);
    EXPECT_EQ(r.baseline, 2);
    EXPECT_EQ(r.apnea, 0);
}

TEST_F(EmulatorTest, UnknownBytesAreDroppedUntilACommandFrames)
{
    startDevice();
    // 0x01 0x55 is the device's own request: from the host it is garbage too.
    host_->write({0x77, 0x01, 0x55, 0x55, 0x01});
    // The identity is still framed and answered after the dropped bytes.
    EXPECT_EQ(host_->exchange(kIdentity, 12).size(), 12u);
    const orvo::sim::Counters counters = sim_->counters();
    // Each dropped byte counts alone, so five bytes give 5, not one event.
    EXPECT_EQ(counters.malformedBytes, 5u);
    EXPECT_EQ(counters.commands, 1u);
    const std::vector<LogEntry> log = sim_->log();
    ASSERT_GE(log.size(), 2u);
    // The dropped bytes are logged before the command that follows them.
    EXPECT_EQ(log.front().kind, EventKind::Malformed);
    EXPECT_EQ(log.back().kind, EventKind::Command);
}

TEST_F(EmulatorTest, AStalePartialCommandIsDiscarded)
{
    startDevice();
    // Four bytes of a page command whose remaining bytes never come.
    host_->write({0x12, 0x55, 0xAA, 0x00});  // a page command that never completes
    // Waits until the four bytes are counted as dropped, so the identity bytes written next arrive
    // after the partial command has been discarded instead of being appended to it.
    ASSERT_TRUE(sim_->waitUntil([&] { return sim_->counters().malformedBytes == 4; }, kReplyWaitMs));
    EXPECT_EQ(host_->exchange(kIdentity, 12).size(), 12u);
}

// ------------------------------------------------------ identity and pages

TEST_F(EmulatorTest, IdentityPageHoldsTheConfiguredIdentity)
{
    // Changed before startDevice, since the simulator builds its identity page from config_ when
    // it is created.
    config_.modelCode[0] = 'Q';
    config_.modelCode[1] = 'T';
    config_.hexCode[0] = 0x01;
    config_.hexCode[1] = 0x02;
    config_.serialPrefix = 19;
    config_.serialNumber = 0x1234;
    startDevice();
    const orvo::sim::Report page = sim_->identityPage();
    // Page bytes 16 to 27: 'Z', the model code, the hex code, the serial prefix, the serial number
    // big-endian, then the four hwInfo bytes from SetUp.
    const Bytes expected = {'Z', 'Q', 'T', 0x01, 0x02, 19, 0x12, 0x34, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(Bytes(page.begin() + 16, page.begin() + 28), expected);
    const Bytes reply = host_->exchange(kIdentity, 12);
    ASSERT_EQ(reply.size(), 12u);
    // The 12-byte identity reply carries page bytes 16 to 23 at offsets 4 to 11, so hwInfo is not
    // part of it.
    EXPECT_EQ(Bytes(reply.begin() + 4, reply.end()), Bytes(expected.begin(), expected.begin() + 8));
}

TEST_F(EmulatorTest, PageWriteBackIsAcknowledgedAndKept)
{
    startDevice();
    // Page read with the 0x0C form, whose 64-byte reply is written back below.
    Bytes page = host_->exchange(report({0x12, 0x55, 0xAA, 0x00, 0x00, 0x01, 0x00, 0x0C}), 64);
    ASSERT_EQ(page.size(), 64u);
    // Byte 3 set to 0xFF marks the page as a write-back; the acknowledgement answers with 0xFF in
    // byte 4.
    page[3] = 0xFF;
    page[22] = 0x00;  // serial number 99
    page[23] = 0x63;
    page[24] = 0xA1;  // HwInfo3
    const Bytes ack = host_->exchange(page, 64);
    ASSERT_EQ(ack.size(), 64u);
    EXPECT_EQ(ack[4], 0xFF);
    EXPECT_EQ(sim_->identityPage()[24], 0xA1);
    // Page byte 22 maps to identity reply byte 10 (offset 6 past 16 and past 4), so the new serial
    // 0x0063 appears at bytes 10 and 11.
    const Bytes identity = host_->exchange(kIdentity, 12);
    ASSERT_EQ(identity.size(), 12u);
    EXPECT_EQ(identity[10], 0x00);
    EXPECT_EQ(identity[11], 0x63);
}

// ------------------------------------------------------------ output stage

TEST_F(EmulatorTest, OutputStageWriteBackTakesEffect)
{
    startDevice();
    // Read-modify-write as in setOutputMode, but touching the rate and per-channel fields instead
    // of the mode.
    Bytes block = host_->exchange(Bytes(64, 0x00), 64);
    ASSERT_EQ(block.size(), 64u);
    block[1] = 0xFF;
    // 0x4E20 big-endian is 20000.
    block[5] = 0x4E;  // 20000 samples/s
    block[6] = 0x20;
    // Channel fields start at byte 32, eight bytes per channel: this is channel 2, field 3.
    block[32 + 8 * 2 + 3] = 0xFF;  // lead state of channel 2
    block[32 + 8 * 3 + 5] = 0xFF;  // signal ground of channel 3
    ASSERT_EQ(host_->exchange(block, 64).size(), 64u);

    // The read-back equals the written block except byte 1, the write flag, which the query reply
    // shows as 0x00.
    Bytes expected = block;
    expected[1] = 0x00;
    EXPECT_EQ(host_->exchange(Bytes(64, 0x00), 64), expected);
    const orvo::sim::Report kept = sim_->outputStage();
    EXPECT_EQ(Bytes(kept.begin(), kept.end()), expected);
    // Byte 2 still holds the initial mode 0x08, so the write did not start streaming.
    EXPECT_FALSE(sim_->streaming());
}

TEST_F(EmulatorTest, CcCommandsAndChannelMasksAreKept)
{
    startDevice();
    host_->exchange(report({0xCC, 0xFF, 0x0F}), 64);
    host_->exchange(report({0xCC, 0xFF, 0x06, 0x00, 0x01}), 64);
    host_->exchange(report({0xCC, 0xFF, 0x07, 0x00, 0xAB, 0xCD, 0x01, 0x02}), 64);
    // Byte 1 0xFF writes the masks from bytes 4 and 5 (enable 0x05, lead 0x0A); the
    // acknowledgement echoes them with byte 3 set to 0xFF.
    const Bytes written = host_->exchange({0xCC, 0xFF, 0x0D, 0x00, 0x05, 0x0A}, 64);
    EXPECT_EQ(written, report({0xCC, 0xFF, 0x0D, 0xFF, 0x05, 0x0A}));
    // Byte 1 0x00 reads back the masks just written, ignoring the zeros sent in bytes 4 and 5.
    const Bytes read = host_->exchange({0xCC, 0x00, 0x0D, 0x00, 0x00, 0x00}, 64);
    EXPECT_EQ(read, report({0xCC, 0x00, 0x0D, 0xFF, 0x05, 0x0A}));
    // Neither a read nor a write: refused, masks unchanged.
    EXPECT_EQ(host_->exchange({0xCC, 0x12, 0x0D, 0x00, 0x01, 0x01}, 64)[3], 0x00);

    // One reset, calibration mode from byte 4 of its command, and the DAC bytes taken as two
    // big-endian words, 0xABCD and 0x0102.
    const orvo::sim::CalibrationState cal = sim_->calibration();
    EXPECT_EQ(cal.resets, 1u);
    EXPECT_TRUE(cal.calibrationMode);
    EXPECT_EQ(cal.dac[0], 0xABCD);
    EXPECT_EQ(cal.dac[1], 0x0102);
    EXPECT_EQ(sim_->channelMasks().enable, 0x05);
    EXPECT_EQ(sim_->channelMasks().lead, 0x0A);
}

// --------------------------------------------------------------- streaming

TEST_F(EmulatorTest, RequestsFollowBatchesWhileTheModeStreams)
{
    startDevice();
    // Mode 0x01 is the one that streams; the default rate 40000 makes each 700-sample batch last
    // 17.5 ms.
    setOutputMode(0x01);
    EXPECT_TRUE(sim_->streaming());
    // The host opens the stream with a batch of its own; no request before it.
    EXPECT_TRUE(host_->quietFor(60));
    host_->write(batch(0));
    expectRequest();
    host_->write(batch(50, ramp, 700));
    expectRequest();
    host_->write(batch(100, ramp, 1400));
    // Waits until all 2100 samples (three batches of 700) have played before reading them, since
    // the third request can come while samples are still playing.
    ASSERT_TRUE(sim_->waitForSamples(2100, kReplyWaitMs));
    expectRequest();

    const std::vector<PlayedSample> played = sim_->samples();
    // The ramp carried straight across the three batches, so the simulator joined them with no
    // sample lost, repeated or reordered.
    ASSERT_EQ(played.size(), 2100u);
    for (size_t i = 0; i < played.size(); ++i)
        ASSERT_EQ(played[i], ramp(i)) << "sample " << i;
    // The current output is the last sample played.
    EXPECT_EQ(sim_->currentOutput(), ramp(2099));

    // Leaving the mode ends the stream: the outstanding request is forgotten.
    setOutputMode(0x08);
    EXPECT_FALSE(sim_->streaming());
    // No request goes out after leaving the mode, even though the last batch was answered with a
    // request that was never met.
    EXPECT_TRUE(host_->quietFor(100));
    const orvo::sim::Counters counters = sim_->counters();
    EXPECT_EQ(counters.batches, 3u);
    EXPECT_EQ(counters.requests, 3u);
    EXPECT_EQ(counters.sequenceGaps, 0u);
    EXPECT_EQ(counters.malformedPackets, 0u);
}

TEST_F(EmulatorTest, LogShowsCommandsBetweenRequestAndBatch)
{
    startDevice();
    setOutputMode(0x01);
    host_->write(batch(0));
    expectRequest();
    // Sent while the device is waiting for the second batch, so the log shows the command between
    // the request and the batch.
    EXPECT_EQ(host_->exchange(kIdentity, 12).size(), 12u);  // the watchdog's slot
    host_->write(batch(50));
    expectRequest();
    const std::vector<LogEntry> log = sim_->log();
    std::vector<EventKind> kinds;
    for (const LogEntry& e : log)
        kinds.push_back(e.kind);
    // The first two Command entries are the query and the write inside setOutputMode.
    const std::vector<EventKind> expected = {EventKind::Command, EventKind::Command,  // mode 0x01
                                             EventKind::Batch,   EventKind::Request, EventKind::Command,
                                             EventKind::Batch,   EventKind::Request};
    EXPECT_EQ(kinds, expected);
    // A batch entry records the first packet's sequence, the number of packets and the first
    // packet's 8-byte header.
    const LogEntry& first = log[2];
    EXPECT_EQ(first.sequence, 0);
    EXPECT_EQ(first.count, 50u);
    EXPECT_EQ(first.bytes, Bytes({0x01, 0x01, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00}));
}

// Pacing is checked on the device's own clock; 7000 samples/s make one batch
// last 100 ms, so paced and fast differ by far more than scheduling noise.
// The device buffers two batches: after the opening batch it has room for one
// more at once, and from then on one batch drains per batch time.
TEST_F(EmulatorTest, PacedRequestsKeepTwoBatchesBufferedAtTheSampleRate)
{
    startDevice();
    // 7000 samples/s make a 700-sample batch last 100 ms, as the comment above the test says.
    setOutputMode(0x01, 7000);
    host_->write(batch(0));
    for (uint16_t b = 1; b <= 3; ++b) {
        expectRequest();
        host_->write(batch(uint16_t(50 * b)));
    }
    expectRequest();
    // Request times and the first batch time come from the simulator's own log clock, not the
    // host's, so host scheduling does not enter the comparison.
    std::vector<double> times;
    double firstBatch = -1.0;
    for (const LogEntry& e : sim_->log()) {
        if (e.kind == EventKind::Request)
            times.push_back(e.time);
        if (e.kind == EventKind::Batch && firstBatch < 0)
            firstBatch = e.time;
    }
    ASSERT_EQ(times.size(), 4u);
    EXPECT_GE(times[0], firstBatch);
    // The device has room for a second batch at once, so the first request must come within one
    // batch time; 0.0999 leaves a little room under 100 ms for clock rounding.
    EXPECT_LT(times[0] - firstBatch, 0.0999) << "the first request waited a batch time";
    // The buffer drains at the sample rate from the first batch on, so request
    // i comes once i batch times have passed since then. (Gaps between
    // consecutive requests may be shorter: a request that went out late does
    // not push the next one back.)
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - firstBatch, 0.0999 * double(i)) << "request " << i;
    // The host answered each request at once, so the buffer never ran dry.
    EXPECT_EQ(sim_->counters().underruns, 0u);
}

TEST_F(EmulatorTest, FastRequestsFollowEachBatchAtOnce)
{
    config_.fast = true;
    startDevice();
    // 700 samples/s make one batch last a full second, so a paced request would be far outside the
    // 0.5 s limit checked below.
    setOutputMode(0x01, 700);  // one batch lasts a second
    host_->write(batch(0));
    for (uint16_t b = 1; b <= 3; ++b) {
        expectRequest();
        host_->write(batch(uint16_t(50 * b)));
    }
    expectRequest();
    // Paced, each request would come a second after the previous one; fast,
    // it goes out with the batch that answered the previous one.
    double lastBatch = -1.0;
    size_t requests = 0;
    for (const LogEntry& e : sim_->log()) {
        if (e.kind == EventKind::Batch)
            lastBatch = e.time;
        if (e.kind != EventKind::Request)
            continue;
        ++requests;
        // A request logged before any batch would leave lastBatch at -1 and fail here.
        ASSERT_GE(lastBatch, 0.0);
        EXPECT_LT(e.time - lastBatch, 0.5) << "request " << requests;
    }
    EXPECT_EQ(requests, 4u);
    // With requests sent straight after each batch the host is never behind, so no batch counts as
    // late.
    EXPECT_EQ(sim_->counters().lateBatches, 0u);
}

TEST_F(EmulatorTest, SequenceGapsAndMalformedPacketsAreCounted)
{
    startDevice();
    setOutputMode(0x01);
    Bytes first = batch(0);
    // Byte 7 is the low byte of packet 10's sequence. Expected 10 and got 99 is one gap; packet 11
    // still carries 11 while 100 would follow 99, which is the second.
    first[10 * 64 + 7] = 99;    // packet 10 claims sequence 99: one gap, then 11 is off too
    // Byte 5 is the sample-count byte, 0x0E for fourteen; 0x0D makes packet 20 malformed.
    first[20 * 64 + 5] = 0x0D;  // packet 20 has a bad sample count
    host_->write(first);
    expectRequest();
    const orvo::sim::Counters counters = sim_->counters();
    // The malformed packet adds no gap of its own, so packet 21 follows without one.
    EXPECT_EQ(counters.sequenceGaps, 2u);
    EXPECT_EQ(counters.malformedPackets, 1u);
    EXPECT_EQ(counters.batches, 1u);
    // The malformed packet's 14 samples are dropped: 49 packets times 14 is 686.
    EXPECT_EQ(sim_->sampleCount(), 49u * 14);
}

TEST_F(EmulatorTest, SequenceNumbersWrapAfter65535)
{
    startDevice();
    setOutputMode(0x01);
    host_->write(batch(0));
    expectRequest();
    // Sequences 65530 to 65535, then 0 to 43 after the uint16_t wrap, inside one batch; the jump
    // from the expected 50 to 65530 is the only gap.
    host_->write(batch(65530));  // one gap: 50 was expected
    expectRequest();
    // 65530 + 50 wraps to 44, the sequence that follows 43, so the wrap inside the previous batch
    // and this one count no gap.
    host_->write(batch(uint16_t(65530 + 50)));
    expectRequest();
    EXPECT_EQ(sim_->counters().sequenceGaps, 1u);
}

TEST_F(EmulatorTest, StopBurstZeroesTheOutputWithoutASequenceGap)
{
    startDevice();
    setOutputMode(0x01);
    host_->write(batch(0));
    expectRequest();
    host_->write(stopBurst());
    // The burst has no batch entry to wait for, so the test waits on the stopBursts counter
    // instead.
    ASSERT_TRUE(sim_->waitUntil([&] { return sim_->counters().stopBursts == 1; }, kReplyWaitMs));
    expectRequest();  // the burst took the place of a batch
    EXPECT_EQ(sim_->currentOutput(), (PlayedSample{0x8000, 0}));
    // Still the first batch's 700 samples: the burst's zero samples set the output but are not
    // added to the played samples.
    EXPECT_EQ(sim_->sampleCount(), 700u);
    // The stream goes on where it was.
    host_->write(batch(50));
    expectRequest();
    const orvo::sim::Counters counters = sim_->counters();
    EXPECT_EQ(counters.sequenceGaps, 0u);
    // The burst neither counts as a batch nor moves the expected sequence, since batch(50) follows
    // with no gap.
    EXPECT_EQ(counters.batches, 2u);
    EXPECT_EQ(countKind(sim_->log(), EventKind::StopBurst), 1u);
}

TEST_F(EmulatorTest, SequenceNumberFF00IsAPacketWhenItIsTheExpectedOne)
{
    startDevice();
    setOutputMode(0x01);
    // 0xFEF2 + 14 is 0xFF00, so packet 14 carries the stop-burst sequence at exactly the place it
    // is expected.
    host_->write(batch(0xFEF2, zero));  // packet 14 carries 0xFF00 with zero samples
    expectRequest();
    const orvo::sim::Counters counters = sim_->counters();
    EXPECT_EQ(counters.stopBursts, 0u);
    EXPECT_EQ(counters.batches, 1u);
    // Batches start from an expected 0, so starting at 0xFEF2 is one gap; packet 14 is taken as an
    // ordinary packet and adds none.
    EXPECT_EQ(counters.sequenceGaps, 1u);  // only the jump from 0
    EXPECT_EQ(sim_->sampleCount(), 700u);
}

TEST_F(EmulatorTest, EnteringTheStreamingModeRestartsTheSequence)
{
    startDevice();
    setOutputMode(0x01);
    host_->write(batch(0));
    expectRequest();
    // Leaving and re-entering mode 0x01 resets the expected sequence, so the next batch may begin
    // at 0 again without a gap.
    setOutputMode(0x08);
    setOutputMode(0x01);
    setOutputMode(0x01);  // staying in the mode changes nothing
    host_->write(batch(0));
    expectRequest();
    EXPECT_EQ(sim_->counters().sequenceGaps, 0u);
}

TEST_F(EmulatorTest, LateAndIncompleteBatchesAreCounted)
{
    startDevice();
    // Default rate 40000: 700 / 40000 s is 17.5 ms per batch.
    setOutputMode(0x01);  // 17.5 ms per batch
    host_->write(batch(0));
    expectRequest();
    // 100 ms is several batch times, so the next batch arrives after the buffer has had time to
    // drain and counts as late.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host_->write(batch(50));
    expectRequest();
    EXPECT_EQ(sim_->counters().lateBatches, 1u);

    const Bytes whole = batch(100);
    // Only the first ten packets of the third batch are sent; the identity command then ends it as
    // incomplete.
    host_->write(Bytes(whole.begin(), whole.begin() + 10 * 64));
    EXPECT_EQ(host_->exchange(kIdentity, 12).size(), 12u);
    const orvo::sim::Counters counters = sim_->counters();
    EXPECT_EQ(counters.incompleteBatches, 1u);
    EXPECT_EQ(counters.batches, 2u);
    // The ten packets' 140 samples still play, but the incomplete batch adds nothing to the
    // batches counter.
    EXPECT_EQ(sim_->sampleCount(), 1400u + 140u);
}

TEST_F(EmulatorTest, UnansweredRequestIsRepeatedOnASilentLine)
{
    startDevice();
    setOutputMode(0x01);
    host_->write(batch(0));
    expectRequest();
    // The 4000 ms timeout leaves room for the repeat, which the comment puts at about a second of
    // silence.
    expectRequest(4000);  // after about a second of silence
    EXPECT_EQ(sim_->counters().requests, 2u);
}

TEST_F(EmulatorTest, PlayedSamplesGoToTheRecordFile)
{
    config_.recordPath = dir_ + "/record.csv";
    startDevice();
    setOutputMode(0x01);
    host_->write(batch(0));
    expectRequest();
    // Stopped before reading, so the file is read only after the simulator has finished with it.
    sim_->stop();
    std::ifstream file(config_.recordPath);
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_EQ(line, "index,main,dc");
    size_t rows = 0;
    while (std::getline(file, line)) {
        const PlayedSample s = ramp(rows);
        // Each row is index, main, dc in decimal, with main printed signed.
        EXPECT_EQ(line, std::to_string(rows) + "," + std::to_string(s.main) + "," + std::to_string(s.dc));
        ++rows;
    }
    EXPECT_EQ(rows, 700u);
}

// ------------------------------------------------------- standalone and ROM

TEST_F(EmulatorTest, UploadedPeriodIsKeptAndStoredInASlot)
{
    startDevice();
    // Byte 7 of the waveform info is 20, the period length in samples that limits what the raw
    // packets below are kept for.
    host_->exchange(report({0xEA, 0xFF, 0x01, 0, 0, 0, 0x00, 20, 0x00, 0x64, 0x03}), 64);
    for (uint16_t index : {0, 14}) {
        // The sample index goes big-endian into bytes 6 and 7; indexes 0 and 14 cover samples 0 to
        // 27, of which only the first 20 fall inside the period.
        Bytes raw = report({0xEA, 0xFF, 0x04, 0x00, 0x00, 0x00, uint8_t(index >> 8), uint8_t(index)});
        for (size_t k = 0; k < 14; ++k) {
            const PlayedSample s = ramp(index + k);
            // Same 4-byte sample layout as a streaming packet, starting at byte 8 instead of the
            // packet header.
            raw[8 + 4 * k] = uint8_t(s.dc >> 8);
            raw[9 + 4 * k] = uint8_t(s.dc);
            raw[10 + 4 * k] = uint8_t(uint16_t(s.main) >> 8);
            raw[11 + 4 * k] = uint8_t(uint16_t(s.main));
        }
        EXPECT_EQ(host_->exchange(raw, 64), with(raw, 3, 0xFF));
    }
    std::vector<PlayedSample> expected;
    for (size_t i = 0; i < 20; ++i)
        expected.push_back(ramp(i));
    EXPECT_EQ(sim_->uploadedPeriod(), expected);

    // Byte 5 of the slot status is 0 for an empty slot and 1 once stored.
    EXPECT_EQ(host_->exchange({0xEA, 0x00, 0x07, 0x00, 0x01, 0x00}, 64)[5], 0x00);
    host_->exchange({0xEA, 0xFF, 0x07, 0x00, 0x01}, 64);
    const Bytes status = host_->exchange({0xEA, 0x00, 0x07, 0x00, 0x01, 0x00}, 64);
    ASSERT_EQ(status.size(), 64u);
    EXPECT_EQ(status[0], 0xEA);
    EXPECT_EQ(status[3], 0xFF);
    EXPECT_EQ(status[5], 0x01);
    // The slot keeps both the uploaded period and a copy of the waveform info that sized it.
    const std::map<int, orvo::sim::RomSlot> slots = sim_->romSlots();
    ASSERT_EQ(slots.count(1), 1u);
    EXPECT_EQ(slots.at(1).period, expected);
    EXPECT_EQ(slots.at(1).waveformInfo[7], 20);
}

// ------------------------------------------------------------------ faults

struct FaultCase {
    const char* name;
    // Called with true to switch the fault on and false to switch it off.
    std::function<void(Simulator&, bool)> fault;
    Bytes request;
    // What the host reads while the fault is on; it is also read to exactly this length, so an
    // empty reply means a zero-byte read.
    Bytes faultyReply;
};

TEST_F(EmulatorTest, FaultSwitchesBendTheReplies)
{
    startDevice();
    // Bytes 6 and 7 give index 0x1C, which the changed-index fault answers as 0x1D.
    const Bytes raw = report({0xEA, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x00, 0x1C, 1, 2, 3, 4});
    // The identity reply with the default config, used to build the short-reply expectation.
    const Bytes identity = {0x55, 0, 0, 0, 'Z', 'R', 'N', 0x0A, 0x3F, 0x07, 0x00, 0x2A};
    const std::vector<FaultCase> cases = {
        {"silent", [](Simulator& s, bool on) { s.setSilent(on); }, kIdentity, {}},
        {"wrong signature",
         [](Simulator& s, bool on) { s.setWrongSignature(on); },
         kIdentity,
         {0x55, 0, 0, 0, 'Z', 'X', 'X', 0x0A, 0x3F, 0x07, 0x00, 0x2A}},
        {"short replies", [](Simulator& s, bool on) { s.setShortReplies(on); }, kIdentity,
         Bytes(identity.begin(), identity.begin() + 6)},
        {"ROM never ready",
         [](Simulator& s, bool on) { s.setRomNeverReady(on); },
         {0xEA, 0x00, 0x07, 0x00, 0x01, 0x00},
         report({0xEA, 0x00, 0x07, 0x00, 0x01})},
        {"raw ack byte cleared",
         [](Simulator& s, bool on) { s.setRawAckFault(on ? RawAckFault::ClearedAckByte : RawAckFault::None); }, raw,
         raw},
        {"raw ack index changed",
         [](Simulator& s, bool on) { s.setRawAckFault(on ? RawAckFault::ChangedIndex : RawAckFault::None); }, raw,
         with(with(raw, 3, 0xFF), 7, 0x1D)},
    };
    // Each case switches its fault on, checks the faulty reply and silence after it, then switches
    // it off and checks that the same command is answered properly again.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Identity replies are 12 bytes and every other reply here is 64.
        const size_t properLength = c.request == kIdentity ? 12 : 64;
        c.fault(*sim_, true);
        host_->write(c.request);
        EXPECT_EQ(host_->read(c.faultyReply.size()), c.faultyReply);
        EXPECT_TRUE(host_->quietFor(50));
        c.fault(*sim_, false);
        // The same command, asked again, is answered properly once more.
        const Bytes again = host_->exchange(c.request, properLength);
        EXPECT_EQ(again.size(), properLength);
        EXPECT_NE(again, c.faultyReply);
        const std::vector<LogEntry> log = sim_->log();
        ASSERT_GE(log.size(), 2u);
        // The second-to-last log entry is the faulted exchange, and its reply field holds what was
        // actually sent, an empty vector for the silent case.
        EXPECT_EQ(log[log.size() - 2].reply, c.faultyReply);
    }
}

// Expected output when each reply is sent twice.
Bytes twice(const Bytes& bytes)
{
    Bytes out = bytes;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Expected output when extra bytes go out ahead of a reply.
Bytes after(const Bytes& prefix, const Bytes& bytes)
{
    Bytes out = prefix;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The switches that bend what goes on the wire, set through their text form
// (as orvo-sim's --fault and control socket take them).
struct WireFaultCase {
    const char* command;  // switches the fault on
    const char* off;      // and off again
    Bytes expected;       // what the host reads after the identity query
};

// The same switches set by text instead of setters; applyFaultCommand is found by
// argument-dependent lookup through its Simulator argument.
TEST_F(EmulatorTest, WireFaultsFromTheirTextForm)
{
    startDevice();
    // A clean identity reply read before any fault, used both to build the expectations and to
    // check each fault is gone.
    const Bytes identity = host_->exchange(kIdentity, 12);
    ASSERT_EQ(identity.size(), 12u);
    const std::vector<WireFaultCase> cases = {
        {"garbage-replies on", "garbage-replies off", after({0x5A, 0x5A, 0x5A}, identity)},
        {"duplicated-replies on", "duplicated-replies off", twice(identity)},
        {"short-replies on", "short-replies off", Bytes(identity.begin(), identity.begin() + 6)},
        {"silent on", "silent off", {}},
    };
    for (const WireFaultCase& c : cases) {
        SCOPED_TRACE(c.command);
        std::string error;
        ASSERT_TRUE(applyFaultCommand(*sim_, c.command, error)) << error;
        host_->write(kIdentity);
        // Reads one byte more than expected with a short 300 ms timeout, so an extra byte would
        // show as a mismatch rather than go unread.
        EXPECT_EQ(host_->read(c.expected.size() + 1, 300), c.expected);
        ASSERT_TRUE(applyFaultCommand(*sim_, c.off, error)) << error;
        EXPECT_EQ(host_->exchange(kIdentity, 12), identity);
    }
    std::string error;
    // Rejected inputs: a value other than on or off, an unknown name, and late-replies with no
    // delay given; the error text is filled for them.
    EXPECT_FALSE(applyFaultCommand(*sim_, "garbage-replies maybe", error));
    EXPECT_FALSE(applyFaultCommand(*sim_, "no-such-fault", error));
    EXPECT_FALSE(applyFaultCommand(*sim_, "late-replies", error));
    EXPECT_FALSE(error.empty());
}

TEST_F(EmulatorTest, LateRepliesComeAfterTheirDelay)
{
    startDevice();
    // A 400 ms delay: quiet for the first 200 ms, and the reply then comes inside read's 2000 ms
    // timeout.
    sim_->setLateReplies(400);
    host_->write(kIdentity);
    EXPECT_TRUE(host_->quietFor(200));
    EXPECT_EQ(host_->read(12).size(), 12u);
}

TEST_F(EmulatorTest, RequestsCanComeUnaskedWithAStrayByteOrCutShort)
{
    startDevice();
    sim_->setExtraRequests(57);  // while idle: one per batch time
    EXPECT_EQ(host_->read(64), kRequest);
    sim_->setStrayBeforeRequests(true);
    // 65 bytes: one stray byte, then the 64-byte request.
    Bytes got = host_->read(65);
    // A request may have been on its way before the switch.
    if (got.size() == 65 && got[0] != 0x5A)
        got = host_->read(65);
    EXPECT_EQ(got, after({0x5A}, kRequest));
    sim_->setExtraRequests(0);
    sim_->setStrayBeforeRequests(false);
    // Drains whatever was in flight when the switches went off, so the silence check sees only new
    // traffic.
    host_->read(65, 100);
    EXPECT_TRUE(host_->quietFor(200));

    sim_->setShortRequests(true);
    sim_->setExtraRequests(57);
    // A cut-short request is its first 10 bytes, and the next one follows at once with no rest of
    // the first in between.
    EXPECT_EQ(host_->read(10), Bytes(kRequest.begin(), kRequest.begin() + 10));
    EXPECT_EQ(host_->read(10), Bytes(kRequest.begin(), kRequest.begin() + 10)) << "the next one begins at once";
    sim_->setExtraRequests(0);
    sim_->setShortRequests(false);
    // Drains again, up to a full request in case one was sent whole after the switch.
    host_->read(64, 100);
    EXPECT_TRUE(host_->quietFor(200));
}

TEST_F(EmulatorTest, UnplugInTheMiddleOfAnExchangeTakesTheCommandButSendsNoReply)
{
    startDevice();
    // The simulator unplugs when the next command arrives, after taking the command but before
    // replying.
    sim_->unplugAtNextCommand();
    host_->write({0xEA, 0xFF, 0x07, 0x00, 0x02});  // ROM store to slot 2
    EXPECT_TRUE(sim_->waitUntil([&] { return !sim_->plugged(); }, kReplyWaitMs));
    // The store to slot 2 took effect even though no reply went out.
    EXPECT_EQ(sim_->romSlots().count(2), 1u);
    EXPECT_TRUE(host_->read(1, 100).empty());
    // The published link is gone, so opening the path fails.
    EXPECT_FALSE(std::ifstream(sim_->path()).good());
}

TEST_F(EmulatorTest, HangUpKeepsTheNameListedUntilTheReplug)
{
    startDevice();
    // Unlike unplug, the link stays while the host end sees a hang-up.
    sim_->hangUp();
    struct stat info;
    EXPECT_EQ(::lstat(sim_->path().c_str(), &info), 0) << "the name must stay";
    pollfd p{host_->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, kReplyWaitMs), 1);
    EXPECT_NE(p.revents & POLLHUP, 0);
    ASSERT_TRUE(sim_->replug());
    // The old HostPort is replaced, which closes its descriptor, and the same path is opened
    // again.
    host_ = std::make_unique<HostPort>(sim_->path());
    EXPECT_EQ(host_->exchange(kIdentity, 12).size(), 12u);
}

// The same seed and the same traffic give the same mutations.
TEST_F(EmulatorTest, FuzzModeIsRepeatableForASeed)
{
    startDevice();
    // Each run seeds the fuzzer with 99 and rate 0.5 anew, so two runs of the same traffic must
    // give the same bytes; reading up to 200 bytes per command makes room for replies that grew.
    auto run = [&] {
        sim_->setFuzz(99, 0.5);
        Bytes all;
        for (int i = 0; i < 20; ++i) {
            host_->write(kIdentity);
            const Bytes got = host_->read(200, 60);
            all.insert(all.end(), got.begin(), got.end());
        }
        // Turns the fuzzer off and drains any leftovers, so the next run or the clean pass starts
        // from an empty line.
        sim_->setFuzz(0, 0);
        host_->read(1000, 100);
        return all;
    };
    const Bytes first = run();
    const Bytes second = run();
    EXPECT_EQ(first, second);
    Bytes clean;
    for (int i = 0; i < 20; ++i) {
        const Bytes got = host_->exchange(kIdentity, 12);
        clean.insert(clean.end(), got.begin(), got.end());
    }
    // With fuzzing off the same traffic gives clean replies, and a difference shows the fuzz
    // changed something.
    EXPECT_NE(first, clean) << "rate 0.5 changed nothing";
}

TEST_F(EmulatorTest, PausedRequestsHoldTheStreamUntilResumed)
{
    startDevice();
    setOutputMode(0x01);
    // Paused before the batch, so the request that would answer it is held back while the stream
    // stays active.
    sim_->setRequestsPaused(true);
    host_->write(batch(0));
    EXPECT_TRUE(host_->quietFor(150));
    EXPECT_TRUE(sim_->streaming());
    sim_->setRequestsPaused(false);
    expectRequest();
}

TEST_F(EmulatorTest, SilentDeviceSendsNoRequests)
{
    startDevice();
    setOutputMode(0x01);
    sim_->setSilent(true);
    host_->write(batch(0));
    // Silence stops the requests but not the playing of received samples.
    EXPECT_TRUE(sim_->waitForSamples(700, kReplyWaitMs));  // it still listens
    EXPECT_TRUE(host_->quietFor(150));
    sim_->setSilent(false);
    expectRequest();
}

// -------------------------------------------------------------- plugging

TEST_F(EmulatorTest, UnplugHangsUpTheHostAndReplugPublishesAgain)
{
    startDevice();
    // A ROM store to slot 3, so the test can check that it survives the unplug.
    host_->exchange({0xEA, 0xFF, 0x07, 0x00, 0x03}, 64);  // ROM slot 3
    setOutputMode(0x01);
    const std::string path = sim_->path();
    EXPECT_EQ(path, dir_ + "/ttyACM5");

    sim_->unplug();
    struct stat st;
    // Unplug removes the link itself.
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "link still there";
    EXPECT_FALSE(sim_->plugged());
    pollfd p{host_->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, kReplyWaitMs), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
    uint8_t byte;
    // The host end reads no data after the hang-up: zero for end of file or negative for an error.
    EXPECT_LE(::read(host_->fd(), &byte, 1), 0);
    host_->close();

    ASSERT_TRUE(sim_->replug());
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    // The link is published again under the same path.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    host_ = std::make_unique<HostPort>(path);
    ASSERT_TRUE(host_->isOpen());
    EXPECT_EQ(host_->exchange(kIdentity, 12).size(), 12u);
    // A power cycle: the output stage is back to its initial state.
    EXPECT_FALSE(sim_->streaming());
    // The output stage is back to mode 0x08 after replug, while the ROM slot stays stored.
    EXPECT_EQ(sim_->outputStage()[2], 0x08);
    EXPECT_EQ(sim_->romSlots().count(3), 1u);  // non-volatile
    const std::vector<LogEntry> log = sim_->log();
    EXPECT_EQ(countKind(log, EventKind::Unplug), 1u);
    EXPECT_EQ(countKind(log, EventKind::Replug), 1u);
}

TEST_F(EmulatorTest, StartFailsWhereNoLinkCanBePublished)
{
    // A directory that does not exist, so no link can be made there.
    config_.dir = dir_ + "/missing";
    Simulator sim(config_);
    EXPECT_FALSE(sim.start());
    EXPECT_FALSE(sim.plugged());
    EXPECT_FALSE(sim.replug());
    // Stop is still called on a simulator that never started.
    sim.stop();
}

TEST_F(EmulatorTest, HostCanCloseAndReopenThePort)
{
    startDevice();
    EXPECT_EQ(host_->exchange(kIdentity, 12).size(), 12u);
    // A reply the host left unread does not wait for the next opener.
    host_->write(kIdentity);
    // Waits until the second identity command has been taken, so its reply is on its way when the
    // host closes.
    ASSERT_TRUE(sim_->waitUntil([&] { return sim_->counters().commands == 2; }, kReplyWaitMs));
    // Gives the reply time to be written before the close, so the test checks that a written but
    // unread reply is dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host_->close();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    host_ = std::make_unique<HostPort>(sim_->path());
    ASSERT_TRUE(host_->isOpen());
    EXPECT_TRUE(host_->quietFor(100));
    termios tio{};
    ASSERT_EQ(tcgetattr(host_->fd(), &tio), 0);
    // The pty the host opens is in raw mode: no line editing, echo, signals, input translation or
    // output processing.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | INLCR), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // Bytes that a cooked line would change pass unchanged.
    const Bytes reply = host_->exchange(
        report({0xEA, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, '\r', '\n', 0x11, 0x13, 0x03, 0x04, 0x7F}), 64);
    EXPECT_EQ(reply,
              report({0xEA, 0xFF, 0x04, 0xFF, 0x00, 0x00, 0x00, 0x00, '\r', '\n', 0x11, 0x13, 0x03, 0x04, 0x7F}));
}

// ---------------------------------------------------------------- orvo-sim

struct Child {
    // -1 when the pipe could not be made.
    pid_t pid = -1;
    // Read end of a pipe on the child's standard output.
    int out = -1;
};

Child runProgram(const std::vector<std::string>& args)
{
    // The pointers point into args, which must outlive the exec; building them before fork keeps
    // the child's work to redirecting and exec.
    std::vector<char*> argv;  // built before fork: the child only execs
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // The child puts the pipe's write end on its standard output and exits with 127 if execv
    // fails.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent keeps only the read end, so reading sees end of file once the child's output is
    // closed.
    return Child{pid, fds[0]};
}

int exitStatus(pid_t pid)
{
    int status = 0;
    // -1 covers both a failed wait and a child that did not exit normally, such as one killed by a
    // signal.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(EmulatorTest, ProgramPublishesThePortUntilTerminated)
{
    // The program's path comes from the ORVO_SIM_PATH macro; the test is skipped when that file is
    // not executable.
    const std::string program = ORVO_SIM_PATH;
    if (::access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << program;
    const Child child = runProgram({program, "--dir", dir_, "--port", "9", "--fast"});
    ASSERT_GT(child.pid, 0);
    std::string line;
    char c;
    pollfd p{child.out, POLLIN, 0};
    // Reads the first line of output one byte at a time, each byte waiting up to 5 seconds; the
    // program prints the published link path there.
    while (::poll(&p, 1, 5000) > 0 && ::read(child.out, &c, 1) == 1 && c != '\n')
        line += c;
    ::close(child.out);
    EXPECT_EQ(line, dir_ + "/ttyACM9");
    {
        // In its own scope, so the host end closes before the child is told to stop.
        HostPort host(dir_ + "/ttyACM9");
        ASSERT_TRUE(host.isOpen());
        EXPECT_EQ(host.exchange(kIdentity, 12).size(), 12u);
    }
    ::kill(child.pid, SIGTERM);
    // SIGTERM must end the program with status 0, and the link must be gone afterwards.
    EXPECT_EQ(exitStatus(child.pid), 0);
    struct stat st;
    EXPECT_NE(::lstat((dir_ + "/ttyACM9").c_str(), &st), 0) << "link left behind";
}

TEST_F(EmulatorTest, ProgramRefusesIncompleteArguments)
{
    const std::string program = ORVO_SIM_PATH;
    if (::access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << program;
    // A missing port, a missing directory, a port that is not a number and an unknown option must
    // each end with status 2.
    for (const std::vector<std::string>& args : {std::vector<std::string>{program, "--dir", dir_},
                                                 {program, "--port", "3"},
                                                 {program, "--dir", dir_, "--port", "x"},
                                                 {program, "--dir", dir_, "--port", "3", "--bogus"}}) {
        const Child child = runProgram(args);
        ASSERT_GT(child.pid, 0);
        ::close(child.out);
        EXPECT_EQ(exitStatus(child.pid), 2) << args.size() << " arguments";
    }
}

TEST(EmulatorCodes, ConvertToMillivolts)
{
    // The main code scales at 6400 per millivolt, so -32768 gives -32768 / 6400 = -5.12.
    EXPECT_DOUBLE_EQ(orvo::sim::mainCodeToMillivolts(6400), 1.0);
    EXPECT_DOUBLE_EQ(orvo::sim::mainCodeToMillivolts(-32768), -5.12);
    // The dc code maps 0 to 65535 linearly onto -1000 to 1000 mV, so the middle code 32768 lands
    // about 0.015 mV above zero, within the 0.02 tolerance.
    EXPECT_DOUBLE_EQ(orvo::sim::dcCodeToMillivolts(0), -1000.0);
    EXPECT_DOUBLE_EQ(orvo::sim::dcCodeToMillivolts(65535), 1000.0);
    EXPECT_NEAR(orvo::sim::dcCodeToMillivolts(32768), 0.0, 0.02);
}

}  // namespace
