// The score as files for a lab's records: score.html, score.json and
// score-disagreements.csv in a folder (a sequence report's, say).
#pragma once

#include <string>

#include "orvo_scoring.h"
#include "scoring/comparison.h"

namespace orvo::score {

// At most this many disagreements are listed on the page; the CSV file
// holds them all.
constexpr size_t kDisagreementsOnPage = 1000;

void WriteScoreReport(const Comparison& comparison, const ORVOScoreSummary& summary, const std::string& json,
                      const std::string& directory);

}  // namespace orvo::score
