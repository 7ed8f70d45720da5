// Hostile recordings for the soak: files that liborvo_recordings must refuse
// at once (a FIFO where a file belongs, a signal file outside the header's
// folder, infinite gains, absurd rates, a line without end) or read with a
// warning (a CSV cut in its last row), opened and read again and again, so
// that a leaked descriptor, thread or buffer shows in the soak's columns.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "orvo_recordings.h"

struct HostileRecording {
    std::string path;
    bool opens;  // read with a warning rather than refused
};

inline std::vector<HostileRecording> MakeHostileRecordings(const std::string& dir)
{
    const auto text = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir + "/" + name, std::ios::binary) << content;
        return dir + "/" + name;
    };
    mkfifo((dir + "/fifo.edf").c_str(), 0600);
    mkfifo((dir + "/fifo.dat").c_str(), 0600);
    text("short.dat", std::string(64, '\x01'));
    std::vector<HostileRecording> files = {
        {dir + "/fifo.edf", false},
        {text("fifo.hea", "fifo 1 360 10\nfifo.dat 16 200 16 0 0\n"), false},
        {text("escape.hea", "escape 1 360 10\n../escape.dat 16 200 16 0 0\n"), false},
        {text("infinite.hea", "infinite 1 360 10\nshort.dat 16 1e-308 16 0 0\n"), false},
        {text("fast.hea", "fast 1 1e15 10\nshort.dat 16 200 16 0 0\n"), false},
        {text("nan.csv", "time_s,ECG_mV\n0,1\nnan,2\n"), false},
        {text("long-line.csv", "time_s,ECG_mV\n0," + std::string(size_t(2) << 20, '1') + "\n"), false},
        {text("torn.csv", "time_s,ECG_mV,DC_mV\n0,1,0\n0.000025,2,0\n0.000050,3"), true},
    };
    return files;
}

// Opens the file and reads every sample of its first signal; whether it opened.
inline bool ReadHostileRecording(const std::string& path)
{
    ORVORecord* record = ORVORecOpen(path.c_str(), nullptr);
    if (record == nullptr)
        return false;
    ORVORecSignalInfo info{};
    std::vector<double> block(4096);
    if (ORVORecGetSignalInfo(record, 0, &info) == ORVOREC_OK)
        for (int64_t first = 0; first < info.length; first += static_cast<int64_t>(block.size()))
            ORVORecReadPhysical(record, 0, first, static_cast<int64_t>(block.size()), block.data());
    ORVORecClose(record);
    return true;
}
