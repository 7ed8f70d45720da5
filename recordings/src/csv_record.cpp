// A CSV recording: one column per signal, an optional header row (with units
// as "name (mV)", "name [uV]" or in a second row), and either a time column
// or a sample rate given by the caller.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "recordings/csv_table.h"
#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/record.h"
#include "recordings/text.h"

namespace orvo::rec {

namespace {

// 2 GiB, the largest file accepted.
constexpr int64_t kMaxCsvBytes = int64_t(2) << 30;
// Content lines read to detect the delimiter and the header rows.
constexpr size_t kDetectionLines = 20;
constexpr size_t kMaxColumns = 4096;
constexpr size_t kMaxLineBytes = 1 << 20;  // 4096 columns of 256 characters

// One header cell split into a name and the units in its trailing brackets.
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
        // The bracket must not open the cell: "(mV)" alone stays a name with no units. A ')' only
        // closes '(' and a ']' only closes '['.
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
    // "time (ms)" and a "time_ms" column both give 1e-3, whatever the units of the latter.
    if (units == "ms" || name == "time_ms" || name == "ms")
        return 1e-3;
    if (units == "us" || units == "\xC2\xB5s")
        return 1e-6;
    // Any other units, or none, are read as seconds.
    return 1.0;
}

// Columns with these names are skipped: they are neither a signal nor the time column.
bool IsIndexName(const std::string& name)
{
    const std::string lower = Lower(name);
    return lower == "sample" || lower == "sample #" || lower == "samples" || lower == "index" || lower == "n";
}

// True only when every field is non-empty and not a number. It decides whether a second header row
// holds units.
bool AllText(const CsvRow& row, char delimiter)
{
    for (const auto& field : row.fields) {
        double ignored = 0.0;
        if (field.empty() || ParseCsvNumber(field, delimiter, ignored))
            return false;
    }
    return true;
}

// A single non-empty field that is not a number is enough to make the first row a header when
// detection is on.
bool AnyText(const CsvRow& row, char delimiter)
{
    for (const auto& field : row.fields) {
        double ignored = 0.0;
        if (!field.empty() && !ParseCsvNumber(field, delimiter, ignored))
            return true;
    }
    return false;
}

// The file is read twice, a chunk at a time: once to count the rows (and
// take the first and last time), once to keep the values in arrays of
// exactly that size; nothing else of the file is held.
class CsvRecord : public Record {
public:
    // The steps depend on each other in this order: FirstRows sets the delimiter, ReadHeader the
    // columns and the time column, CountRows the row count and first and last times, and
    // ReadColumns then uses those to derive the rate and size its arrays.
    CsvRecord(const std::string& path, const ORVORecOpenOptions& options) : path_(path), file_(path)
    {
        if (file_.size() > kMaxCsvBytes)
            Fail(ORVOREC_E_FORMAT,
                 path + ": " + std::to_string(file_.size()) + " bytes, more than a CSV file may have");
        const std::vector<CsvRow> head = FirstRows(options);
        if (head.empty())
            Fail(ORVOREC_E_DATA, path + ": no rows");
        headerRows_ = ReadHeader(head, options);
        // Checked before either pass over the file: without a time column the rate can only come
        // from the caller.
        if (options.csvRate == 0.0 && timeColumn_ < 0)
            Fail(ORVOREC_E_ARGUMENT, path + ": no time column; give the sample rate");
        CountRows();
        ReadColumns(options.csvRate);
        FinishOpening();
    }

    std::string format() const override { return "CSV"; }

    // Copies straight from the kept column; signal, first and count must lie within the signal's
    // length.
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

    // The content rows before the data, and the delimiter they show.
    std::vector<CsvRow> FirstRows(const ORVORecOpenOptions& options)
    {
        std::vector<std::string> lines;
        std::vector<size_t> numbers;
        try {
            ForEachCsvLine(file_, kMaxLineBytes, [&](size_t number, std::string_view line, bool) {
                if (!IsCsvContent(line))
                    return;
                lines.emplace_back(line);
                numbers.push_back(number);
                // Throwing EnoughLines is how the scan stops after kDetectionLines content lines;
                // the catch below swallows only that.
                if (lines.size() == kDetectionLines)
                    throw EnoughLines{};
            });
        } catch (const EnoughLines&) {}
        // A delimiter given in the options overrides detection, and is still checked against the
        // three allowed.
        delimiter_ = options.csvDelimiter != 0
                         ? static_cast<char>(options.csvDelimiter)
                         : DetectCsvDelimiter(std::vector<std::string_view>(lines.begin(), lines.end()));
        if (delimiter_ != ',' && delimiter_ != ';' && delimiter_ != '\t')
            Fail(ORVOREC_E_ARGUMENT, "the CSV delimiter must be ',', ';' or tab");
        std::vector<CsvRow> rows;
        for (size_t i = 0; i < lines.size(); ++i)
            rows.push_back(CsvRow{numbers[i], SplitCsvFields(lines[i], delimiter_)});
        return rows;
    }

