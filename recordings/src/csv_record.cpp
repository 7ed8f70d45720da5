// A CSV recording: one column per signal, an optional header row (with units
// as "name (mV)", "name [uV]" or in a second row), and either a time column
// or a sample rate given by the caller.
#include <cmath>
#include <limits>
#include <memory>

#include "recordings/csv_table.h"
#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/record.h"
#include "recordings/text.h"

namespace orvo::rec {

namespace {

constexpr int64_t kMaxCsvBytes = int64_t(2) << 30;
constexpr size_t kDetectionLines = 20;
constexpr size_t kMaxColumns = 4096;

struct Column {
    std::string name;
    std::string units;
};

// "ECG (mV)" or "ECG [mV]": the name and the units.
Column SplitNameAndUnits(const std::string& header)
{
    const std::string_view text = TrimView(header);
    if (!text.empty() && (text.back() == ')' || text.back() == ']')) {
        const char open = text.back() == ')' ? '(' : '[';
        const size_t at = text.rfind(open);
        if (at != std::string_view::npos && at > 0)
            return Column{std::string(TrimView(text.substr(0, at))),
                          std::string(TrimView(text.substr(at + 1, text.size() - at - 2)))};
    }
    return Column{std::string(text), std::string()};
}

// Seconds per unit of a time column, from its name and units; 0 when the
// column is not a time column.
double TimeScale(const Column& column)
{
    const std::string name = Lower(column.name);
    const std::string units = Lower(column.units);
    const bool timeName = name == "time" || name == "t" || name == "elapsed time" || name == "timestamp" ||
                          name == "sec" || name == "seconds" || name == "time_s" || name == "time_ms" || name == "ms";
    if (!timeName)
        return 0.0;
    if (units == "ms" || name == "time_ms" || name == "ms")
        return 1e-3;
    if (units == "us" || units == "\xC2\xB5s")
        return 1e-6;
    return 1.0;
}

bool IsIndexName(const std::string& name)
{
    const std::string lower = Lower(name);
    return lower == "sample" || lower == "sample #" || lower == "samples" || lower == "index" || lower == "n";
}

bool AllText(const CsvRow& row, char delimiter)
{
    for (const auto& field : row.fields) {
        double ignored = 0.0;
        if (field.empty() || ParseCsvNumber(field, delimiter, ignored))
            return false;
    }
    return true;
}

bool AnyText(const CsvRow& row, char delimiter)
{
    for (const auto& field : row.fields) {
        double ignored = 0.0;
        if (!field.empty() && !ParseCsvNumber(field, delimiter, ignored))
            return true;
    }
    return false;
}

class CsvRecord : public Record {
public:
    CsvRecord(const std::string& path, const ORVORecOpenOptions& options) : path_(path)
    {
        const Bytes bytes = ReadWholeFile(path, kMaxCsvBytes);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        delimiter_ = options.csvDelimiter != 0 ? static_cast<char>(options.csvDelimiter)
                                               : DetectCsvDelimiter(CsvContentLines(text, kDetectionLines));
        if (delimiter_ != ',' && delimiter_ != ';' && delimiter_ != '\t')
            Fail(ORVOREC_E_ARGUMENT, "the CSV delimiter must be ',', ';' or tab");
        const std::vector<CsvRow> rows = SplitCsvRows(text, delimiter_);
        if (rows.empty())
            Fail(ORVOREC_E_DATA, path + ": no rows");
        const size_t firstData = ReadHeader(rows, options);
        if (options.csvRate == 0.0 && timeColumn_ < 0)
            Fail(ORVOREC_E_ARGUMENT, path + ": no time column; give the sample rate");
        ReadColumns(rows, firstData);
        SetRate(options.csvRate);
        FinishOpening();
    }

    std::string format() const override { return "CSV"; }

    void ReadPhysical(int signal, int64_t first, int64_t count, double* out) const override
    {
        const std::vector<double>& values = values_[static_cast<size_t>(signal)];
        std::copy(values.begin() + first, values.begin() + first + count, out);
    }

private:
    [[noreturn]] void Error(int code, size_t line, const std::string& what) const
    {
        Fail(code, path_ + " line " + std::to_string(line) + ": " + what);
    }

