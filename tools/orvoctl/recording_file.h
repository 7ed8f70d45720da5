// A recording to play as function file or file-with-dc: a text file (one or
// several channels) or a binary file, loaded by the library itself before
// connecting (so their faults are found first), or a recording read through
// liborvo_recordings (CSV, WFDB, EDF: a capture of record or play --record,
// the only kind with a DC channel), read first and handed to the library once
// connected.
#pragma once

#include <string>
#include <vector>

namespace orvoctl {

// The channels of a recording read through liborvo_recordings: the main
// channel (ECG, else the first voltage) and the DC channel of a capture.
struct RecordingChannels {
    double rate = 0.0;
    std::vector<double> main;
    std::vector<double> dc;  // empty without a DC channel
};
// Throws DeviceError for a file that cannot be read (UsageError in a build
// without liborvo_recordings).
RecordingChannels ReadRecordingChannels(const std::string& path);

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
    enum class Kind { MultiChannelText, SingleChannelText, Binary, Recording };
    void LoadText(int channel, const std::string& head);
    void LoadBinary();

    std::string path_;
    bool withDc_;
    bool hasDc_ = false;  // a recording with a DC channel of its own
    Kind kind_ = Kind::SingleChannelText;
    double rate_ = 0.0;
    double count_ = 0.0;
    int channel_ = 0;
    std::string channelName_;
    std::vector<double> main_;
    std::vector<double> dc_;
};

}  // namespace orvoctl
