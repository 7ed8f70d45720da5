// Capturing what liborvo streams into buffers lent to EnableRecordRaw, and
// writing it as EDF+, WFDB or CSV with the beats that were played.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "orvo_recordings.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

class Record;

constexpr int CAPTURE_BATCH_SAMPLES = WRITER_EDF_RECORD;           // the pump streams whole batches
constexpr double CAPTURE_CODES_PER_MV = WRITER_MAIN_CODES_PER_MV;  // main-channel DAC units per mV (no attenuation)

struct PlayedBeat {
    int64_t sample = 0;  // capture sample
    int code = 0;        // WFDB annotation code
};

class Capture {
public:
    // Allocates the buffers and starts recording (ORVOREC_E_DEVICE when liborvo
    // is already recording).
    explicit Capture(double seconds);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    int64_t Stop();
    bool running() const { return running_; }
    int64_t length() const;  // ORVOREC_E_STATE while running
    // Main channel in mV, or the DC channel in mV.
    double Millivolts(int channel, int64_t index) const;
    void Write(const std::string& path, const Record* source, const ORVORecPlayInfo* played) const;

private:
    struct FreeDeleter {
        void operator()(double* p) const;
    };
    std::unique_ptr<double, FreeDeleter> main_;
    std::unique_ptr<double, FreeDeleter> dc_;
    int64_t capacity_ = 0;
    int64_t length_ = 0;
    bool running_ = false;
    std::time_t start_ = 0;
};

// The beats of source within the played section, at their capture samples
// (playback started with capture sample 0, rate samples a second), repeated
// for each pass of a loop, before sample end.
std::vector<PlayedBeat> PlayedBeats(const Record& source, const ORVORecPlayInfo& played, int64_t end, double rate);

}  // namespace orvo::rec
