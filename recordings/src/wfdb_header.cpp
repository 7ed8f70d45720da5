/*
 * Parses a WFDB header into a WfdbHeader through HeaderParser. ParseWfdbHeader skips blank and '#'
 * lines, reads the first remaining line as the record line and the next ones, up to the declared
 * count, as signal lines. CheckFileGroups then checks how signals share files. Bad values fail
 * with ORVOREC_E_HEADER and a one-based line number; multi-segment records, standard input and
 * unsupported storage formats fail with ORVOREC_E_FORMAT.
 */
#include "recordings/wfdb_header.h"

#include <cmath>

#include "recordings/error.h"
#include "recordings/text.h"

namespace orvo::rec {

namespace {

// Upper bounds on the signal count and on the samples per frame that a header may declare.
constexpr int64_t kMaxSignals = 4096;
constexpr int64_t kMaxSamplesPerFrame = 65536;

class HeaderParser {
public:
    explicit HeaderParser(const std::string& where) : where_(where) {}

    // line is zero-based, as it comes from the loop over SplitLines, hence the +1 in the message.
    [[noreturn]] void Error(size_t line, const std::string& what) const
    {
        Fail(ORVOREC_E_HEADER, where_ + " line " + std::to_string(line + 1) + ": " + what);
    }

    // Both bounds are inclusive, and the field must parse as a whole.
    int64_t Integer(size_t line, std::string_view field, const char* name, int64_t low, int64_t high) const
    {
        int64_t value = 0;
        if (!ParseInt64(field, value) || value < low || value > high)
            Error(line, std::string(name) + " '" + std::string(field) + "' is not a whole number in " +
                            std::to_string(low) + ".." + std::to_string(high));
        return value;
    }

    double Number(size_t line, std::string_view field, const char* name) const
    {
        double value = 0.0;
        // isfinite refuses infinity and NaN, whatever ParseDouble accepts.
        if (!ParseDouble(field, value) || !std::isfinite(value))
            Error(line, std::string(name) + " '" + std::string(field) + "' is not a number");
        return value;
    }

    void RecordLine(size_t line, std::string_view text, WfdbHeader& header, int64_t& signalCount) const
    {
        const auto tokens = SplitWhitespace(text);
        if (tokens.size() < 2)
            Error(line, "the record line needs a name and a number of signals");
        header.recordName = std::string(tokens[0].text);
        if (header.recordName.find('/') != std::string::npos)
            Fail(ORVOREC_E_FORMAT, where_ + ": multi-segment records are not supported");
        // A count of zero is accepted. The count decides how many of the following lines
        // ParseWfdbHeader reads as signal lines.
        signalCount = Integer(line, tokens[1].text, "number of signals", 0, kMaxSignals);
        if (tokens.size() > 2) {
            // frequency[/counter frequency[(base counter)]]
            const std::string_view field = tokens[2].text;
            // Only the part before '/' is read, so for 360/2.5(0) the frame rate is 360 and the
            // counter frequency and base counter are ignored.
            header.frameRate = Number(line, field.substr(0, field.find('/')), "sampling frequency");
            if (!(header.frameRate >= 1.0 && header.frameRate <= 100000.0))
                Error(line, "the sampling frequency " + std::string(field) + " is outside 1..100000 frames/s");
        }
        // hasFrameCount tells an absent count from a declared 0.
        if (tokens.size() > 3) {
            header.hasFrameCount = true;
            header.frameCount = Integer(line, tokens[3].text, "number of samples", 0, INT64_MAX / 2);
        }
    }

