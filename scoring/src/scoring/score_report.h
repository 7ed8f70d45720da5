// The score as files for a lab's records: score.html, score.json,
// score-disagreements.csv and strips around disagreements in a folder (a
// sequence report's, say).
#pragma once

#include <string>

#include "orvo_scoring.h"
#include "scoring/comparison.h"
#include "scoring/disagreement_strips.h"

namespace orvo::score {

// At most this many disagreements are listed on the page; the CSV file
// holds them all.
constexpr size_t kDisagreementsOnPage = 1000;

// Also strips of the played recording around the first disagreements
// (score-strip-01.svg, ...), and a link from the page of a sequence report
// in the same folder.
void WriteScoreReport(const Comparison& comparison, const ORVOScoreSummary& summary, const std::string& json,
                      const StripBeats& beats, const std::string& directory);

}  // namespace orvo::score
