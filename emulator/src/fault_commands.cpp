// The text form of the fault switches, shared by orvo-sim's --fault option and
// its control socket.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "orvo_sim.h"

namespace orvo::sim {

namespace {

using Switch = void (Simulator::*)(bool);

struct NamedSwitch {
    const char* name;
    Switch set;
};

// "fast" is listed so it takes on/off like the faults, though clearAll leaves it alone.
const NamedSwitch kSwitches[] = {
    {"silent", &Simulator::setSilent},
    {"wrong-signature", &Simulator::setWrongSignature},
    {"short-replies", &Simulator::setShortReplies},
    {"requests-paused", &Simulator::setRequestsPaused},
    {"rom-never-ready", &Simulator::setRomNeverReady},
    {"garbage-replies", &Simulator::setGarbageReplies},
    {"duplicated-replies", &Simulator::setDuplicatedReplies},
    {"stray-before-requests", &Simulator::setStrayBeforeRequests},
    {"short-requests", &Simulator::setShortRequests},
    {"fast", &Simulator::setFast},
};

// One number in [low, high] (a whole one when whole is set): finite, no other
// characters.
bool parseNumber(std::istringstream& words, double low, double high, bool whole, double& value) {
    // A missing word fails here, before strtod.
    std::string word;
    if (!(words >> word)) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    // The whole word must be consumed, so "12ms" fails, and "1.5" fails where a whole number is
    // required.
    return end != word.c_str() && *end == '\0' && std::isfinite(value) && value >= low && value <= high &&
           (!whole || value == std::floor(value));
}

bool parseOnOff(std::istringstream& words, bool& on) {
    std::string word;
    if (!(words >> word)) return false;
    // Any word other than exactly "on" or "off" fails.
    on = word == "on";
    return on || word == "off";
}

// True when no further word follows.
bool atEnd(std::istringstream& words) {
    std::string extra;
    return !(words >> extra);
}

void clearAll(Simulator& sim) {
    for (const NamedSwitch& s : kSwitches)
        if (std::string(s.name) != "fast") (sim.*s.set)(false);
    sim.setLateReplies(0);
    sim.setExtraRequests(0);
    sim.setRawAckFault(RawAckFault::None);
    sim.setFuzz(0, 0);
}

bool applyRawAck(Simulator& sim, std::istringstream& words, std::string& error) {
    std::string word;
    // A missing word leaves word empty and falls to the error below.
    words >> word;
    RawAckFault fault;
    if (word == "none")
        fault = RawAckFault::None;
    else if (word == "cleared")
        fault = RawAckFault::ClearedAckByte;
    else if (word == "changed-index")
        fault = RawAckFault::ChangedIndex;
    else {
        error = "raw-ack: expected none, cleared or changed-index";
        return false;
    }
    // Trailing words return false with error left empty; applyFaultCommand supplies the message.
    if (!atEnd(words)) return false;
    sim.setRawAckFault(fault);
    return true;
}

// Numbers are checked before anything changes: finite, in range, nothing after them.
bool applyWithNumbers(Simulator& sim, const std::string& name, std::istringstream& words, std::string& error) {
    // The seed bound, UINT32_MAX, is exact as a double, so every seed in range converts back to
    // uint32_t unchanged.
    double first = 0, second = 0;
    if (name == "late-replies") {
        if (!parseNumber(words, 0, kMaxLateReplyMs, true, first) || !atEnd(words)) {
            error = "late-replies: expected a whole number of ms 0.." + std::to_string(kMaxLateReplyMs);
            return false;
        }
        sim.setLateReplies(int(first));
    } else if (name == "extra-requests") {
        if (!parseNumber(words, 0, kMaxExtraRequestsPerSecond, false, first) || !atEnd(words)) {
            error =
                "extra-requests: expected requests per second 0.." + std::to_string(int(kMaxExtraRequestsPerSecond));
            return false;
        }
        sim.setExtraRequests(first);
    } else {
        if (!parseNumber(words, 0, double(UINT32_MAX), true, first) || !parseNumber(words, 0, 1, false, second) ||
            !atEnd(words)) {
            error = "fuzz: expected a seed 0..4294967295 and a rate 0..1";
            return false;
        }
        sim.setFuzz(uint32_t(first), second);
    }
    return true;
}

}  // namespace

// The first word selects the handler; numeric and raw-ack commands return from their own parsers.
bool applyFaultCommand(Simulator& sim, const std::string& command, std::string& error) {
    std::istringstream words(command);
    std::string name;
    words >> name;
    if (name == "late-replies" || name == "extra-requests" || name == "fuzz")
        return applyWithNumbers(sim, name, words, error);
    if (name == "raw-ack") {
        if (applyRawAck(sim, words, error)) return true;
        if (error.empty()) error = "raw-ack: unexpected words after the setting";
        return false;
    }
    bool on = false;
    const NamedSwitch* named = nullptr;
    for (const NamedSwitch& s : kSwitches)
        if (name == s.name) named = &s;
    // A known switch needs exactly "on" or "off" next.
    if (named != nullptr && !parseOnOff(words, on)) {
        error = name + ": expected on or off";
        return false;
    }
    // Checked before anything is applied, so trailing words change nothing; an unknown name
    // followed by words gets this message rather than the unknown-command one.
    if (!atEnd(words)) {
        error = "unexpected words after the command: " + command;
        return false;
    }
    bool ok = true;
    if (named != nullptr)
        (sim.*named->set)(on);
    else if (name == "unplug")
        sim.unplug();
    else if (name == "hangup")
        sim.hangUp();
    else if (name == "replug")
        ok = sim.replug();
    else if (name == "unplug-mid-exchange")
        sim.unplugAtNextCommand();
    else if (name == "clear")
        clearAll(sim);
    else {
        error = "unknown fault command: " + command;
        return false;
    }
    // Only replug can fail once a command has been recognised.
    if (!ok) error = "cannot apply: " + command;
    return ok;
}

}  // namespace orvo::sim
