// The random parts of a strip (AF intervals, f waves, VF, noise) come from
// this generator, seeded by the settings, so a strip is the same on every
// machine and library build (the standard library's distributions are not).
#pragma once

#include <cmath>
#include <cstdint>

namespace orvo::rhy {

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}

    // splitmix64 (Steele, Lea and Flood 2014).
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, 1)
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // Mean 1.
    double Exponential() { return -std::log1p(-Uniform()); }
    // Mean 0, standard deviation 1 (Box-Muller).
    double Normal()
    {
        const double u = 1.0 - Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * Uniform());
    }

private:
    uint64_t state_;
};

// A seed for one part of a strip: the user's seed mixed with the part's number.
inline uint64_t PartSeed(double seed, uint64_t part)
{
    Random mix(static_cast<uint64_t>(seed) * 0x2545F4914F6CDD1Dull + part);
    return mix.Next();
}

}  // namespace orvo::rhy
