// Where orvoctl run finds its sequence: a file, standard input ("-"), or a
// sequence shipped with the library by its name (heart-rate-accuracy). The
// shipped ones are looked for in $ORVO_SEQUENCES, then beside the program
// (../share/orvo/sequences), then in the installation's data folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "orvo_rhythms.h"

namespace orvoctl {

struct SequenceFree {
    void operator()(ORVORhySequence* sequence) const { ORVORhySequenceFree(sequence); }
};
using SequencePtr = std::unique_ptr<ORVORhySequence, SequenceFree>;

// Throws DeviceError with the library's message (the file, the step, the key).
SequencePtr LoadSequenceArgument(const std::string& word);

struct ShippedSequence {
    std::string name;  // "heart-rate-accuracy"
    std::string path;
};
// Every shipped sequence, by name, the first folder that has a name winning.
std::vector<ShippedSequence> ShippedSequences();

}  // namespace orvoctl