    // Names, units and the role of each column; returns the rows of header.
    size_t ReadHeader(const std::vector<CsvRow>& rows, const ORVORecOpenOptions& options)
    {
        // The first content row fixes the width every data row must have.
        const size_t width = rows.front().fields.size();
        if (width > kMaxColumns)
            Error(ORVOREC_E_DATA, rows.front().line, "more than 4096 columns");
        const bool hasHeader = options.csvHeader == ORVOREC_CSV_HEADER_YES ||
                               (options.csvHeader != ORVOREC_CSV_HEADER_NO && AnyText(rows.front(), delimiter_));
        // Units for columns whose header gives none, or for every column without a header.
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
            // Once a column is detected, timeColumn_ is no longer ORVOREC_CSV_TIME_DETECT, so the
            // first time-like column wins.
            const bool detectedTime =
                hasHeader && timeColumn_ == ORVOREC_CSV_TIME_DETECT && TimeScale(columns[c]) > 0.0;
            if (detectedTime)
                timeColumn_ = static_cast<int>(c);
            if (static_cast<int>(c) == timeColumn_) {
                // A chosen time column whose name is not time-like is read in seconds.
                timeScale_ = TimeScale(columns[c]) > 0.0 ? TimeScale(columns[c]) : 1.0;
                continue;
            }
            if (hasHeader && IsIndexName(columns[c].name))
                continue;
            SignalDescription signal;
            // Unnamed columns are numbered by the signals kept so far, so without a header the
            // first signal is "signal 0".
            signal.name =
                hasHeader && !columns[c].name.empty() ? columns[c].name : "signal " + std::to_string(signals_.size());
            signal.units = columns[c].units.empty() ? defaultUnits : columns[c].units;
            signal.storage = "CSV";
            signals_.push_back(signal);
            // Maps each signal index to its CSV column.
            signalColumns_.push_back(c);
        }
        if (signalColumns_.empty())
            Fail(ORVOREC_E_DATA, path_ + ": no signal columns");
        width_ = width;
        return firstData;
    }

    // Calls row(number, fields) for every data row. A last line that lacks
    // its line end and does not read (a recording cut while it was written)
    // is left out with a warning: the rows before it are whole.
    void ForEachDataRow(const std::function<void(size_t, const std::vector<std::string>&)>& row)
    {
        size_t content = 0;
        ForEachCsvLine(file_, kMaxLineBytes, [&](size_t number, std::string_view line, bool ended) {
            // content counts content lines only, so the first headerRows_ of them are skipped on
            // both passes.
            if (!IsCsvContent(line) || content++ < headerRows_)
                return;
            const std::vector<std::string> fields = SplitCsvFields(line, delimiter_);
            // Only a last line without a line end may be left out; a bad line that has one reaches
            // row and fails in CheckWidth, Time or Value.
            if (!ended && !Readable(fields)) {
                // Both passes reach the cut line; cutLine_ keeps the warning to one.
                if (cutLine_ == 0)
                    warnings_.push_back(path_ + " line " + std::to_string(number) +
                                        ": cut short (no line end, not a whole row): left out");
                cutLine_ = number;
                return;
            }
            row(number, fields);
        });
    }

    // Right width, and each field is empty, "nan" or something ParseCsvTime reads.
    bool Readable(const std::vector<std::string>& fields) const
    {
        if (fields.size() != width_)
            return false;
        double value = 0.0;
        for (const auto& field : fields)
            if (!field.empty() && !EqualsIgnoringCase(field, "nan") && !ParseCsvTime(field, delimiter_, value))
                return false;
        return true;
    }

    double Time(size_t number, const std::vector<std::string>& fields) const
    {
        const std::string& field = fields[static_cast<size_t>(timeColumn_)];
        double seconds = 0.0;
        if (!ParseCsvTime(field, delimiter_, seconds) || !std::isfinite(seconds))
            Error(ORVOREC_E_DATA, number, "time '" + field + "' is not a time");
        // Example: "1500" in a time_ms column gives 1.5 s.
        return seconds * timeScale_;
    }