    // Names, units and the role of each column; returns the first data row.
    size_t ReadHeader(const std::vector<CsvRow>& rows, const ORVORecOpenOptions& options)
    {
        const size_t width = rows.front().fields.size();
        if (width > kMaxColumns)
            Error(ORVOREC_E_DATA, rows.front().line, "more than 4096 columns");
        const bool hasHeader = options.csvHeader == ORVOREC_CSV_HEADER_YES ||
                               (options.csvHeader != ORVOREC_CSV_HEADER_NO && AnyText(rows.front(), delimiter_));
        const std::string defaultUnits = options.csvUnits[0] != '\0' ? std::string(options.csvUnits) : "mV";
        std::vector<Column> columns(width);
        size_t firstData = 0;
        if (hasHeader) {
            for (size_t c = 0; c < width; ++c)
                columns[c] = SplitNameAndUnits(rows.front().fields[c]);
            firstData = 1;
            // A second row of text only holds the units of each column.
            if (rows.size() > 1 && rows[1].fields.size() == width && AllText(rows[1], delimiter_)) {
                for (size_t c = 0; c < width; ++c)
                    columns[c].units = rows[1].fields[c];
                firstData = 2;
            }
        }
        timeColumn_ = options.csvTimeColumn;
        if (timeColumn_ >= static_cast<int>(width))
            Fail(ORVOREC_E_ARGUMENT, path_ + ": no time column " + std::to_string(timeColumn_));
        for (size_t c = 0; c < width; ++c) {
            const bool detectedTime =
                hasHeader && timeColumn_ == ORVOREC_CSV_TIME_DETECT && TimeScale(columns[c]) > 0.0;
            if (detectedTime)
                timeColumn_ = static_cast<int>(c);
            if (static_cast<int>(c) == timeColumn_) {
                timeScale_ = TimeScale(columns[c]) > 0.0 ? TimeScale(columns[c]) : 1.0;
                continue;
            }
            if (hasHeader && IsIndexName(columns[c].name))
                continue;
            SignalDescription signal;
            signal.name =
                hasHeader && !columns[c].name.empty() ? columns[c].name : "signal " + std::to_string(signals_.size());
            signal.units = columns[c].units.empty() ? defaultUnits : columns[c].units;
            signal.storage = "CSV";
            signals_.push_back(signal);
            signalColumns_.push_back(c);
        }
        width_ = width;
        return firstData;
    }

    void ReadColumns(const std::vector<CsvRow>& rows, size_t firstData)
    {
        if (signalColumns_.empty())
            Fail(ORVOREC_E_DATA, path_ + ": no signal columns");
        values_.assign(signalColumns_.size(), {});
        for (auto& column : values_)
            column.reserve(rows.size() - firstData);
        for (size_t r = firstData; r < rows.size(); ++r) {
            const CsvRow& row = rows[r];
            if (row.fields.size() != width_)
                Error(ORVOREC_E_DATA, row.line,
                      std::to_string(row.fields.size()) + " fields where the first row has " + std::to_string(width_));
            if (timeColumn_ >= 0) {
                double seconds = 0.0;
                if (!ParseCsvTime(row.fields[static_cast<size_t>(timeColumn_)], delimiter_, seconds) ||
                    !std::isfinite(seconds))
                    Error(ORVOREC_E_DATA, row.line,
                          "time '" + row.fields[static_cast<size_t>(timeColumn_)] + "' is not a time");
                times_.push_back(seconds * timeScale_);
            }
            for (size_t s = 0; s < signalColumns_.size(); ++s)
                values_[s].push_back(Value(row, signalColumns_[s]));
        }
        if (values_.front().empty())
            Fail(ORVOREC_E_DATA, path_ + ": no data rows");
    }

    double Value(const CsvRow& row, size_t column) const
    {
        const std::string& field = row.fields[column];
        double value = 0.0;
        if (field.empty() || EqualsIgnoringCase(field, "nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (!ParseCsvNumber(field, delimiter_, value) || !std::isfinite(value))
            Error(ORVOREC_E_DATA, row.line,
                  "'" + field + "' in column " + std::to_string(column + 1) + " is not a number");
        return value;
    }

    // The given rate, or the rate of an evenly spaced time column: every time
    // within half a sample period of its place on the grid.
    void SetRate(double rate)
    {
        const size_t count = values_.front().size();
        if (rate == 0.0) {
            if (count < 2 || !(times_.back() > times_.front()))
                Fail(ORVOREC_E_DATA, path_ + ": the time column does not advance");
            rate = static_cast<double>(count - 1) / (times_.back() - times_.front());
            for (size_t i = 0; i < count; ++i)
                if (std::fabs(times_[i] - (times_.front() + static_cast<double>(i) / rate)) > 0.5 / rate)
                    Fail(ORVOREC_E_DATA, path_ + ": the time column is not evenly spaced (row " +
                                             std::to_string(i + 1) + " of the data)");
        }
        if (!(rate > 0.0) || !std::isfinite(rate))
            Fail(ORVOREC_E_ARGUMENT, path_ + ": the sample rate must be above 0");
        for (auto& signal : signals_) {
            signal.rate = rate;
            signal.length = static_cast<int64_t>(count);
        }
    }

    std::string path_;
    char delimiter_ = ',';
    size_t width_ = 0;
    int timeColumn_ = ORVOREC_CSV_TIME_NONE;
    double timeScale_ = 1.0;
    std::vector<size_t> signalColumns_;
    std::vector<double> times_;
    std::vector<std::vector<double>> values_;
};

}  // namespace

std::unique_ptr<Record> OpenCsvRecord(const std::string& path, const ORVORecOpenOptions& options)
{
    return std::make_unique<CsvRecord>(path, options);
}

}  // namespace orvo::rec
