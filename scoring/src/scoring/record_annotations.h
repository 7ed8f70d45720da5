// Annotations of WFDB records and EDF+ files, read through liborvo_recordings.
#pragma once

#include <string>

#include "scoring/annotations.h"

namespace orvo::score {

// The WFDB record whose header is headerPath ("rec.hea"), with the
// annotations of annotator ("atr" reads "rec.atr").
Annotations ReadWfdbAnnotations(const std::string& headerPath, const std::string& annotator);

// The annotations of an EDF+ (or BDF+) file: beats and "[", "]" as texts that
// are just their WFDB mnemonic ("N", "V"), rhythm changes as their labels
// ("(AFIB"). Other texts (notes, "a fast step") are no beats.
Annotations ReadEdfAnnotations(const std::string& path);

// An EDF+ annotation's text as a WFDB code and rhythm label: code 0 for a
// text that is neither a mnemonic alone nor a rhythm label.
void ParseEdfText(const std::string& text, int& code, std::string& label);

}  // namespace orvo::score
