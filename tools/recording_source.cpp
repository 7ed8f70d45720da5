/*
 * Wraps one recordings handle from the ORVORec API for playing a section on the device. The
 * constructor opens the file with options taken from the command line and reads its info.
 * ChooseSection then fixes the signal, start, length, looping and range handling, and Play hands
 * that section to ORVORecPlay and switches the device output to the file function. The destructor
 * stops playback before closing the handle. ThrowRecordingsFailure turns the library's last error
 * into a usage or device error, and ReadRecordingChannels reuses a RecordingSource with empty
 * options to read whole main and DC signals in millivolts.
 */
#include "orvoctl/recording_source.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "orvoctl/errors.h"
#include "orvoctl/play_loop.h"
#include "orvoctl/play_settings.h"
#include "orvoctl/progress.h"
#include "orvoctl/record_options.h"

namespace orvoctl {

namespace {

// The longest annotator suffix that still leaves room for the terminating zero in the fixed
// annotator field.
constexpr size_t kMaxAnnotatorLength = sizeof(ORVORecOpenOptions{}.annotator) - 1;

std::string Seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string formatted = text;
    formatted.erase(formatted.find_last_not_of('0') + 1);
    if (formatted.back() == '.')
        formatted.pop_back();
    return formatted + " s";
}

void CopyText(char* target, size_t size, const std::string& text)
{
    // snprintf cuts text to size - 1 characters and always terminates, so an over-long --units is
    // shortened rather than refused.
    std::snprintf(target, size, "%s", text.c_str());
}

std::string Annotator(const ParsedOptions& options)
{
    // Without --annotator the atr annotation file is asked for; "none" becomes an empty suffix.
    if (!options.has("--annotator"))
        return "atr";
    const std::string name = options.text("--annotator");
    if (name == "none")
        return "";
    // The name must fit the field, and every character must be a letter, digit or underscore.
    bool plain = name.size() <= kMaxAnnotatorLength;
    for (unsigned char c : name)
        plain = plain && (std::isalnum(c) != 0 || c == '_');
    if (!plain)
        throw UsageError("--annotator must be a file suffix of 1.." + std::to_string(kMaxAnnotatorLength) +
                         " letters, digits or underscores (atr, qrs, ...) or none, not '" + name + "'");
    return name;
}

ORVORecOpenOptions OpenOptions(const ParsedOptions& options)
{
    ORVORecOpenOptions open;
    // Starts from the library defaults, then applies only what the command line sets; csvRate
    // stays 0 when --rate is absent.
    ORVORecDefaultOpenOptions(&open);
    open.csvRate = options.numberOr("--rate", 0.0);
    if (options.has("--units"))
        CopyText(open.csvUnits, sizeof open.csvUnits, options.text("--units"));
    CopyText(open.annotator, sizeof open.annotator, Annotator(options));
    return open;
}

}  // namespace

void ThrowRecordingsFailure(const std::string& what)
{
    const std::string message = what + ": " + ORVORecLastError();
    // Argument, non-voltage, too-long and range errors come from what the user asked for and
    // become UsageError; every other code becomes DeviceError. The function always throws.
    switch (ORVORecLastErrorCode()) {
    case ORVOREC_E_ARGUMENT:
    case ORVOREC_E_NOT_VOLTAGE:
    case ORVOREC_E_TOO_LONG:
    case ORVOREC_E_RANGE:
        throw UsageError(message);
    default:
        throw DeviceError(message);
    }
}

RecordingSource::RecordingSource(const std::string& path, const ParsedOptions& options) : path_(path)
{
    const ORVORecOpenOptions open = OpenOptions(options);
    {
        const ProgressTicker ticker("reading " + path);
        record_ = ORVORecOpen(path.c_str(), &open);
    }
    if (record_ == nullptr) {
        // An argument error with no --rate given is reported as the library's own message followed
        // by a hint to add --rate.
        if (ORVORecLastErrorCode() == ORVOREC_E_ARGUMENT && !options.has("--rate"))
            throw UsageError(std::string("the recording ") + ORVORecLastError() +
                             " with --rate R (1..100000 samples/s)");
        ThrowRecordingsFailure("cannot read the recording " + path);
    }
    // info_ must be filled here, since the signal count read by the methods below comes from it.
    if (ORVORecGetInfo(record_, &info_) != ORVOREC_OK)
        ThrowRecordingsFailure("cannot read the recording " + path);
}

ORVORecSignalInfo RecordingSource::Signal(int index) const
{
    ORVORecSignalInfo signal{};
    if (ORVORecGetSignalInfo(record_, index, &signal) != ORVOREC_OK)
        ThrowRecordingsFailure(path_);
    return signal;
}

