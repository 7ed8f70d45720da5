/*
 * Holds the globals of the loaded recording that the pump reads, and replaces the main-channel
 * array under g_CriticalSection. The old pointer is swapped out inside the lock and freed only
 * after the lock is released. Any played ring is detached in the same step.
 */
#include "waveforms/loaded_recording.h"

#include <cstdlib>

#include "platform/globals.h"
#include "waveforms/attached_rings.h"

double* ECGFile = nullptr;
int ECGFileSize = 0;
double ECGFileFreq = 0.0;
bool ECGFileUnitMV = false;
double* g_DcRawData = nullptr;
int g_DcRawDataSize = 0;
bool g_bRawVariableDC = false;

namespace {

// The caller holds g_CriticalSection; this returns the old array for the caller to free.
double* SwapMainRecording(double* samples, int count)
{
    // A load replaces a played ring too.
    AttachPlayedRing(nullptr);
    double* previous = ECGFile;
    ECGFile = samples;
    ECGFileSize = count;
    return previous;
}

}  // namespace

void CommitMainRecording(double* samples, int count, double rate)
{
    double* previous = nullptr;
    {
        CAutoCriticalSection lock(g_CriticalSection);
        previous = SwapMainRecording(samples, count);
        ECGFileFreq = rate;
        ECGFileUnitMV = true;
    }
    // The free runs outside the lock, so the lock is not held during it; freeing null does nothing
    // when there was no recording.
    std::free(previous);
}

void ClearMainRecording()
{
    double* previous = nullptr;
    {
        CAutoCriticalSection lock(g_CriticalSection);
        previous = SwapMainRecording(nullptr, 0);
    }
    std::free(previous);
}

int CommitLoadedSamples(double* samples, int stored, int allocated, double rate)
{
    if (stored == 0) {
        std::free(samples);
        samples = nullptr;
    } else if (stored < allocated) {
        void* shrunk = std::realloc(samples, static_cast<size_t>(stored) * sizeof(double));
        // If realloc fails, the original block stays valid and is committed as it is. For example,
        // allocated 1000 and stored 600 asks for 4800 bytes.
        if (shrunk != nullptr)
            samples = static_cast<double*>(shrunk);
    }
    CommitMainRecording(samples, stored, rate);
    return stored;
}
