/*
 * Reads and checks the header of EDF and BDF files. EdfSignalCount needs only the 256-byte fixed
 * part, so a caller can read that first, then read 256 more bytes per signal and pass it all to
 * ParseEdfHeader. That function reads the kind and the fixed fields, then reads each signal's
 * fields and lays the signals out inside a data record. It rejects bad values through
 * HeaderFields, which fails with the file's name in the message. ParseEdfTals separately splits
 * the bytes of one annotation signal into timed annotation lists.
 */
#include "recordings/edf_header.h"

#include <cmath>
#include <cstring>

#include "recordings/error.h"
#include "recordings/text.h"

namespace orvo::rec {

namespace {

constexpr int64_t kMaxSignals = 4096;
// Also the upper bound for samples per record, and the limit that the growing record byte count is
// checked against.
constexpr int64_t kMaxRecordBytes = int64_t(256) << 20;
constexpr char kTalDuration = 0x15;
constexpr char kTalSeparator = 0x14;

// Copies width raw bytes from offset; callers read only offsets inside bytes whose size they have
// already checked.
std::string Field(const Bytes& header, size_t offset, size_t width)
{
    return std::string(reinterpret_cast<const char*>(header.data() + offset), width);
}

// Keeps references to the header and the name, so it must not outlive either; every parse error
// goes through Error.
class HeaderFields {
public:
    HeaderFields(const Bytes& header, const std::string& where) : header_(header), where_(where) {}

    [[noreturn]] void Error(const std::string& what) const { Fail(ORVOREC_E_HEADER, where_ + ": " + what); }

    std::string Text(size_t offset, size_t width) const
    {
        return Latin1ToUtf8(TrimView(Field(header_, offset, width)));
    }

    double Number(size_t offset, size_t width, const std::string& name) const
    {
        const std::string text = Text(offset, width);
        double value = 0.0;
        if (!ParseDouble(text, value) || !std::isfinite(value))
            Error(name + " '" + text + "' is not a number");
        return value;
    }

