// Playing a signal through liborvo: a section read, resampled and held at the
// stream rate block by block by a feeder thread that keeps liborvo's ring
// ahead of its pump, so a section of any length plays in bounded memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "orvo_recordings.h"

namespace orvo::rec {

// The highest play rate dividing 40000 whose samples for seconds fit the
// budget; 0 when none does (what liborvo holds of a loaded recording).
double ChoosePlayRate(double seconds, int64_t maxSamples);

// A signal to play: its rate, its length and a reader of millivolts that may
// be called from the feeder thread while the caller goes on.
struct PlaySource {
    double rate = 0.0;
    int64_t length = 0;
    int signal = -1;
    std::function<void(int64_t first, int64_t count, double* millivolts)> read;
};

// Checks the section the options select and the samples' range, then streams
// it into liborvo (and starts the output when asked); fills info. Replaces
// the playback before. Throws RecordingError.
void PlaySection(const PlaySource& source, const ORVORecPlayOptions& options, ORVORecPlayInfo& info);

// What the playback has done; ORVOREC_E_STATE when none was started. A feeder
// that failed (the file could not be read) returns its failure.
int PlayStatus(ORVORecPlayStatus& status);
// Stops the feeder and releases liborvo's ring (switching a file function
// off first).
void StopPlaying();

}  // namespace orvo::rec
