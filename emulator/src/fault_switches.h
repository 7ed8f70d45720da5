// Fault switches: deliberate misbehaviour that lets host code exercise its
// failure paths. Handlers build correct replies; the faults bend them here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "framer.h"
#include "orvo_sim.h"

namespace orvo::sim {

struct FaultSwitches {
    bool silent = false;          // no replies, no requests
    bool wrongSignature = false;  // identity reply spells "ZXX"
    bool shortReplies = false;    // replies cut to half their length
    bool requestsPaused = false;  // streaming on, requests held back
    bool romNeverReady = false;   // slot status refused
    RawAckFault rawAck = RawAckFault::None;
    bool garbageReplies = false;        // stray bytes before every reply
    bool duplicatedReplies = false;     // every reply sent twice
    int lateReplyMs = 0;                // every reply held back this long
    bool strayBeforeRequests = false;   // one stray byte before every data request
    bool shortRequests = false;         // data requests cut to their first kShortRequestBytes
    double extraRequestsPerSecond = 0;  // requests besides the device's own, streaming or not
    bool unplugAtNextCommand = false;   // one shot: take a command, vanish without a reply
    double fuzzRate = 0;                // share of replies and requests mutated
    std::mt19937 fuzz;                  // seeded by setFuzz
};

/** What is left of a data request under the short-requests switch. */
constexpr size_t kShortRequestBytes = 10;

/** Stray bytes the garbage switches send (not 0x01, so never a request start). */
constexpr uint8_t kGarbageByte = 0x5A;

/** Garbage and duplication of a reply (after applyReplyFaults). */
void applyTransportFaults(const FaultSwitches& faults, std::vector<uint8_t>& reply);
/** Fuzz mode: with the set probability, one mutation of bytes about to be sent
 *  (a changed byte, a cut, a duplicate, stray bytes before, or nothing sent). */
void fuzzBytes(FaultSwitches& faults, std::vector<uint8_t>& bytes);

/** Applies the switched-on faults to the reply of a command. */
void applyReplyFaults(const FaultSwitches& faults, FrameKind kind, std::vector<uint8_t>& reply);

/** Whether the device may send a data request now. */
bool requestsAllowed(const FaultSwitches& faults);

}  // namespace orvo::sim
