// The pairing is an alignment of the two time-ordered lists: an optimal
// pairing never crosses (if reference beats r1 < r2 were paired with test
// beats t2 > t1, pairing r1-t1 and r2-t2 keeps both within the window and is
// no further apart), so a dynamic programme over (reference beats used, test
// beats used) finds it. Only test beats within reach of a reference beat
// change anything, so each row holds just the band of those: the work and the
// memory grow with the number of beats.
#include "scoring/matching.h"

#include <algorithm>

#include "scoring/error.h"

namespace orvo::score {

namespace {

// Pairs made and the sum of their time differences.
struct Value {
    int64_t pairs = 0;
    int64_t distance = 0;
};

bool Better(const Value& a, const Value& b)
{
    return a.pairs > b.pairs || (a.pairs == b.pairs && a.distance < b.distance);
}

enum Step : uint8_t {
    kSkipTest,       // test beat j-1 stays alone
    kSkipReference,  // reference beat i-1 stays alone
    kPair,           // reference beat i-1 pairs with test beat j-1
};

// Row i of the programme: the best values with the first i reference beats and
// the first j test beats, for j in [first, last]. Beyond last no test beat is
// within reach of those reference beats, so the value stays that at last.
struct Band {
    size_t first = 0;
    size_t last = 0;
    size_t offset = 0;  // of the row's steps in the step table
};

class Pairing {
public:
    Pairing(const std::vector<Nanos>& reference, const std::vector<Nanos>& test, Nanos window)
        : reference_(reference), test_(test), window_(window)
    {
        FindReach();
    }

    std::vector<int64_t> Run()
    {
        std::vector<Value> previous(1);  // row 0: nothing paired, for every j
        Band previousBand;
        std::vector<Value> current;
        for (size_t i = 1; i <= reference_.size(); ++i) {
            const Band band = BandOf(i);
            bands_.push_back(band);
            current.assign(band.last - band.first + 1, Value{});
            const auto previousAt = [&](size_t j) {
                return previous[std::min(j, previousBand.last) - previousBand.first];
            };
            current[0] = previousAt(band.first);
            steps_.push_back(kSkipReference);
            for (size_t j = band.first + 1; j <= band.last; ++j)
                current[j - band.first] = Best(i, j, current[j - 1 - band.first], previousAt(j), previousAt(j - 1));
            previous.swap(current);
            previousBand = band;
        }
        return TraceBack();
    }

private:
    // For each reference beat, the test beats within reach: [low, high).
    void FindReach()
    {
        low_.resize(reference_.size());
        high_.resize(reference_.size());
        size_t low = 0;
        size_t high = 0;
        int64_t steps = 0;
        for (size_t i = 0; i < reference_.size(); ++i) {
            while (low < test_.size() && test_[low] < reference_[i] - window_)
                ++low;
            high = std::max(high, low);
            while (high < test_.size() && test_[high] <= reference_[i] + window_)
                ++high;
            low_[i] = low;
            high_[i] = high;
            steps += static_cast<int64_t>(high - low) + 2;
            if (steps > kMaxPairingSteps)
                Fail(ORVOSCORE_E_TOO_LARGE, "the beats lie too close together to pair: more than " +
                                                std::to_string(kMaxPairingSteps) + " candidate pairs");
        }
    }

    // Row i: from one before the first test beat reference beat i-1 reaches to
    // the last it reaches.
    Band BandOf(size_t i) const
    {
        Band band;
        band.first = low_[i - 1] > 0 ? low_[i - 1] - 1 : 0;
        band.last = high_[i - 1];
        band.offset = steps_.size();
        return band;
    }

    Value Best(size_t i, size_t j, const Value& skipTest, const Value& skipReference, const Value& beforePair)
    {
        Value best = skipTest;
        Step step = kSkipTest;
        if (Better(skipReference, best)) {
            best = skipReference;
            step = kSkipReference;
        }
        if (j - 1 >= low_[i - 1] && j - 1 < high_[i - 1]) {
            const Value paired{beforePair.pairs + 1, beforePair.distance + Distance(i - 1, j - 1)};
            if (Better(paired, best)) {
                best = paired;
                step = kPair;
            }
        }
        steps_.push_back(step);
        return best;
    }

    int64_t Distance(size_t r, size_t t) const
    {
        const Nanos d = reference_[r] - test_[t];
        return d < 0 ? -d : d;
    }

    std::vector<int64_t> TraceBack() const
    {
        std::vector<int64_t> partner(reference_.size(), -1);
        size_t i = reference_.size();
        size_t j = test_.size();
        while (i > 0) {
            const Band& band = bands_[i - 1];
            j = std::min(j, band.last);
            const auto step = static_cast<Step>(steps_[band.offset + (j - band.first)]);
            if (step == kSkipTest) {
                --j;
            } else if (step == kSkipReference) {
                --i;
            } else {
                partner[i - 1] = static_cast<int64_t>(j - 1);
                --i;
                --j;
            }
        }
        return partner;
    }

    const std::vector<Nanos>& reference_;
    const std::vector<Nanos>& test_;
    Nanos window_;
    std::vector<size_t> low_;
    std::vector<size_t> high_;
    std::vector<Band> bands_;
    std::vector<uint8_t> steps_;
};

}  // namespace

std::vector<int64_t> PairBeats(const std::vector<Nanos>& reference, const std::vector<Nanos>& test, Nanos window)
{
    return Pairing(reference, test, window).Run();
}

}  // namespace orvo::score