    // The range low..high is inclusive; a value outside it fails just as a non-number does.
    int64_t Integer(size_t offset, size_t width, const std::string& name, int64_t low, int64_t high) const
    {
        const std::string text = Text(offset, width);
        int64_t value = 0;
        if (!ParseInt64(text, value) || value < low || value > high)
            Error(name + " '" + text + "' is not a whole number in " + std::to_string(low) + ".." +
                  std::to_string(high));
        return value;
    }

private:
    const Bytes& header_;
    const std::string& where_;
};

// The version field must hold either the BDF marker bytes or the text "0". A reserved field that
// starts with the family name plus "C" or "D" marks a plus file, and reserved[4] is the letter
// after that four-character prefix.
void ReadKind(const Bytes& header, const HeaderFields& fields, const std::string& where, EdfHeader& edf)
{
    static const uint8_t kBdfVersion[8] = {0xFF, 'B', 'I', 'O', 'S', 'E', 'M', 'I'};
    if (std::memcmp(header.data(), kBdfVersion, 8) == 0)
        edf.bdf = true;
    else if (fields.Text(0, 8) != "0")
        Fail(ORVOREC_E_FORMAT, where + ": not an EDF or BDF file (version field '" + fields.Text(0, 8) + "')");
    const std::string reserved = fields.Text(192, 44);
    const std::string family = edf.bdf ? "BDF+" : "EDF+";
    // rfind(prefix, 0) == 0 is a starts-with test.
    if (reserved.rfind(family + "C", 0) == 0 || reserved.rfind(family + "D", 0) == 0) {
        edf.plus = true;
        edf.discontinuous = reserved[4] == 'D';
    }
    edf.bytesPerSample = edf.bdf ? 3 : 2;
}

// Field widths of the signal part, in file order.
enum SignalField {
    kLabel,
    kTransducer,
    kUnits,
    kPhysMin,
    kPhysMax,
    kDigMin,
    kDigMax,
    kPrefilter,
    kSamples,
    kFieldCount
};
// These widths sum to 224 of the 256 bytes each signal adds to the header; the remaining 32 are
// not read.
constexpr size_t kWidths[kFieldCount] = {16, 80, 8, 8, 8, 8, 8, 80, 8};

EdfSignalHeader ReadSignal(const HeaderFields& fields, const EdfHeader& edf, size_t index, size_t count)
{
    // The header stores each field for all signals together. Field f of signal i sits at 256, plus
    // count·width for each earlier field, plus i·width. With two signals, signal 1's label is at
    // 272 and signal 0's transducer is at 256 + 2·16 = 288.
    size_t offsets[kFieldCount];
    size_t offset = EDF_FIXED_HEADER_BYTES;
    for (int f = 0; f < kFieldCount; ++f) {
        offsets[f] = offset + index * kWidths[f];
        offset += count * kWidths[f];
    }
    const std::string name = "signal " + std::to_string(index) + " ";
    // Digital values must fit the sample width: −32768..32767 for 16-bit EDF, −8388608..8388607
    // for 24-bit BDF.
    const int64_t limit = edf.bdf ? 8388608 : 32768;
    EdfSignalHeader signal;
    signal.label = fields.Text(offsets[kLabel], kWidths[kLabel]);
    signal.units = fields.Text(offsets[kUnits], kWidths[kUnits]);
    signal.physicalMin = fields.Number(offsets[kPhysMin], kWidths[kPhysMin], name + "physical minimum");
    signal.physicalMax = fields.Number(offsets[kPhysMax], kWidths[kPhysMax], name + "physical maximum");
    signal.digitalMin = fields.Integer(offsets[kDigMin], kWidths[kDigMin], name + "digital minimum", -limit, limit - 1);
    signal.digitalMax = fields.Integer(offsets[kDigMax], kWidths[kDigMax], name + "digital maximum", -limit, limit - 1);
    signal.samplesPerRecord =
        fields.Integer(offsets[kSamples], kWidths[kSamples], name + "samples per record", 1, kMaxRecordBytes);
    // Only plus files have annotation signals, recognised by this exact label.
    signal.isAnnotation = edf.plus && signal.label == (edf.bdf ? "BDF Annotations" : "EDF Annotations");
    if (signal.digitalMax <= signal.digitalMin)
        fields.Error(name + "digital maximum is not above its minimum");
    if (signal.physicalMax == signal.physicalMin && !signal.isAnnotation)
        fields.Error(name + "physical maximum equals its minimum");
    // Every digital value must scale to a finite physical one.
    const double span = signal.physicalMax - signal.physicalMin;
    // The physical units per digital step, times 2·limit (the widest digital distance), bound any
    // scaled sample, so a finite product keeps every sample finite.
    if (!signal.isAnnotation &&
        (!std::isfinite(span) || !std::isfinite(span / static_cast<double>(signal.digitalMax - signal.digitalMin) *
                                                2.0 * static_cast<double>(limit))))
        fields.Error(name + "physical minimum and maximum make the samples infinite");
    return signal;
}

}  // namespace

int64_t EdfSignalCount(const Bytes& fixedPart, const std::string& where)
{
    if (fixedPart.size() < static_cast<size_t>(EDF_FIXED_HEADER_BYTES))
        Fail(ORVOREC_E_TRUNCATED, where + ": shorter than the 256-byte EDF header");
    // Fails as truncated below 256 bytes; allows 0..4096 signals.
    return HeaderFields(fixedPart, where).Integer(252, 4, "number of signals", 0, kMaxSignals);
}

EdfHeader ParseEdfHeader(const Bytes& header, const std::string& where)
{
    const HeaderFields fields(header, where);
    const int64_t count = EdfSignalCount(header, where);
    EdfHeader edf;
    ReadKind(header, fields, where, edf);
    // The declared size must be exactly 256 per signal plus 256: three signals need 1024.
    edf.headerBytes = fields.Integer(184, 8, "number of header bytes", 0, INT64_MAX / 2);
    if (edf.headerBytes != EDF_FIXED_HEADER_BYTES * (count + 1))
        fields.Error("the header size " + std::to_string(edf.headerBytes) + " does not match " + std::to_string(count) +
                     " signals");
    if (header.size() < static_cast<size_t>(edf.headerBytes))
        Fail(ORVOREC_E_TRUNCATED, where + ": the file ends inside its header");
    // −1 is allowed and means the record count is unknown.
    edf.recordCount = fields.Integer(236, 8, "number of data records", -1, INT64_MAX / 2);
    edf.recordDuration = fields.Number(244, 8, "data record duration");
    if (edf.recordDuration < 0.0)
        fields.Error("the data record duration is negative");
    bool hasSignals = false;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        EdfSignalHeader signal = ReadSignal(fields, edf, i, static_cast<size_t>(count));
        // Signals sit back to back in header order. EDF signals of 250 and 1 samples get offsets 0
        // and 500, and a record of 502 bytes.
        signal.offsetInRecord = edf.recordBytes;
        edf.recordBytes += signal.samplesPerRecord * edf.bytesPerSample;
        if (edf.recordBytes > kMaxRecordBytes)
            fields.Error("data records larger than 256 MB");
        hasSignals = hasSignals || !signal.isAnnotation;
        edf.signals.push_back(signal);
    }
    // A duration of 0 is accepted only when every signal is an annotation signal.
    if (hasSignals && edf.recordDuration == 0.0)
        fields.Error("signals in data records that last 0 s");
    for (const auto& signal : edf.signals) {
        // 250 samples per 1 s record passes at 250 samples/s; 1 sample per 2 s record gives 0.5
        // and fails.
        const double rate = static_cast<double>(signal.samplesPerRecord) / edf.recordDuration;
        if (!signal.isAnnotation && !(rate >= 1.0 && rate <= 100000.0))
            fields.Error("signal '" + signal.label + "': " + std::to_string(signal.samplesPerRecord) +
                         " samples per data record of " + std::to_string(edf.recordDuration) +
                         " s (data record duration) are outside 1..100000 samples/s");
    }
    return edf;
}

