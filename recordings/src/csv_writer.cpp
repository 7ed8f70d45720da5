// A capture as CSV: columns time_s, ECG_mV, DC_mV (read back by the CSV
// reader); annotations are not written. Rows go out whole, a block at a
// time, so a writer killed in the middle leaves no row cut in two.
#include <charconv>

#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/signal_writer.h"

namespace orvo::rec {

namespace {

class CsvSignalWriter : public SignalWriter {
public:
    CsvSignalWriter(const std::string& path, double rate) : SignalWriter(rate), path_(path), file_(path)
    {
        file_.Write("time_s,ECG_mV,DC_mV\n");
    }

    void Append(const double* main, const double* dc, size_t count) override
    {
        text_.clear();
        char line[96];
        char* const end = line + sizeof line;
        for (size_t i = 0; i < count; ++i, ++written_) {
            char* out =
                std::to_chars(line, end, static_cast<double>(written_) / rate(), std::chars_format::fixed, 6).ptr;
            *out++ = ',';
            out = std::to_chars(out, end, main[i], std::chars_format::general, 9).ptr;
            *out++ = ',';
            out = std::to_chars(out, end, dc[i], std::chars_format::general, 9).ptr;
            *out++ = '\n';
            text_.append(line, static_cast<size_t>(out - line));
        }
        file_.Write(text_);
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
    std::string text_;  // the rows of one block
    int64_t written_ = 0;
};

}  // namespace

std::unique_ptr<SignalWriter> OpenCsvWriter(const std::string& path, double rate)
{
    return std::make_unique<CsvSignalWriter>(path, rate);
}

}  // namespace orvo::rec
