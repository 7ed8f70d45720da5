// A test sequence: steps of rhythm or output function with their
// parameters and lengths, loops expanded, marks placed. Read from JSON
// (docs/sequences.md); every name and value is checked when it is read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "rhythms/function_steps.h"
#include "rhythms/settings.h"

namespace orvo::rhy {

struct ArtifactPlan {
    int kind;
    double start;  // s from the step start
    double seconds;
    double amplitude;
    double frequency;  // 0: the kind's default
};

struct Step {
    bool isFunction = false;
    std::string name;        // the rhythm's or function's
    std::string label;       // the step's label, else the last mark before it
    std::string parameters;  // "bpm=90, amplitude_mv=1" as given
    std::string effective;   // every setting the step plays with, the defaults too
    double start = 0.0;      // s into the sequence
    double seconds = 0.0;
    // A rhythm step.
    int rhythm = -1;
    Settings settings{};
    std::vector<ArtifactPlan> artifacts;
    // A function step.
    const FunctionInfo* function = nullptr;
    std::vector<std::pair<const FunctionParameter*, double>> values;
};

struct SequenceMark {
    double time;  // s into the sequence
    std::string text;
};

struct Sequence {
    std::string origin;  // the file, for messages
    std::string sha256;  // of the file's text
    std::string name;
    std::string description;
    std::vector<Step> steps;
    std::vector<SequenceMark> marks;
    double seconds = 0.0;
};

// Throws ORVORHY_E_SEQUENCE naming origin, the step and the key.
Sequence ParseSequence(const std::string& json, const std::string& origin);
// Throws ORVORHY_E_OPEN as well.
Sequence LoadSequence(const std::string& path);

}  // namespace orvo::rhy
