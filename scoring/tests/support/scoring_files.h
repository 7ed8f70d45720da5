// Test support for the scoring library: annotations written as short texts,
// files in temporary folders, and the test data.
#pragma once

#include <functional>
#include <string>

#include "scoring/annotations.h"
#include "scoring/comparison.h"
#include "temp_dir.h"

namespace orvo::test {

// Annotations from "1.0 N, 2.15 V, 3 (AFIB, 4 [, 5 ]": each entry a time in
// seconds and a WFDB mnemonic or a rhythm label.
score::Annotations AnnotationsOf(const std::string& entries);

// Scoring settings in seconds; to 0 is the end of the record.
score::Settings SettingsOf(double from, double to = 0.0, double window = 0.150, double hrWindow = 0.0);

// The code and message a call of the library's internals failed with;
// ORVOSCORE_OK when it did not fail.
struct Failure {
    int code = ORVOSCORE_OK;
    std::string message;
};
Failure FailureOf(const std::function<void()>& body);

std::string DataPath(const std::string& name);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

}  // namespace orvo::test
