// The opaque handles of the C API.
#pragma once

#include <memory>

#include "recordings/capture.h"
#include "recordings/record.h"
#include "recordings/recorder.h"
#include "recordings/signal_writer.h"

struct ORVORecord {
    std::shared_ptr<orvo::rec::Record> record;  // shared with a playback's feeder
};

struct ORVORecCapture {
    std::unique_ptr<orvo::rec::Capture> capture;
};

struct ORVORecRecorder {
    std::unique_ptr<orvo::rec::Recorder> recorder;
};

struct ORVORecWriter {
    std::unique_ptr<orvo::rec::SignalWriter> writer;
};

namespace orvo::rec {

// The record behind a handle; ORVOREC_E_ARGUMENT for NULL.
Record& RecordOf(const ORVORecord* handle);
// A signal index of the record; ORVOREC_E_ARGUMENT when out of range.
const SignalDescription& SignalOf(const Record& record, int signal);
// The factor from the signal's units to mV; ORVOREC_E_NOT_VOLTAGE for units
// that are not a voltage, unless forced (then 1: the values taken as mV).
double MillivoltFactor(const SignalDescription& signal, bool force);
// An annotation of the C API as written at rate samples/s; ORVOREC_E_ARGUMENT
// for a code outside 1..49 or an onset that is not a number of seconds.
WrittenAnnotation CheckedAnnotation(const ORVORecAnnotation* annotation, double rate);

}  // namespace orvo::rec
