// The figures of a comparison as the C API and the JSON give them.
#pragma once

#include <string>

#include "orvo_scoring.h"
#include "scoring/comparison.h"

namespace orvo::score {

ORVOScoreSummary Summarize(const Comparison& comparison);

// The JSON object of docs/scoring.md.
std::string ScoreJson(const Comparison& comparison, const ORVOScoreSummary& summary);

// The label of a beat as the report shows it: its WFDB mnemonic and class
// ("V (V)", "r (V)"), or "-" for none.
std::string BeatLabel(int code, int beatClass);

// What a disagreement is: "missed", "extra" or "V called N".
std::string DisagreementKind(const Disagreement& d);

}  // namespace orvo::score
