#include "orvoctl/recording_source.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "orvoctl/errors.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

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
    std::snprintf(target, size, "%s", text.c_str());
}

std::string Annotator(const ParsedOptions& options)
{
    if (!options.has("--annotator"))
        return "atr";
    const std::string name = options.text("--annotator");
    if (name == "none")
        return "";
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
    switch (ORVORecLastErrorCode()) {
    case ORVOREC_E_ARGUMENT:
    case ORVOREC_E_NOT_VOLTAGE:
    case ORVOREC_E_TOO_LONG:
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
        if (ORVORecLastErrorCode() == ORVOREC_E_ARGUMENT && !options.has("--rate"))
            throw UsageError(std::string("the recording ") + ORVORecLastError() +
                             " with --rate R (1..1000000 samples/s)");
        ThrowRecordingsFailure("cannot read the recording " + path);
    }
    if (ORVORecGetInfo(record_, &info_) != ORVOREC_OK)
        ThrowRecordingsFailure("cannot read the recording " + path);
}

RecordingSource::~RecordingSource()
{
    ORVORecClose(record_);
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
    for (int i = 0; i < info_.signalCount; ++i)
        list += (i > 0 ? ", " : "") + std::to_string(i) + " " + Signal(i).name;
    return list;
}

int RecordingSource::FindSignal(const std::string& nameOrIndex) const
{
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
    const double duration = static_cast<double>(signal.length) / signal.rate;
    start_ = options.numberOr("--start", 0.0);
    if (start_ >= duration)
        throw UsageError("--start must lie within signal '" + std::string(signal.name) + "' of " + path_ +
                         ": 0 to below " + Seconds(duration) + ", not " + FormatNumber(start_) + " s");
    seconds_ = std::min(options.numberOr("--seconds", duration), duration - start_);
    loop_ = options.has("--loop");
    if (ORVORecChoosePlayRate(seconds_, 0) == 0.0) {
        const double longest = ORVOREC_PLAY_DEFAULT_MAX_SAMPLES / 1000.0;
        throw UsageError("a section of " + Seconds(seconds_) +
                         " is too long to play at once: liborvo holds 16 bytes "
                         "per sample, so at most " +
                         Seconds(longest) + " play (at 1000 samples/s); give --seconds");
    }
}

std::string RecordingSource::DescribeSection() const
{
    return std::string(Signal(signal_).name) + " of " + path_ + ", " + FormatNumber(start_) + ".." +
           FormatNumber(start_ + seconds_) + " s";
}

ORVORecPlayInfo RecordingSource::Play()
{
    ORVORecPlayOptions options;
    ORVORecDefaultPlayOptions(&options);
    options.start = start_;
    options.seconds = seconds_;
    options.loop = loop_ ? 1 : 0;
    options.force = force_ ? 1 : 0;
    options.startOutput = 1;
    ORVORecPlayInfo played{};
    const ProgressTicker ticker("loading " + DescribeSection());
    if (ORVORecPlay(record_, signal_, &options, &played) != ORVOREC_OK)
        ThrowRecordingsFailure("playing " + DescribeSection());
    return played;
}

PlayWait RecordingWait(const RecordingSource& source)
{
    PlayWait wait;
    wait.mayEnd = !source.loops();
    wait.expectedSeconds = source.loops() ? 0.0 : source.sectionSeconds();
    wait.label = "playing " + source.DescribeSection();
    return wait;
}

void PrintResampling(const ORVORecPlayInfo& played)
{
    if (played.count <= 0)
        return;
    std::printf("resampled from %s to %s samples/s (%d samples)\n", FormatNumber(played.sourceRate).c_str(),
                FormatNumber(played.rate).c_str(), played.count);
    if (played.clipped > 0)
        std::printf("%lld samples beyond +-5 mV were limited to it by the library\n",
                    static_cast<long long>(played.clipped));
}

}  // namespace orvoctl
