// A capture as CSV: columns time_s, ECG_mV, DC_mV (read back by the CSV
// reader); annotations are not written.
#include <cstdio>

#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

namespace {

class CsvSignalWriter : public SignalWriter {
public:
    explicit CsvSignalWriter(const std::string& path) : path_(path), file_(path)
    {
        file_.Write("time_s,ECG_mV,DC_mV\n");
    }

    void Append(const double* main, const double* dc, size_t count) override
    {
        std::string text;
        char line[96];
        for (size_t i = 0; i < count; ++i, ++written_) {
            const int length = std::snprintf(line, sizeof line, "%.6f,%.9g,%.9g\n",
                                             static_cast<double>(written_) / WRITER_RATE, main[i], dc[i]);
            text.append(line, static_cast<size_t>(length));
        }
        file_.Write(text);
    }

    void Close() override
    {
        if (written_ == 0)
            Fail(ORVOREC_E_STATE, path_ + ": no samples to write");
        file_.Close();
    }

private:
    std::string path_;
    OutputFile file_;
    int64_t written_ = 0;
};

}  // namespace

std::unique_ptr<SignalWriter> OpenCsvWriter(const std::string& path)
{
    return std::make_unique<CsvSignalWriter>(path);
}

}  // namespace orvo::rec
