// Annotations and heart rates in CSV files: a report's annotations.csv
// (time_s,sample,code,mnemonic,subtype,text), a device's time_s,label (or
// times alone), and heart rates time_s,hr_bpm.
#pragma once

#include <string>
#include <string_view>

#include "scoring/annotations.h"

namespace orvo::score {

// The largest CSV file read: a day of beats takes about 3 MB.
constexpr size_t kMaxCsvBytes = size_t(64) << 20;

Annotations ReadCsvAnnotations(const std::string& path);

// Parses the text of such a file; path names it in messages.
Annotations ParseCsvAnnotations(std::string_view text, const std::string& path);

}  // namespace orvo::score
