// The text form of the fault switches, shared by orvo-sim's --fault option and
// its control socket.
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

bool parseNumber(std::istringstream& words, double& value) {
    std::string word;
    if (!(words >> word)) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == '\0' && value >= 0;
}

bool parseOnOff(std::istringstream& words, bool& on) {
    std::string word;
    if (!(words >> word)) return false;
    on = word == "on";
    return on || word == "off";
}

void clearAll(Simulator& sim) {
    for (const NamedSwitch& s : kSwitches)
        if (std::string(s.name) != "fast") (sim.*s.set)(false);
    sim.setLateReplies(0);
    sim.setExtraRequests(0);
    sim.setRawAckFault(RawAckFault::None);
    sim.setFuzz(0, 0);
}

bool applyRawAck(Simulator& sim, std::istringstream& words) {
    std::string word;
    words >> word;
    if (word == "none")
        sim.setRawAckFault(RawAckFault::None);
    else if (word == "cleared")
        sim.setRawAckFault(RawAckFault::ClearedAckByte);
    else if (word == "changed-index")
        sim.setRawAckFault(RawAckFault::ChangedIndex);
    else
        return false;
    return true;
}

bool applyWithNumbers(Simulator& sim, const std::string& name, std::istringstream& words) {
    double first = 0, second = 0;
    if (name == "late-replies" && parseNumber(words, first))
        sim.setLateReplies(int(first));
    else if (name == "extra-requests" && parseNumber(words, first))
        sim.setExtraRequests(first);
    else if (name == "fuzz" && parseNumber(words, first) && parseNumber(words, second))
        sim.setFuzz(uint32_t(first), second);
    else
        return false;
    return true;
}

}  // namespace

bool applyFaultCommand(Simulator& sim, const std::string& command, std::string& error) {
    std::istringstream words(command);
    std::string name;
    words >> name;
    bool ok = true;
    if (name == "unplug")
        sim.unplug();
    else if (name == "hangup")
        sim.hangUp();
    else if (name == "replug")
        ok = sim.replug();
    else if (name == "unplug-mid-exchange")
        sim.unplugAtNextCommand();
    else if (name == "clear")
        clearAll(sim);
    else if (name == "raw-ack")
        ok = applyRawAck(sim, words);
    else if (name == "late-replies" || name == "extra-requests" || name == "fuzz")
        ok = applyWithNumbers(sim, name, words);
    else {
        for (const NamedSwitch& s : kSwitches) {
            if (name != s.name) continue;
            bool on = false;
            if (!parseOnOff(words, on)) {
                error = name + ": expected on or off";
                return false;
            }
            (sim.*s.set)(on);
            return true;
        }
        error = "unknown fault command: " + command;
        return false;
    }
    if (!ok) error = "cannot apply: " + command;
    return ok;
}

}  // namespace orvo::sim
