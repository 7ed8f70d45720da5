// The loaded ECG recording, shared by the file loaders and the engine.
// Written only with g_CriticalSection held, so the pump never sees a
// half-replaced recording.
#pragma once

#include "orvo.h"

extern double* ECGFile;        // main-channel samples (malloc), null when none
extern int ECGFileSize;        // samples in ECGFile
extern double ECGFileFreq;     // samples per second
extern bool ECGFileUnitMV;     // samples are mV (else µV)
extern double* g_DcRawData;    // DC-channel samples in mV (malloc), null when none
extern int g_DcRawDataSize;    // samples in g_DcRawData (may differ from ECGFileSize)
extern bool g_bRawVariableDC;  // the loaded DC samples are not all zero

// Replaces the main-channel recording by samples (malloc, taken over) and
// commits its rate, under g_CriticalSection; the DC array stays. The previous
// array is freed after the lock is released.
void CommitMainRecording(double* samples, int count, double rate);
// The end of a file load: samples (malloc, allocated doubles, the first
// stored of them filled) become the recording, shrunk to what was stored, or
// no array at all when nothing was. Returns stored.
int CommitLoadedSamples(double* samples, int stored, int allocated, double rate);
// Drops the main-channel recording after a load failed past its allocation
// step; the rate and the DC array stay.
void ClearMainRecording();

// Both arrays of a recording from host memory (malloc).
struct RawArrays {
    double* main = nullptr;
    double* dc = nullptr;
};
// Copies raw's count samples of each array, limited to the raw limits; false
// (nothing left allocated) when memory runs out. variableDc tells whether a
// DC sample is not 0.
bool CopyRawArrays(const RAW_ECG_DATA& raw, RawArrays* out, bool* variableDc);
// With g_CriticalSection held: arrays become the recording (in mV, at rate,
// or at 0 when rate is not a positive number); returns the previous arrays,
// to be freed once the lock is released.
RawArrays SwapRawArrays(RawArrays arrays, int count, double rate);
// Drops both arrays after a failed allocation; takes the lock. The rate stays.
void DropRawArrays();
void FreeRawArrays(RawArrays arrays);
