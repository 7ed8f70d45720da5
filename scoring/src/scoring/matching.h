// Pairing test beats with reference beats: each beat used once, a pair no
// further apart than the match window. Of all pairings, the one that pairs the
// most beats wins, and among those the one whose pairs lie closest (least sum
// of time differences); ties go to the earlier beats. So the closest beats pair
// first, except where pairing them would leave a neighbour without a partner
// that another pairing gives one (two consecutive beats within one window).
#pragma once

#include <cstdint>
#include <vector>

#include "scoring/time_base.h"

namespace orvo::score {

// Pairing more than this many candidate pairs (reference beats times test
// beats within reach of each) fails with ORVOSCORE_E_TOO_LARGE: beats that
// dense are no ECG.
constexpr int64_t kMaxPairingSteps = int64_t(1) << 25;

// For each reference beat, the index of its test beat, or -1. Both lists are
// in time order.
std::vector<int64_t> PairBeats(const std::vector<Nanos>& reference, const std::vector<Nanos>& test, Nanos window);

}  // namespace orvo::score
