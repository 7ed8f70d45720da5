// Reads the published waveforms from CSV files: one file per waveform or lead
// (IEC227W_<k>.csv, IEC251W_<k>.csv, ANE20000_<k>.csv), one sample in µV per
// line. Blank lines and lines starting with '#' are skipped; a decimal value
// is rounded to the nearest µV.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "table_data.h"
#include "waveforms/table_layout.h"

namespace {

bool IsBlankOrComment(const std::string& line)
{
    // Carriage returns count as blank, so CRLF files parse, and a line of only spaces or tabs is
    // skipped like an empty one.
    const size_t first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

bool ParseMicrovolts(const std::string& line, int32_t& value)
{
    const char* begin = line.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    // strtod must consume at least one character and give an in-range, finite value, so "nan" and
    // "inf" parse but are refused.
    if (end == begin || errno == ERANGE || !std::isfinite(parsed))
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    // Only blanks or a comma may follow the number; anything after a comma is ignored, so "12,x"
    // reads as 12.
    if (*end != '\0' && *end != ',')
        return false;  // a trailing comma is allowed
    // The bound keeps the rounded value inside int32_t; lround rounds halves away from zero, so
    // 1.5 gives 2 and -1.5 gives -2.
    if (std::fabs(parsed) > 2.0e9)
        return false;
    value = static_cast<int32_t>(std::lround(parsed));
    return true;
}

bool ReadWaveformFile(const std::string& path, Waveform& out, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    std::string line;
    // number counts skipped lines too, so a message names the file's own line.
    for (int number = 1; std::getline(file, line); ++number) {
        if (IsBlankOrComment(line))
            continue;
        int32_t value = 0;
        if (!ParseMicrovolts(line, value)) {
            std::ostringstream message;
            message << path << ":" << number << ": not a sample value in µV: \"" << line << "\"";
            error = message.str();
            return false;
        }
        // A file that is empty or holds only comments gives an empty waveform without error.
        out.push_back(value);
    }
    return true;
}

bool ReadTable(const std::string& directory, const char* name, int count, std::vector<Waveform>& out,
               std::string& error)
{
    for (int k = 0; k < count; ++k) {
        Waveform waveform;
        // With directory data, name IEC251W and k 3, this gives data/IEC251W_3.csv.
        const std::string path = directory + "/" + name + "_" + std::to_string(k) + ".csv";
        if (!ReadWaveformFile(path, waveform, error))
            return false;
        out.push_back(std::move(waveform));
    }
    return true;
}

}  // namespace

bool ReadTablesFromCsv(const std::string& directory, TableData& out, std::string& error)
{
    // The chain stops at the first failing table; error then holds its message, and out keeps the
    // waveforms read so far.
    return ReadTable(directory, "IEC227W", orvo_tables::kIec227WaveformCount, out.iec227, error) &&
           ReadTable(directory, "IEC251W", orvo_tables::kIec251WaveformCount, out.iec251, error) &&
           ReadTable(directory, "ANE20000", orvo_tables::kAne20000LeadCount, out.ane20000, error);
}