    // "212", "16x2" (samples per frame), "16:3" (skew), "16+512" (byte offset),
    // in that order.
    void FormatField(size_t line, std::string_view field, WfdbSignalLine& signal) const
    {
        // take cuts field at a marker, keeping what is before it and returning what is after. The
        // markers are taken from the last one in the order to the first: 16x2:3+512 gives offset
        // 512, then skew 3, then 2 samples per frame, and leaves 16.
        const auto take = [&](char marker) -> std::string_view {
            const size_t at = field.find(marker);
            if (at == std::string_view::npos)
                return {};
            std::string_view rest = field.substr(at + 1);
            field = field.substr(0, at);
            // A marker with nothing after it returns "?", so Integer rejects it instead of it
            // reading as absent.
            return rest.empty() ? std::string_view("?") : rest;
        };
        const std::string_view offset = take('+');
        const std::string_view skew = take(':');
        const std::string_view frames = take('x');
        signal.format = static_cast<int>(Integer(line, field, "storage format", 0, 999));
        if (!frames.empty())
            signal.samplesPerFrame =
                static_cast<int>(Integer(line, frames, "samples per frame", 1, kMaxSamplesPerFrame));
        if (!skew.empty())
            signal.skew = Integer(line, skew, "skew", 0, INT32_MAX);
        if (!offset.empty())
            signal.byteOffset = Integer(line, offset, "byte offset", 0, INT64_MAX / 2);
        // Any whole number 0..999 passes Integer; formats that IsSupportedWfdbFormat refuses then
        // fail with ORVOREC_E_FORMAT rather than ORVOREC_E_HEADER.
        if (!IsSupportedWfdbFormat(signal.format))
            Fail(ORVOREC_E_FORMAT, where_ + " line " + std::to_string(line + 1) + ": storage format " +
                                       std::to_string(signal.format) + " is not supported");
    }

    // gain[(baseline)][/units]; returns whether a baseline was given.
    bool GainField(size_t line, std::string_view field, WfdbSignalLine& signal) const
    {
        // Units are everything after the first '/', the baseline sits in parentheses before it,
        // and the gain comes first. 200(1024)/uV gives units uV, baseline 1024 and gain 200;
        // without a '/', the units keep their default mV.
        const size_t slash = field.find('/');
        if (slash != std::string_view::npos) {
            signal.units = std::string(field.substr(slash + 1));
            if (signal.units.empty())
                Error(line, "empty units after '/'");
            field = field.substr(0, slash);
        }
        bool hasBaseline = false;
        const size_t open = field.find('(');
        if (open != std::string_view::npos) {
            if (field.back() != ')')
                Error(line, "baseline '" + std::string(field) + "' lacks its ')'");
            // The substring leaves out the '(' and the closing ')'.
            signal.baseline = static_cast<double>(
                Integer(line, field.substr(open + 1, field.size() - open - 2), "baseline", INT32_MIN, INT32_MAX));
            hasBaseline = true;
            field = field.substr(0, open);
        }
        const double gain = Number(line, field, "gain");
        signal.gain = gain == 0.0 ? WFDB_DEFAULT_GAIN : gain;
        // Every stored value (at most 32 bits) over the gain must be a number.
        if (!std::isfinite(2147483648.0 / signal.gain))
            Error(line, "gain '" + std::string(field) + "' makes the samples infinite");
        return hasBaseline;
    }