ORVORecSegment RecordingSource::Segment(int index) const
{
    ORVORecSegment segment{};
    if (ORVORecGetSegment(record_, index, &segment) != ORVOREC_OK)
        ThrowRecordingsFailure(path_);
    return segment;
}

std::string RecordingSource::SignalList() const
{
    std::string list;
    // Builds text such as "0 MLII, 1 V5"; each Signal call can itself throw.
    for (int i = 0; i < info_.signalCount; ++i)
        list += (i > 0 ? ", " : "") + std::to_string(i) + " " + Signal(i).name;
    return list;
}

int RecordingSource::FindSignal(const std::string& nameOrIndex) const
{
    // The library resolves the text, so it may be a signal name or an index.
    const int index = ORVORecFindSignal(record_, nameOrIndex.c_str());
    if (index < 0)
        throw UsageError("--signal: " + path_ + " has no signal '" + nameOrIndex + "'; its signals are " +
                         SignalList());
    return index;
}

int RecordingSource::FirstVoltage() const
{
    for (int i = 0; i < info_.signalCount; ++i)
        if (Signal(i).isVoltage != 0)
            return i;
    // With no voltage signal, index 0 is returned, and ChooseSection then needs --force to play
    // it.
    return 0;
}

void RecordingSource::ChooseSection(const ParsedOptions& options)
{
    if (info_.signalCount < 1)
        throw DeviceError(path_ + " holds no signal to play");
    signal_ = options.has("--signal") ? FindSignal(options.text("--signal")) : FirstVoltage();
    const ORVORecSignalInfo signal = Signal(signal_);
    force_ = options.has("--force");
    if (signal.isVoltage == 0 && !force_)
        throw UsageError(std::string("signal '") + signal.name + "' of " + path_ + " is in '" + signal.units +
                         "', not a voltage: --force plays its values as mV");
    if (signal.length < 1 || !(signal.rate > 0.0))
        throw DeviceError(std::string("signal '") + signal.name + "' of " + path_ + " has no samples");
    // For example, 650000 samples at 360 samples/s last about 1805.6 s, so --start 1800 leaves at
    // most 5.6 s.
    const double duration = static_cast<double>(signal.length) / signal.rate;
    start_ = options.numberOr("--start", 0.0);
    if (start_ >= duration)
        throw UsageError("--start must lie within signal '" + std::string(signal.name) + "' of " + path_ +
                         ": 0 to below " + Seconds(duration) + ", not " + FormatNumber(start_) + " s");
    // Without --seconds the section runs to the end of the signal, and a longer --seconds is cut
    // there too.
    seconds_ = std::min(options.numberOr("--seconds", duration), duration - start_);
    loop_ = options.has("--loop");
    if (options.has("--fit-baseline") && StrictStream())
        throw UsageError("--fit-baseline and --strict do not go together");
    // Strict range handling takes precedence, then --fit-baseline; clipping is the default.
    range_ = StrictStream()                  ? ORVOREC_RANGE_STRICT
             : options.has("--fit-baseline") ? ORVOREC_RANGE_FIT
                                             : ORVOREC_RANGE_CLIP;
}

std::string RecordingSource::DescribeSection() const
{
    // Reads like "MLII of rec.hea, 10..20 s".
    return std::string(Signal(signal_).name) + " of " + path_ + ", " + FormatNumber(start_) + ".." +
           FormatNumber(start_ + seconds_) + " s";
}

ORVORecPlayInfo RecordingSource::Play()
{
    // The play options start from the library defaults and take the choices made in ChooseSection,
    // which must run first.
    ORVORecPlayOptions options;
    ORVORecDefaultPlayOptions(&options);
    options.start = start_;
    options.seconds = seconds_;
    options.loop = loop_ ? 1 : 0;
    options.force = force_ ? 1 : 0;
    options.range = range_;
    ORVORecPlayInfo played{};
    {
        const ProgressTicker ticker("reading " + DescribeSection());
        if (ORVORecPlay(record_, signal_, &options, &played) != ORVOREC_OK)
            ThrowRecordingsFailure("playing " + DescribeSection());
    }
    // The range is reported once the section is loaded, and only then is the device output
    // switched to play the file data.
    PrintRange(played);
    CheckSetter(ORVOSetOutputFunction(FUNC_FILE), "the playback");
    return played;
}

RecordingSource::~RecordingSource()
{
    // Playback is stopped before the handle it reads from is closed; ORVORecStopPlay takes no
    // handle.
    ORVORecStopPlay();
    ORVORecClose(record_);
}

