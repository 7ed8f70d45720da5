// A long WFDB record for the recordings benchmarks: record 100s (one minute,
// two signals in format 212 at 360 samples/s) tiled, with the checksums of the
// copies in its header. Made by the benchmark; never shipped.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline double PeakResidentMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kB on Linux
}

// NAME.hea and NAME.dat in dir holding minutes copies of 100s; returns the header's path.
inline std::string MakeLongRecord(const std::string& dir, const std::string& name, int minutes)
{
    std::ifstream in(std::string(ORVOREC_TEST_DATA) + "/100s.dat", std::ios::binary);
    const std::vector<char> minute((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream data(dir + "/" + name + ".dat", std::ios::binary);
    for (int i = 0; i < minutes; ++i)
        data.write(minute.data(), static_cast<std::streamsize>(minute.size()));
    const int64_t frames = int64_t{21600} * minutes;
    const int checksums[2] = {static_cast<int16_t>((21537 * minutes) & 0xFFFF),
                              static_cast<int16_t>((-3962 * minutes) & 0xFFFF)};
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s 2 360 %lld\n%s.dat 212 200 11 1024 995 %d 0 MLII\n%s.dat 212 200 11 1024 1011 %d 0 V5\n",
                  name.c_str(), static_cast<long long>(frames), name.c_str(), checksums[0], name.c_str(), checksums[1]);
    std::ofstream(dir + "/" + name + ".hea") << text;
    return dir + "/" + name + ".hea";
}