    void CheckWidth(size_t number, const std::vector<std::string>& fields) const
    {
        if (fields.size() != width_)
            Error(ORVOREC_E_DATA, number,
                  std::to_string(fields.size()) + " fields where the first row has " + std::to_string(width_));
    }

    // The number of data rows, and the first and last time.
    void CountRows()
    {
        ForEachDataRow([&](size_t number, const std::vector<std::string>& fields) {
            CheckWidth(number, fields);
            if (timeColumn_ >= 0) {
                lastTime_ = Time(number, fields);
                if (rows_ == 0)
                    firstTime_ = lastTime_;
            }
            ++rows_;
        });
        if (rows_ == 0)
            Fail(ORVOREC_E_DATA, path_ + ": no data rows");
    }

    // The given rate, or the rate of an evenly spaced time column: every time
    // within half a sample period of its place on the grid.
    double Rate(double given) const
    {
        if (given != 0.0)
            return given;
        if (rows_ < 2 || !(lastTime_ > firstTime_))
            Fail(ORVOREC_E_DATA, path_ + ": the time column does not advance");
        // Example: 1001 rows from 0 to 4 s give 1000 / 4 = 250 samples/s.
        return static_cast<double>(rows_ - 1) / (lastTime_ - firstTime_);
    }

    void ReadColumns(double given)
    {
        const double rate = Rate(given);
        // A rate given by the caller is an argument error; a rate derived from the data is a data
        // error.
        if (!IsRecordingRate(rate))
            Fail(given != 0.0 ? ORVOREC_E_ARGUMENT : ORVOREC_E_DATA,
                 path_ + ": the sample rate " + std::to_string(rate) + " is outside 1..100000 samples/s");
        values_.assign(signalColumns_.size(), {});
        for (auto& column : values_)
            column.reserve(rows_);
        size_t index = 0;
        ForEachDataRow([&](size_t number, const std::vector<std::string>& fields) {
            CheckWidth(number, fields);
            // Row i must lie within half a period of firstTime_ + i / rate: at 250 samples/s, row
            // 10 is expected at first + 0.04 s and passes from 0.038 to 0.042 s. A rate given by
            // the caller skips this check.
            if (timeColumn_ >= 0 && given == 0.0 &&
                std::fabs(Time(number, fields) - (firstTime_ + static_cast<double>(index) / rate)) > 0.5 / rate)
                Fail(ORVOREC_E_DATA, path_ + ": the time column is not evenly spaced (row " +
                                         std::to_string(index + 1) + " of the data)");
            for (size_t s = 0; s < signalColumns_.size(); ++s)
                values_[s].push_back(Value(number, fields, signalColumns_[s]));
            ++index;
        });
        for (auto& signal : signals_) {
            signal.rate = rate;
            signal.length = static_cast<int64_t>(rows_);
        }
    }

    double Value(size_t number, const std::vector<std::string>& fields, size_t column) const
    {
        const std::string& field = fields[column];
        double value = 0.0;
        // Empty cells and "nan" become NaN samples, so gaps keep their place; infinite values are
        // rejected below.
        if (field.empty() || EqualsIgnoringCase(field, "nan"))
            return std::numeric_limits<double>::quiet_NaN();
        if (!ParseCsvNumber(field, delimiter_, value) || !std::isfinite(value))
            Error(ORVOREC_E_DATA, number,
                  "'" + field + "' in column " + std::to_string(column + 1) + " is not a number");
        return value;
    }

    struct EnoughLines {};

    std::string path_;
    InputFile file_;
    char delimiter_ = ',';
    size_t width_ = 0;
    size_t headerRows_ = 0;
    // Negative means no time column; the checks throughout test timeColumn_ >= 0.
    int timeColumn_ = ORVOREC_CSV_TIME_NONE;
    double timeScale_ = 1.0;
    std::vector<size_t> signalColumns_;
    size_t rows_ = 0;
    double firstTime_ = 0.0;
    double lastTime_ = 0.0;
    // Line number of the left-out cut line, 0 while there is none.
    size_t cutLine_ = 0;
    std::vector<std::vector<double>> values_;
};

}  // namespace

// Opening reads the whole file twice in the constructor and fails there on any bad row.
std::unique_ptr<Record> OpenCsvRecord(const std::string& path, const ORVORecOpenOptions& options)
{
    return std::make_unique<CsvRecord>(path, options);
}

}  // namespace orvo::rec
