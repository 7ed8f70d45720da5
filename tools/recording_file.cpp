/*
 * Opens a recording named on the command line, decides how it has to be loaded and reports what it
 * holds. The constructor reads the file's first 4096 bytes and picks a kind. Names and first lines
 * that ReadThroughRecordings accepts are read whole through ReadRecordingChannels into main_ and
 * dc_. A .bin name goes to LoadECGBin, and anything else goes to LoadECGtxt, either as one channel
 * or as the chosen channel of a multi-channel text file. Binary and text kinds are loaded inside
 * the library during construction, while the Recording kind keeps its samples here until HandOver
 * passes them to ORVOLoadRawData.
 */
#include "orvoctl/recording_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvo.h"
#include "orvoctl/errors.h"
#include "orvoctl/library_path.h"
#include "orvoctl/option_parser.h"
#include "orvoctl/progress.h"

namespace orvoctl {

namespace {

constexpr double kMinRate = 100.0;  // samples/s the player takes from host memory and text files
// Upper end of the accepted rate range. It bounds Recording files in the constructor and is quoted
// in the message for text error -2.
constexpr double kMaxRate = ORVO_STREAM_SAMPLES_PER_S;

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first so that text.size() - end.size() never wraps below zero. The match
    // is case-sensitive, which is why callers list upper- and lower-case suffixes.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

constexpr size_t kHeadBytes = 4096;  // the first lines looked at to know the kind of file

// The first bytes of a regular file, opened without waiting (a FIFO or a
// device given as a recording is refused at once, never read).
std::string Head(const std::string& path)
{
    // O_NONBLOCK lets open return at once even on a FIFO with no writer; the fstat test below then
    // refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw DeviceError("cannot read the recording " + path + ": " + std::strerror(errno));
    struct stat info {};
    // A failed fstat is treated like a non-regular file, and the descriptor is closed before
    // either throw.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw DeviceError("cannot read the recording " + path + ": not a regular file");
    }
    std::string head(kHeadBytes, '\0');
    const ssize_t got = read(fd, head.data(), head.size());
    close(fd);
    // There is a single read: a read error or an empty file gives an empty head, and a short read
    // keeps only the bytes that came.
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return head;
}

// Splits head on '\n' into at most count lines, trimming trailing '\r' and spaces so CRLF files
// look like LF ones. For example "250\r\n3 \nI,II" with count 4 gives "250", "3" and "I,II". A
// final line without a newline is kept, even if the 4096-byte cut ends it mid-line.
std::vector<std::string> FirstLines(const std::string& head, size_t count)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (lines.size() < count && at < head.size()) {
        const size_t end = head.find('\n', at);
        std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return lines;
}

// A file that liborvo_recordings reads rather than the library's own loaders:
// by its name, or a CSV whose first line names a time_s column.
bool ReadThroughRecordings(const std::string& path, const std::string& head)
{
    // Only these exact spellings match, so a name ending in .Csv is accepted only by the
    // first-line test below.
    for (const char* suffix : {".csv", ".tsv", ".hea", ".edf", ".bdf", ".CSV", ".EDF", ".HEA"})
        if (EndsWith(path, suffix))
            return true;
    const auto lines = FirstLines(head, 1);
    // Any occurrence of time_s in the first line counts, as in a header "time_s,ECG_mV".
    return !lines.empty() && lines[0].find("time_s") != std::string::npos;
}

// Returns field number index of a comma-separated line, with 0 the text before the first comma.
// For "I,II,V1" and index 1, start becomes 2 and the next comma is at 4, giving "II". The last
// field runs to the end of the line, and a line with too few fields gives an empty string.
std::string NthField(const std::string& line, int index)
{
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = line.find(',', start);
        if (start == std::string::npos)
            return "";
        ++start;
    }
    return line.substr(start, line.find(',', start) - start);
}

bool IsWholeNumber(const std::string& text)
{
    long value = 0;
    return ParseWholeNumber(text, value);
}

bool IsNumber(const std::string& text)
{
    double value = 0.0;
    return ParseNumber(text, value);
}

