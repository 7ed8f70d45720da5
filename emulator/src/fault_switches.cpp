/*
 * Bends correct replies and outgoing bytes according to a FaultSwitches set. applyReplyFaults
 * changes a command's reply content, applyTransportFaults then adds duplication and leading stray
 * bytes, and fuzzBytes applies at most one random mutation using the switches' own generator. The
 * silent switch empties the reply first, so the transport step leaves it empty too.
 * requestsAllowed gates the device's data requests on the same switches.
 */
#include "fault_switches.h"

#include "bytes.h"
#include "protocol.h"

namespace orvo::sim {

namespace p = protocol;

namespace {

const uint8_t kWrongSignature[] = {'Z', 'X', 'X'};

// For raw-data echoes, either zeroes the acknowledgement byte or raises the echoed first-sample
// index by one; through the uint16_t cast, 0xFFFF wraps to 0. Any other fault value leaves the
// reply untouched.
void bendRawAck(RawAckFault fault, std::vector<uint8_t>& reply) {
    if (fault == RawAckFault::ClearedAckByte) {
        reply[p::kAckIndex] = 0x00;
    } else if (fault == RawAckFault::ChangedIndex) {
        uint8_t* index = reply.data() + p::kRawIndexIndex;
        putU16(index, uint16_t(getU16(index) + 1));
    }
}

}  // namespace

void applyReplyFaults(const FaultSwitches& faults, FrameKind kind, std::vector<uint8_t>& reply) {
    if (faults.silent) {
        reply.clear();
        return;
    }
    if (kind == FrameKind::Identity && faults.wrongSignature) {
        for (size_t i = 0; i < sizeof kWrongSignature; ++i) reply[p::kIdentityReplyPageOffset + i] = kWrongSignature[i];
    }
    if (kind == FrameKind::RomStatus && faults.romNeverReady) reply[p::kAckIndex] = p::kRefused;
    if (kind == FrameKind::RawData) bendRawAck(faults.rawAck, reply);
    // Halving truncates: a 64-byte reply becomes 32 bytes, and a 5-byte reply becomes 2.
    if (faults.shortReplies) reply.resize(reply.size() / 2);
}

void applyTransportFaults(const FaultSwitches& faults, std::vector<uint8_t>& reply) {
    if (reply.empty()) return;
    // Duplication runs before garbage, so with both switched on the three stray bytes appear once
    // at the front, not before each copy.
    if (faults.duplicatedReplies) reply.insert(reply.end(), reply.begin(), reply.end());
    if (faults.garbageReplies) reply.insert(reply.begin(), 3, kGarbageByte);
}

void fuzzBytes(FaultSwitches& faults, std::vector<uint8_t>& bytes) {
    if (faults.fuzzRate <= 0 || bytes.empty()) return;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // With fuzzRate 0.1 about one call in ten goes on to mutate; a rate of 1 or more mutates on
    // every call.
    if (chance(faults.fuzz) >= faults.fuzzRate) return;
    std::uniform_int_distribution<size_t> position(0, bytes.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    // Five equally likely outcomes: one byte overwritten, a cut to a random shorter length
    // (possibly zero), the bytes sent twice, one to eight copies of a random byte prepended, or
    // nothing sent at all.
    switch (std::uniform_int_distribution<int>(0, 4)(faults.fuzz)) {
        case 0: bytes[position(faults.fuzz)] = uint8_t(byte(faults.fuzz)); break;
        case 1: bytes.resize(position(faults.fuzz)); break;
        case 2: bytes.insert(bytes.end(), bytes.begin(), bytes.end()); break;
        case 3: bytes.insert(bytes.begin(), size_t(1 + byte(faults.fuzz) % 8), uint8_t(byte(faults.fuzz))); break;
        default: bytes.clear(); break;
    }
}

bool requestsAllowed(const FaultSwitches& faults) { return !faults.silent && !faults.requestsPaused; }

}  // namespace orvo::sim
