// Strips of the played recording around the first disagreements: a few
// seconds of ECG paper each, with the reference's labels ("V") and the test's
// ("t:N") as marks, for the report page.
#pragma once

#include <string>
#include <vector>

#include "scoring/annotations.h"
#include "scoring/comparison.h"

namespace orvo::score {

// Strips are drawn around this many disagreements, the first in time.
constexpr size_t kStripsOnPage = 20;
// Each spans the second that holds its disagreement and this many whole
// seconds on either side (cut to the recording).
constexpr int kStripSecondsAround = 3;

// What the strips show, kept from the two files after the comparison.
struct StripBeats {
    std::string recording;  // the played recording beside the reference; "" when none
    std::vector<Beat> reference;
    std::vector<Beat> test;
};

struct DisagreementStrips {
    // One SVG document per disagreement of the first kStripsOnPage; "" where
    // the recording holds no samples at its time.
    std::vector<std::string> svgs;
    std::string missing;  // why there are no strips at all ("" when there are)
};

DisagreementStrips DrawDisagreementStrips(const StripBeats& beats, const std::vector<Disagreement>& disagreements);

// "score-strip-01.svg" for the first disagreement.
std::string StripFileName(size_t index);

}  // namespace orvo::score