// LoadECGtxt opens its UTF-8 path through the same low-byte narrowing, which
// changes any non-ASCII character: such a path is reached through a link.
class AsciiPath {
public:
    // At the first byte at or above 0x80, the path gets a fresh directory under /tmp holding a
    // link recording.txt to its absolute path; otherwise nothing is made and get() returns the
    // path as given. If mkdtemp fails nothing is kept. If realpath or symlink fails, the link is
    // dropped but the empty directory is remembered so the destructor still removes it.
    explicit AsciiPath(const std::string& path) : path_(path)
    {
        for (unsigned char c : path)
            if (c >= 0x80) {
                char directory[] = "/tmp/orvoctl-XXXXXX";
                if (mkdtemp(directory) == nullptr)
                    return;
                directory_ = directory;
                char* absolute = realpath(path.c_str(), nullptr);
                link_ = directory_ + "/recording.txt";
                if (absolute == nullptr || symlink(absolute, link_.c_str()) != 0)
                    link_.clear();
                std::free(absolute);
                return;
            }
    }
    ~AsciiPath()
    {
        // The link goes first because rmdir removes only an empty directory.
        if (!link_.empty())
            unlink(link_.c_str());
        if (!directory_.empty())
            rmdir(directory_.c_str());
    }
    std::string get() const { return link_.empty() ? path_ : link_; }

private:
    std::string path_;
    std::string directory_;
    std::string link_;
};

// Turns a negative LoadECGtxt result into the end of an error sentence. LoadText also uses the -2
// text for its own check of the first line, and an unknown code is shown as its number.
std::string TextLoadFailure(int result)
{
    switch (result) {
    case -1:
        return "cannot be opened";
    case -2:
        return "has no sample rate in its first line, or one outside " + FormatNumber(kMinRate) + ".." +
               FormatNumber(kMaxRate) + " samples/s";
    case -3:
        return "has no sample count in its second line";
    case -4:
        return "has no channel count in its third line (or memory ran out)";
    case -5:
        return "has no channel names in its fourth line";
    case -6:
        return "does not fit in memory";
    case -7:
        return "has a data line with fewer fields than the channel needs";
    default:
        return "does not load (" + std::to_string(result) + ")";
    }
}

// Does the same for LoadECGBin results; codes not listed are shown as their number.
std::string BinaryLoadFailure(int result)
{
    switch (result) {
    case -1:
        return "cannot be opened";
    case -2:
        return "has a sample rate outside 30..5000 samples/s";
    case -3:
        return "has a sample count outside 1..20000000";
    case -4:
        return "does not fit in memory";
    default:
        return "does not load (" + std::to_string(result) + ")";
    }
}

}  // namespace

RecordingFile::RecordingFile(const std::string& path, int channel, bool withDc) : path_(path), withDc_(withDc)
{
    // Head runs first for every kind, so a missing, unreadable or non-regular file is refused
    // before any loader sees it.
    const std::string head = Head(path);
    // The Recording test comes first, so a .bin name whose first line holds time_s is still read
    // as a recording.
    if (ReadThroughRecordings(path, head))
        kind_ = Kind::Recording;
    else if (EndsWith(path, ".bin"))
        kind_ = Kind::Binary;
    // A negative channel means --channel was not given.
    if (channel >= 0 && (kind_ == Kind::Recording || kind_ == Kind::Binary))
        throw UsageError("--channel applies to multi-channel text files only");
    if (withDc && kind_ != Kind::Recording)
        throw UsageError("file-with-dc needs a recording with a DC channel: one written by record or play --record");

    if (kind_ == Kind::Recording) {
        RecordingChannels recording = ReadRecordingChannels(path);
        if (withDc && recording.dc.empty())
            throw UsageError("file-with-dc needs a recording with a DC channel: " + path + " has none");
        if (recording.rate < kMinRate || recording.rate > kMaxRate)
            throw DeviceError(path + " has " + FormatNumber(recording.rate) + " samples/s; the player takes " +
                              FormatNumber(kMinRate) + ".." + FormatNumber(kMaxRate) + " samples/s");
        rate_ = recording.rate;
        // The count is taken before main_ is moved from recording.main.
        count_ = static_cast<double>(recording.main.size());
        main_ = std::move(recording.main);
        hasDc_ = !recording.dc.empty();
        // Without a DC channel, dc_ is zeros of main_'s length, so HandOver can always pass two
        // arrays of the same length.
        dc_ = hasDc_ ? std::move(recording.dc) : std::vector<double>(main_.size(), 0.0);
    } else if (kind_ == Kind::Binary) {
        LoadBinary();
    } else {
        LoadText(channel, head);
    }
}

