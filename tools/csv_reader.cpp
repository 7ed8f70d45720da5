/*
 * Reads a recording CSV with the columns time_s, main_mV and dc_mV into a Recording. The header is
 * matched case-insensitively to find the columns. Every later non-blank line must carry at least
 * as many fields as the header, and the sample rate is derived from the time column.
 * LooksLikeRecording needs only time_s and main_mV, while ReadRecording also needs dc_mV and
 * throws a DeviceError naming the file and line on bad input.
 */
#include "orvoctl/csv_reader.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "orvoctl/errors.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

constexpr double kRateTolerance = 1e-3;  // relative spread of the sample times

// Column indexes, -1 when absent; count is the header's field count.
struct Columns {
    int time = -1;
    int main = -1;
    int dc = -1;
    int count = 0;
};

std::string Lower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        // Only trailing whitespace is trimmed, which also drops a '\r' ending a header line;
        // 'a,,b' gives three fields, the middle one empty.
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back())))
            field.pop_back();
        fields.push_back(field);
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

Columns FindColumns(const std::string& header)
{
    Columns columns;
    const auto names = SplitFields(header);
    columns.count = static_cast<int>(names.size());
    for (int i = 0; i < columns.count; ++i) {
        const std::string name = Lower(names[i]);
        if (name == "time_s")
            columns.time = i;
        else if (name == "main_mv")
            columns.main = i;
        else if (name == "dc_mv")
            columns.dc = i;
    }
    return columns;
}

double Field(const std::vector<std::string>& fields, int index, const std::string& where)
{
    const char* text = fields[static_cast<size_t>(index)].c_str();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Rejects an empty field, trailing text such as '1.5x', and infinities or NaN.
    if (end == text || *end != '\0' || !std::isfinite(value))
        throw DeviceError(where + ": '" + fields[static_cast<size_t>(index)] + "' is not a number");
    return value;
}

off_t FileSize(const std::string& path)
{
    struct stat info {};
    // Returns 0 when stat fails, which turns the progress display off.
    return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// The rate from the first and the last sample time; the times must be even.
double SampleRate(const std::vector<double>& times, const std::string& path)
{
    if (times.size() < 2)
        throw DeviceError(path + ": a recording needs at least two samples");
    const double span = times.back() - times.front();
    // The mean step over all samples, e.g. 1000 times from 0 to 3.996 s give 0.004 s; only the
    // first step is compared with it, allowed 0.1 % plus 1e-9 s apart.
    const double step = span / static_cast<double>(times.size() - 1);
    if (!(step > 0.0))
        throw DeviceError(path + ": the time_s column does not increase");
    const double firstStep = times[1] - times[0];
    if (std::fabs(firstStep - step) > step * kRateTolerance + 1e-9)
        throw DeviceError(path + ": the samples are not evenly spaced in time");
    // Rounded to three decimals: a step of 0.004 s gives 250 samples per second.
    return std::round(1.0 / step * 1000.0) / 1000.0;
}

}  // namespace

bool LooksLikeRecording(const std::string& path)
{
    std::ifstream in(path);
    std::string header;
    if (!std::getline(in, header))
        return false;
    const Columns columns = FindColumns(header);
    return columns.time >= 0 && columns.main >= 0;
}

Recording ReadRecording(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw DeviceError("cannot read " + path + ": " + std::strerror(errno));
    std::string line;
    if (!std::getline(in, line))
        throw DeviceError(path + " is empty");
    const Columns columns = FindColumns(line);
    if (columns.time < 0 || columns.main < 0 || columns.dc < 0)
        throw DeviceError(path + ": the first line must name the columns time_s,main_mV,dc_mV");

    const double size = static_cast<double>(FileSize(path));
    Recording recording;
    std::vector<double> times;
    for (size_t number = 2; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const auto fields = SplitFields(line);
        const std::string where = path + " line " + std::to_string(number);
        if (static_cast<int>(fields.size()) < columns.count)
            throw DeviceError(where + ": " + std::to_string(columns.count) + " columns expected");
        times.push_back(Field(fields, columns.time, where));
        recording.main.push_back(Field(fields, columns.main, where));
        recording.dc.push_back(Field(fields, columns.dc, where));
        // Shows progress every 200000 lines, as the share of the file read so far.
        if (number % 200000 == 0 && size > 0)
            ShowProgress("reading " + path + " " + std::to_string(static_cast<int>(100.0 * in.tellg() / size)) + " %");
    }
    ClearProgressLine();
    recording.sampleRate = SampleRate(times, path);
    recording.startSeconds = times.front();
    return recording;
}

}  // namespace orvoctl
