// A recording to play as function file or file-with-dc: a text file (one or
// several channels), a binary file, or a CSV written by "play --record".
// Text and binary files are loaded by the library before connecting, so their
// faults are found first; a CSV (the only kind with a DC channel) is read
// first and handed to the library once connected.
#pragma once

#include <string>
#include <vector>

namespace orvoctl {

class RecordingFile {
public:
    // channel: the column of a multi-channel text file, -1 when not given.
    // Throws UsageError for a wrong channel or a file that cannot carry the
    // DC channel asked for, DeviceError for a file that does not load.
    RecordingFile(const std::string& path, int channel, bool withDc);

    // Hands a CSV recording to the library (after connecting).
    void HandOver();

    double periodSeconds() const { return count_ / rate_; }
    std::string Describe() const;

private:
    enum class Kind { MultiChannelText, SingleChannelText, Binary, Csv };
    void LoadText(int channel);
    void LoadBinary();

    std::string path_;
    bool withDc_;
    Kind kind_ = Kind::SingleChannelText;
    double rate_ = 0.0;
    double count_ = 0.0;
    int channel_ = 0;
    std::string channelName_;
    std::vector<double> main_;
    std::vector<double> dc_;
};

}  // namespace orvoctl
