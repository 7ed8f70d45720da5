// WFDB annotation files in the MIT format: a stream of 16-bit little-endian
// words, each a 6-bit code and a 10-bit time increment, with pseudo-codes for
// long increments, auxiliary text and the subtype, channel and number fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recordings/file_bytes.h"

namespace orvo::rec {

struct MitAnnotation {
    int64_t time = 0;  // samples (frames) from the start of the record
    int code = 0;
    int subtype = 0;
    int channel = 0;
    int number = 0;
    std::string aux;
};

struct MitAnnotations {
    std::vector<MitAnnotation> annotations;
    double timeResolution = 0.0;  // ticks/s from a "## time resolution" note; 0 if none
};

// Parses the bytes of an annotation file; where names it in error messages.
// Fails with ORVOREC_E_DATA for a malformed stream.
MitAnnotations ParseMitAnnotations(const Bytes& bytes, const std::string& where);

// Encodes annotations (in time order) with their codes, times, subtypes and
// auxiliary texts (at most 255 bytes each).
Bytes EncodeMitAnnotations(const std::vector<MitAnnotation>& annotations);

// WFDB's mnemonic of a code, "?" when it has none; whether it is a QRS type.
const char* MitCodeName(int code);
// The code whose mnemonic is exactly the text, 0 when none.
int MitCodeOf(const std::string& mnemonic);
bool IsBeatCode(int code);

constexpr int MIT_NORMAL = 1;
constexpr int MIT_NOTE = 22;
constexpr int MIT_RHYTHM = 28;

}  // namespace orvo::rec