// Each annotation list starts with a sign and ends at a NUL, and the NULs between lists are
// skipped. The onset comes first, with an optional duration after the duration mark, then the
// texts, each followed by a separator. Empty texts between two adjacent separators are kept.
std::vector<EdfTal> ParseEdfTals(const uint8_t* data, size_t size, const std::string& where)
{
    std::vector<EdfTal> tals;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    const auto bad = [&](const char* what) {
        Fail(ORVOREC_E_DATA, where + ": " + what + " in an annotation list at byte " + std::to_string(at));
    };
    while (at < bytes.size()) {
        if (bytes[at] == '\0') {
            ++at;
            continue;
        }
        if (bytes[at] != '+' && bytes[at] != '-')
            bad("an onset without its sign");
        const size_t end = bytes.find('\0', at);
        if (end == std::string_view::npos)
            bad("no closing NUL");
        const std::string_view tal = bytes.substr(at, end - at);
        const size_t firstSeparator = tal.find(kTalSeparator);
        if (firstSeparator == std::string_view::npos)
            bad("no separator after the onset");
        const std::string_view timing = tal.substr(0, firstSeparator);
        const size_t durationMark = timing.find(kTalDuration);
        EdfTal parsed;
        // Times beyond a few centuries are no times: nan, inf, 1e300.
        constexpr double kLongestSeconds = 1e10;
        // The negated comparison also rejects NaN, which fails every comparison.
        if (!ParseDouble(timing.substr(0, durationMark), parsed.onset) || !(std::fabs(parsed.onset) <= kLongestSeconds))
            bad("an onset that is not a number of seconds");
        if (durationMark != std::string_view::npos && (!ParseDouble(timing.substr(durationMark + 1), parsed.duration) ||
                                                       !(parsed.duration >= 0.0 && parsed.duration <= kLongestSeconds)))
            bad("a duration that is not a number of seconds");
        std::string_view texts = tal.substr(firstSeparator + 1);
        while (!texts.empty()) {
            const size_t next = texts.find(kTalSeparator);
            parsed.texts.emplace_back(texts.substr(0, next));
            // For "a", separator, "b", separator, the texts are "a" and "b"; the final separator
            // adds no empty text.
            texts = next == std::string_view::npos ? std::string_view() : texts.substr(next + 1);
        }
        tals.push_back(std::move(parsed));
        at = end + 1;
    }
    return tals;
}

}  // namespace orvo::rec
