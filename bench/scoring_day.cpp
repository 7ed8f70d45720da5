// Scoring a Holter day: a reference of about 100 000 beats (a WFDB record at
// 360 samples/s: header, an empty signal file the length of the day, and the
// annotation file) against a monitor's CSV of time_s,label with its misses,
// extra beats, jitter and relabelled beats. For 12, 24 and 48 hours: the time
// of ORVOScoreFiles (reading both files and scoring; best of three) and the
// peak resident memory of a process that only scores. The beats counted are
// those of the test period (from 5 minutes on). Goals: 24 h in 0.5 s at most,
// memory growing linearly with the beats.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

#include "orvo_scoring.h"

namespace {

constexpr int kRate = 360;  // samples/s of the reference record

struct Beat {
    int64_t sample;
    int code;  // WFDB: 1 N, 5 V, 8 A, 6 F, 12 /
};

std::vector<Beat> ReferenceBeats(double hours, std::mt19937& random)
{
    std::vector<Beat> beats;
    const auto end = static_cast<int64_t>(hours * 3600.0 * kRate);
    for (int64_t sample = kRate; sample < end;) {
        const unsigned pick = random() % 1000;
        beats.push_back({sample, pick < 30 ? 5 : pick < 50 ? 8 : pick < 55 ? 6 : pick < 65 ? 12 : 1});
        sample += 216 + static_cast<int64_t>(random() % 190);  // 0.6 .. 1.128 s, 0.864 s on average
    }
    return beats;
}

// MIT annotation format: a 16-bit word per annotation, code << 10 | samples
// since the previous one (beats here are never 1024 samples apart), then 0.
void WriteAnnotations(const std::string& path, const std::vector<Beat>& beats)
{
    std::vector<uint8_t> bytes;
    int64_t previous = 0;
    for (const Beat& beat : beats) {
        const auto word = static_cast<uint16_t>(beat.code << 10 | (beat.sample - previous));
        bytes.push_back(static_cast<uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
        previous = beat.sample;
    }
    bytes.insert(bytes.end(), {0, 0});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The monitor: 0.4 % missed, 0.4 % extra, +-30 ms jitter, 2 % relabelled.
void WriteMonitorCsv(const std::string& path, const std::vector<Beat>& beats, std::mt19937& random)
{
    std::ofstream csv(path);
    csv << std::fixed << std::setprecision(3) << "time_s,label\n";
    const char* const kNames[] = {"", "N", "", "", "", "V", "F", "", "A", "", "", "", "/"};
    for (const Beat& beat : beats) {
        const unsigned pick = random() % 1000;
        if (pick < 4)
            continue;
        const double time = static_cast<double>(beat.sample) / kRate + (static_cast<int>(random() % 61) - 30) / 1000.0;
        const char* label = pick < 24 ? (beat.code == 1 ? "V" : "N") : kNames[beat.code];
        csv << time << "," << label << "\n";
        if (pick >= 996)
            csv << time + 0.4 << ",N\n";
    }
}

void WriteDay(const std::string& dir, double hours)
{
    std::mt19937 random(24);
    const std::vector<Beat> beats = ReferenceBeats(hours, random);
    const auto samples = static_cast<int64_t>(hours * 3600.0 * kRate);
    std::ofstream(dir + "/day.hea") << "day 1 " << kRate << " " << samples << "\nday.dat 16 200 16 0 0 0 0 ECG\n";
    {
        std::ofstream data(dir + "/day.dat");  // no samples: a sparse file of the day's length
    }
    std::filesystem::resize_file(dir + "/day.dat", static_cast<uintmax_t>(samples) * 2);
    WriteAnnotations(dir + "/day.atr", beats);
    WriteMonitorCsv(dir + "/monitor.csv", beats, random);
}

double ScoreSeconds(const std::string& dir, ORVOScoreSummary& summary)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ORVOScore* score = ORVOScoreFiles((dir + "/day.atr").c_str(), (dir + "/monitor.csv").c_str(), nullptr);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (score == nullptr) {
            std::fprintf(stderr, "scoring failed: %s\n", ORVOScoreLastError());
            std::exit(1);
        }
        ORVOScoreGetSummary(score, &summary);
        ORVOScoreFree(score);
        best = std::min(best, seconds);
    }
    return best;
}

// Runs body in a child process; returns its peak resident memory in MB.
template <typename Body>
double InChild(Body body)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        body();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(1);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

}  // namespace

int main()
{
    char pattern[] = "/tmp/orvo-scoring-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    std::printf("scoring a day of beats (WFDB reference, monitor CSV), ORVOScoreFiles best of 3:\n");
    std::printf("%8s %12s %12s %10s %10s %10s %10s\n", "hours", "ref. beats", "test beats", "seconds", "QRS Se %",
                "QRS +P %", "peak MB");
    for (const double hours : {12.0, 24.0, 48.0}) {
        InChild([&] { WriteDay(dir, hours); });
        const double megabytes = InChild([&] {
            ORVOScoreSummary s{};
            const double seconds = ScoreSeconds(dir, s);
            std::printf("%8.0f %12lld %12lld %10.3f %10.2f %10.2f", hours, static_cast<long long>(s.qrs.tp + s.qrs.fn),
                        static_cast<long long>(s.qrs.tp + s.qrs.fp), seconds, s.qrs.sensitivity * 100.0,
                        s.qrs.positivePredictivity * 100.0);
        });
        std::printf(" %10.1f\n", megabytes);
    }
    std::filesystem::remove_all(dir);
    std::printf("goal: 24 h in 0.5 s at most; memory linear in the beats\n");
    return 0;
}
