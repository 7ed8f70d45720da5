// The pairing against an exhaustive search: for many small random sets of
// beats, no pairing at all (crossing or not) pairs more beats, or as many
// closer together, than the one found.
#include <gtest/gtest.h>

#include <random>

#include "scoring/matching.h"
#include "scoring_files.h"

namespace orvo::test {
namespace {

using score::Nanos;

constexpr Nanos kWindow = 150000000;

struct Best {
    int64_t pairs = 0;
    int64_t distance = 0;
};

bool Better(const Best& a, const Best& b)
{
    return a.pairs > b.pairs || (a.pairs == b.pairs && a.distance < b.distance);
}

// Every way of giving reference beats from r on a test beat (or none).
Best Exhaustive(const std::vector<Nanos>& reference, const std::vector<Nanos>& test, size_t r, std::vector<bool>& used)
{
    if (r == reference.size())
        return Best{};
    Best best = Exhaustive(reference, test, r + 1, used);
    for (size_t t = 0; t < test.size(); ++t) {
        const Nanos distance = std::llabs(reference[r] - test[t]);
        if (used[t] || distance > kWindow)
            continue;
        used[t] = true;
        Best with = Exhaustive(reference, test, r + 1, used);
        used[t] = false;
        with.pairs += 1;
        with.distance += distance;
        if (Better(with, best))
            best = with;
    }
    return best;
}

std::vector<Nanos> RandomBeats(std::mt19937& random, size_t count)
{
    // Beats 0..400 ms apart on a 10 ms grid: close enough for many conflicts,
    // on a grid so that ties occur.
    std::vector<Nanos> beats;
    Nanos time = 1000000000;
    for (size_t i = 0; i < count; ++i) {
        time += static_cast<Nanos>(random() % 41) * 10000000;
        beats.push_back(time);
    }
    return beats;
}

TEST(Pairing, NoPairingPairsMoreBeatsOrPairsThemCloser)
{
    std::mt19937 random(20250127);
    for (int round = 0; round < 3000; ++round) {
        const auto reference = RandomBeats(random, random() % 8);
        const auto test = RandomBeats(random, random() % 8);
        const std::vector<int64_t> partner = score::PairBeats(reference, test, kWindow);
        Best found;
        std::vector<bool> used(test.size(), false);
        int64_t lastTest = -1;
        for (size_t r = 0; r < reference.size(); ++r) {
            if (partner[r] < 0)
                continue;
            const auto t = static_cast<size_t>(partner[r]);
            ASSERT_FALSE(used[t]) << "a test beat used twice";
            ASSERT_GT(partner[r], lastTest) << "pairs cross";
            ASSERT_LE(std::llabs(reference[r] - test[t]), kWindow);
            used[t] = true;
            lastTest = partner[r];
            found.pairs += 1;
            found.distance += std::llabs(reference[r] - test[t]);
        }
        std::vector<bool> scratch(test.size(), false);
        const Best best = Exhaustive(reference, test, 0, scratch);
        ASSERT_EQ(found.pairs, best.pairs) << "round " << round;
        ASSERT_EQ(found.distance, best.distance) << "round " << round;
    }
}

TEST(Pairing, BeatsTooDenseToPairAreRefused)
{
    // Test beats every 50 us against reference beats every 10 ms: 6000
    // candidates for each of 6000 reference beats, 36 million in all.
    std::vector<Nanos> reference;
    std::vector<Nanos> test;
    for (Nanos t = 0; t < 60 * score::kNanosPerSecond; t += 50000)
        test.push_back(t);
    for (Nanos t = 0; t < 60 * score::kNanosPerSecond; t += 10000000)
        reference.push_back(t);
    const Failure failure = FailureOf([&] { score::PairBeats(reference, test, kWindow); });
    EXPECT_EQ(failure.code, ORVOSCORE_E_TOO_LARGE);
    EXPECT_NE(failure.message.find("too close together"), std::string::npos) << failure.message;
}

}  // namespace
}  // namespace orvo::test