void RecordingFile::LoadText(int channel, const std::string& head)
{
    const auto lines = FirstLines(head, 4);
    // A multi-channel header has four lines: the rate, then a second line, then a whole-number
    // third line for the channel count, then a fourth line that is not a number (the channel
    // names). "500\n12000\n3\nI,II,III" qualifies with 3 channels. "500\n0.1\n0.2\n0.3" does not,
    // because its fourth line is a number.
    const bool multiChannel = lines.size() == 4 && IsWholeNumber(lines[2]) && !IsNumber(lines[3]);
    if (channel >= 0 && !multiChannel)
        throw UsageError("--channel applies to multi-channel text files only; " + path_ + " has one channel");
    if (lines.empty() || !IsNumber(lines[0]))
        throw DeviceError("the recording " + path_ + " " + TextLoadFailure(-2));
    rate_ = std::atof(lines[0].c_str());

    // ascii must stay in scope until LoadECGtxt returns, since its destructor removes the link the
    // load opens.
    const AsciiPath ascii(path_);
    std::string loadPath = ascii.get();
    int result = 0;
    {
        // The ticker lives only for this block, so it has stopped before the result is checked and
        // reported.
        ProgressTicker ticker("loading " + path_);
        if (multiChannel) {
            kind_ = Kind::MultiChannelText;
            channel_ = channel < 0 ? 0 : channel;
            const int channels = std::atoi(lines[2].c_str());
            // channel_ is already at least 0 here, so only the upper end from the header's count
            // needs checking: with 3 channels, --channel 3 is refused.
            if (channel_ >= channels)
                throw UsageError("--channel must be 0.." + std::to_string(channels - 1) + " for " + path_ +
                                 " (it has " + std::to_string(channels) + " channels)");
            // This is empty when the fourth line has fewer names than the channel index.
            channelName_ = NthField(lines[3], channel_);
            result = LoadECGtxt(loadPath.data(), channel_);
        } else {
            result = LoadECGtxt(loadPath.data());
        }
    }
    // 0 means the file loaded but held no samples; negative values are the loader's error codes.
    if (result <= 0)
        throw DeviceError("the recording " + path_ + " " +
                          (result == 0 ? "holds no samples" : TextLoadFailure(result)));
    // A first line such as 0 or -250 passes IsNumber, so the rate is checked again once the load
    // has succeeded. The negated comparison also refuses NaN.
    if (!(rate_ > 0.0))
        throw DeviceError("the recording " + path_ + " " + TextLoadFailure(-2));
    count_ = result;
}

void RecordingFile::LoadBinary()
{
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    unsigned char header[2] = {0, 0};
    const bool haveRate = file != nullptr && std::fread(header, 1, 2, file) == 2;
    if (file != nullptr)
        std::fclose(file);
    // The first two bytes are read as a big-endian 16-bit rate: bytes 0x01 0xF4 give 500. A file
    // that cannot be opened or is shorter than two bytes leaves rate_ at 0, and the load result
    // below decides whether it is refused.
    rate_ = haveRate ? (header[0] << 8 | header[1]) : 0;
    int result = 0;
    {
        ProgressTicker ticker("loading " + path_);
        result = LoadECGBin(LibraryPath(path_).c_str());
    }
    if (result <= 0)
        throw DeviceError("the recording " + path_ + " " +
                          (result == 0 ? "holds no samples" : BinaryLoadFailure(result)));
    count_ = result;
}

void RecordingFile::HandOver()
{
    // The other kinds were loaded into the library by the constructor, so only a Recording has
    // anything to pass here.
    if (kind_ != Kind::Recording)
        return;
    RAW_ECG_DATA raw{rate_, static_cast<int32_t>(main_.size()), main_.data(), dc_.data()};
    const int result = ORVOLoadRawData(&raw);
    // The library must report taking every sample; any other result, negative or short, is thrown
    // with its value.
    if (result != static_cast<int>(main_.size()))
        throw DeviceError("the library did not take the recording " + path_ + " (" + std::to_string(result) + ")");
}

std::string RecordingFile::Describe() const
{
    char figures[96];
    // The text is cut to fit the 96-byte buffer if it is longer, and count_ is printed with no
    // decimals.
    std::snprintf(figures, sizeof figures, "%.0f samples at %s samples/s, %.3f s", count_, FormatNumber(rate_).c_str(),
                  periodSeconds());
    std::string text = path_ + " (" + figures;
    if (kind_ == Kind::MultiChannelText)
        text += ", channel " + std::to_string(channel_) + (channelName_.empty() ? "" : " " + channelName_);
    // A recording with a DC channel states whether that channel is played.
    if (kind_ == Kind::Recording && hasDc_)
        text += withDc_ ? ", with its DC channel" : ", its main channel only: file-with-dc plays the DC channel too";
    return text + ")";
}

}  // namespace orvoctl