void RecordingSource::PrintPlayback() const
{
    ORVORecPlayStatus status{};
    if (ORVORecGetPlayStatus(&status) != ORVOREC_OK) {
        // A failed status call is printed unless its code is ORVOREC_E_STATE. It is never thrown,
        // and nothing more is printed.
        if (ORVORecLastErrorCode() != ORVOREC_E_STATE)
            std::fprintf(stderr, "orvoctl: %s\n", ORVORecLastError());
        return;
    }
    if (status.underruns > 0)
        std::printf("the feeder fell behind %lld times: %lld output samples (%.3f s) held the last sample\n",
                    static_cast<long long>(status.underruns), static_cast<long long>(status.missed),
                    static_cast<double>(status.missed) / ORVO_STREAM_SAMPLES_PER_S);
}

PlayWait RecordingWait(const RecordingSource& source)
{
    PlayWait wait;
    // A looping section never ends by itself, so it is marked as unable to end and gets no
    // expected length.
    wait.mayEnd = !source.loops();
    wait.expectedSeconds = source.loops() ? 0.0 : source.sectionSeconds();
    wait.label = "playing " + source.DescribeSection();
    return wait;
}

void PrintRange(const ORVORecPlayInfo& played)
{
    // A non-zero shift is printed with its sign flipped.
    if (played.baselineShift != 0.0)
        std::printf("the section spans %s..%s mV: its baseline is shifted by %s mV to fit the device's +-5.12 mV\n",
                    FormatNumber(played.minimum).c_str(), FormatNumber(played.maximum).c_str(),
                    FormatNumber(-played.baselineShift).c_str());
    if (played.clipped > 0)
        std::printf("%lld samples of the section lie outside the device's +-5.12 mV (%s..%s mV): the device clips "
                    "them (--fit-baseline shifts the baseline, --strict refuses)\n",
                    static_cast<long long>(played.clipped), FormatNumber(played.minimum).c_str(),
                    FormatNumber(played.maximum).c_str());
    // Flushed at once so these notes appear before later output.
    std::fflush(stdout);
}

void PrintResampling(const ORVORecPlayInfo& played)
{
    // A count of 0 or less means there is nothing to report.
    if (played.count <= 0)
        return;
    std::printf("resampled from %s to %s samples/s (%lld samples a pass)\n", FormatNumber(played.sourceRate).c_str(),
                FormatNumber(played.rate).c_str(), static_cast<long long>(played.count));
}

}  // namespace orvoctl

namespace orvoctl {

namespace {

// The index of the first signal named one of names that is a voltage; -1.
int VoltageNamed(ORVORecord* record, std::initializer_list<const char*> names)
{
    // Names are tried in the order given; a name that exists but is not a voltage is passed over
    // for the next.
    for (const char* name : names) {
        const int index = ORVORecFindSignal(record, name);
        ORVORecSignalInfo info{};
        if (index >= 0 && ORVORecGetSignalInfo(record, index, &info) == ORVOREC_OK && info.isVoltage != 0)
            return index;
    }
    return -1;
}

std::vector<double> ReadSignal(ORVORecord* record, int index, const std::string& path)
{
    ORVORecSignalInfo info{};
    ORVORecGetSignalInfo(record, index, &info);
    std::vector<double> samples(static_cast<size_t>(info.length));
    // All samples are read in one call as millivolts; anything short of info.length is a failure.
    if (ORVORecReadMillivolts(record, index, 0, info.length, samples.data(), 0) != info.length)
        ThrowRecordingsFailure("cannot read the recording " + path);
    return samples;
}

}  // namespace

RecordingChannels ReadRecordingChannels(const std::string& path)
{
    // With no options, the defaults of OpenOptions apply: the atr annotator and no --rate.
    const ParsedOptions none = ParseOptions({}, RecordInfoOptionRules(), "play");
    // source keeps the handle open for every read below and closes it when the function returns.
    const RecordingSource source(path, none);
    // handle() gives a const pointer, while these calls take a non-const one.
    auto* record = const_cast<ORVORecord*>(source.handle());
    // Named main channels are preferred; the loop then falls back to the first voltage signal in
    // index order.
    int main = VoltageNamed(record, {"ECG", "ECG_mV", "main_mV"});
    for (int i = 0; main < 0 && i < source.info().signalCount; ++i)
        if (source.Signal(i).isVoltage != 0)
            main = i;
    if (main < 0)
        throw DeviceError("the recording " + path + " holds no signal in volts to play");
    RecordingChannels channels;
    channels.rate = source.Signal(main).rate;
    channels.main = ReadSignal(record, main, path);
    const int dc = VoltageNamed(record, {"DC", "DC_mV"});
    // A DC channel is used only when it is a voltage, differs from main and has the same rate, so
    // both arrays line up sample for sample.
    if (dc >= 0 && dc != main && source.Signal(dc).rate == channels.rate)
        channels.dc = ReadSignal(record, dc, path);
    // A DC array is cut or zero-padded to main's length; with no DC it stays empty.
    channels.dc.resize(channels.dc.empty() ? 0 : channels.main.size(), 0.0);
    return channels;
}

}  // namespace orvoctl
