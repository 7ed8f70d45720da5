/*
 * Builds scoring inputs from short texts and moves files in and out for the scoring tests.
 * AnnotationsOf turns comma-separated "seconds label" entries into annotations sorted by time,
 * SettingsOf turns seconds into the library's nanosecond settings, and FailureOf runs a body and
 * keeps the code and message of the scoring error it throws.
 */
#include "scoring_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "scoring/beat_classes.h"
#include "scoring/error.h"

namespace orvo::test {

score::Annotations AnnotationsOf(const std::string& entries)
{
    score::Annotations annotations;
    annotations.source = "fixture";
    std::istringstream list(entries);
    std::string entry;
    // Entries are split on commas and then read by stream extraction, so spaces around them are
    // skipped: " 2.15 V" gives 2.15 and "V".
    while (std::getline(list, entry, ',')) {
        std::istringstream fields(entry);
        double seconds = 0.0;
        std::string label;
        if (!(fields >> seconds >> label))
            throw std::invalid_argument("bad entry '" + entry + "'");
        score::Nanos time = 0;
        score::ToNanos(seconds, time);
        // A label starting with '(' is a rhythm change and keeps its whole text, such as "(AFIB".
        // Any other label must be a known mnemonic, or the entry throws.
        const bool rhythm = label[0] == '(';
        const int code = rhythm ? score::RhythmChangeCode() : score::CodeOfMnemonic(label);
        if (code < 0)
            throw std::invalid_argument("no mnemonic '" + label + "'");
        score::AddAnnotation(annotations, time, code, rhythm ? label : "");
    }
    // Sorting lets the entries be given in any order.
    score::SortByTime(annotations);
    return annotations;
}

score::Settings SettingsOf(double from, double to, double window, double hrWindow)
{
    score::Settings settings;
    score::ToNanos(from, settings.from);
    score::ToNanos(to, settings.to);
    score::ToNanos(window, settings.window);
    score::ToNanos(hrWindow, settings.hrWindow);
    return settings;
}

Failure FailureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const score::ScoringError& error) {
        // Only ScoringError is turned into a Failure; any other exception goes on to the test.
        return Failure{error.code(), error.what()};
    }
    return Failure{};
}

std::string DataPath(const std::string& name)
{
    return std::string(ORVOSCORE_TEST_DATA) + "/" + name;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace orvo::test