    WfdbSignalLine SignalLine(size_t line, std::string_view text) const
    {
        const auto tokens = SplitWhitespace(text);
        if (tokens.size() < 2)
            Error(line, "a signal line needs a file name and a storage format");
        WfdbSignalLine signal;
        signal.fileName = std::string(tokens[0].text);
        if (signal.fileName == "-")
            Fail(ORVOREC_E_FORMAT, where_ + ": signals on standard input are not supported");
        FormatField(line, tokens[1].text, signal);
        // The && keeps GainField from running when the line has no gain field; hasBaseline is then
        // false.
        const bool hasBaseline = tokens.size() > 2 && GainField(line, tokens[2].text, signal);
        if (tokens.size() > 3)
            signal.adcResolution = static_cast<int>(Integer(line, tokens[3].text, "ADC resolution", 0, 64));
        if (tokens.size() > 4)
            signal.adcZero = Integer(line, tokens[4].text, "ADC zero", INT32_MIN, INT32_MAX);
        // Without its own field, the initial value follows the ADC zero, which is 0 when absent.
        signal.initialValue =
            tokens.size() > 5 ? Integer(line, tokens[5].text, "initial value", INT32_MIN, INT32_MAX) : signal.adcZero;
        if (tokens.size() > 6) {
            signal.hasChecksum = true;
            // The checksum may be written as a signed or as an unsigned 16-bit number.
            signal.checksum = static_cast<int>(Integer(line, tokens[6].text, "checksum", -32768, 65535));
        }
        if (tokens.size() > 7)
            Integer(line, tokens[7].text, "block size", 0, INT32_MAX);
        // The description runs from the ninth token to the line end, so the spaces inside it are
        // kept.
        if (tokens.size() > 8)
            signal.description = std::string(TrimView(text.substr(tokens[8].offset)));
        // When no baseline is given, in the gain field or because the gain field is absent, the
        // baseline is the ADC zero.
        if (!hasBaseline)
            signal.baseline = static_cast<double>(signal.adcZero);
        return signal;
    }

    // Signals sharing a file come on consecutive lines with one format and offset.
    void CheckFileGroups(const WfdbHeader& header) const
    {
        for (size_t i = 1; i < header.signals.size(); ++i) {
            const auto& current = header.signals[i];
            const auto& previous = header.signals[i - 1];
            if (current.fileName == previous.fileName) {
                // Signals of one file must agree on its format and byte offset, as the file holds
                // one stream of their samples.
                if (current.format != previous.format || current.byteOffset != previous.byteOffset)
                    Fail(ORVOREC_E_HEADER, where_ + ": signals " + std::to_string(i - 1) + " and " + std::to_string(i) +
                                               " share " + current.fileName +
                                               " but not its storage format and byte offset");
                continue;
            }
            // A file seen earlier but not on the previous line is split: for files a, b, a the
            // scan at the third signal finds a at index 0 and fails.
            for (size_t j = 0; j + 1 < i; ++j)
                if (header.signals[j].fileName == current.fileName)
                    Fail(ORVOREC_E_HEADER,
                         where_ + ": the signals of " + current.fileName + " are not on consecutive lines");
        }
    }

private:
    std::string where_;
};

}  // namespace

bool IsSupportedWfdbFormat(int format)
{
    switch (format) {
    case 8:
    case 16:
    case 24:
    case 32:
    case 61:
    case 80:
    case 160:
    case 212:
    case 310:
    case 311:
        return true;
    default:
        return false;
    }
}

WfdbHeader ParseWfdbHeader(std::string_view text, const std::string& where)
{
    const HeaderParser parser(where);
    WfdbHeader header;
    // Stays -1 until the record line has been read.
    int64_t signalCount = -1;
    const auto lines = SplitLines(text);
    for (size_t line = 0; line < lines.size(); ++line) {
        const std::string_view content = TrimView(lines[line]);
        // Lines are trimmed first, so indented comments are skipped too.
        if (content.empty() || content.front() == '#')
            continue;
        if (signalCount < 0)
            parser.RecordLine(line, content, header, signalCount);
        else if (static_cast<int64_t>(header.signals.size()) < signalCount)
            header.signals.push_back(parser.SignalLine(line, content));
        // Lines after the signals carry information for people only.
    }
    if (signalCount < 0)
        Fail(ORVOREC_E_HEADER, where + ": no record line");
    if (static_cast<int64_t>(header.signals.size()) < signalCount)
        Fail(ORVOREC_E_HEADER, where + ": the record line declares " + std::to_string(signalCount) +
                                   " signals, the header describes " + std::to_string(header.signals.size()));
    // File sharing is checked only once all signals are known.
    parser.CheckFileGroups(header);
    return header;
}

}  // namespace orvo::rec
