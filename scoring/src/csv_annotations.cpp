/*
 * Parses CSV annotation text into an Annotations set. ParseCsvAnnotations cuts the text into
 * lines, drops the line-ending CR, trims each line and skips blank and '#' lines, then feeds the
 * rest to CsvReader::Line with their physical line numbers. The first line fed fixes the
 * delimiter. If its first field is not a number, it is read as a header that maps the columns;
 * otherwise time is column 0 and the label is column 1. Each row then becomes a heart rate, a
 * coded annotation or a labelled one, in that order of precedence. Any bad field fails with the
 * path and line number, and Finish sorts the result by time.
 */
#include "scoring/csv_annotations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "orvo_support/number_text.h"
#include "scoring/beat_classes.h"
#include "scoring/error.h"
#include "scoring/text.h"
#include "scoring/text_file.h"

namespace orvo::score {

namespace {

// Inclusive upper bound for heart rates.
constexpr double kMaxBpm = 1000.0;

// The fields of a line: split at the delimiter outside double quotes, quotes
// removed ("" inside quotes is one quote), blanks around each field trimmed.
std::vector<std::string> SplitFields(std::string_view line, char delimiter)
{
    // Starts with one field, so even an empty line yields fields[0]; Line relies on that.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // For example, "a""b",c gives the fields a"b and c.
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    // Trimming happens after unquoting, so blanks just inside the quotes are removed too: " a "
    // becomes a.
    for (auto& field : fields)
        field = std::string(Trim(field));
    return fields;
}

bool ParseNumber(const std::string& text, double& value)
{
    // Also rejects infinities and NaN, whatever ParseDouble accepts.
    return support::ParseDouble(text, value) && std::isfinite(value);
}

bool ParseCode(const std::string& text, int& code)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, code);
    // The whole text must be an integer from 0 to 49. "12x" fails because parsing stops before the
    // end, and "-1" parses but is out of range.
    return !text.empty() && result.ec == std::errc() && result.ptr == end && code >= 0 && code <= 49;
}

// Which column holds what; -1 when none does.
struct Columns {
    // Column 0 is the default for headerless files. ColumnsOfHeader resets it to -1, so a header
    // must name a time column.
    int time = 0;
    int label = -1;
    int code = -1;
    int text = -1;
    int rate = -1;
};

Columns ColumnsOfHeader(const std::vector<std::string>& names)
{
    Columns columns;
    columns.time = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        // Names are matched without regard to case. If a name appears twice, the later column
        // wins.
        const std::string name = Lower(names[i]);
        const int index = static_cast<int>(i);
        if (name == "time_s" || name == "time")
            columns.time = index;
        else if (name == "label" || name == "mnemonic")
            columns.label = index;
        else if (name == "code")
            columns.code = index;
        else if (name == "text")
            columns.text = index;
        else if (name == "hr_bpm")
            columns.rate = index;
    }
    return columns;
}

char DelimiterOf(std::string_view line)
{
    // The first candidate present wins in the fixed order comma, tab, semicolon. For example,
    // "1.0;N,x" is split at commas.
    for (const char c : {',', '\t', ';'})
        if (line.find(c) != std::string_view::npos)
            return c;
    return ',';
}

class CsvReader {
public:
    CsvReader(const std::string& path) : path_(path) { result_.source = path; }

    void Line(std::string_view line, size_t number)
    {
        line_ = number;
        // The delimiter is chosen once, from the first line fed (header or data), and holds for
        // the whole file.
        if (delimiter_ == '\0')
            delimiter_ = DelimiterOf(line);
        const std::vector<std::string> fields = SplitFields(line, delimiter_);
        double unused = 0.0;
        // A headerless file must start with a numeric time. Otherwise the first line is taken as a
        // header.
        if (first_ && !ParseNumber(fields[0], unused)) {
            columns_ = ColumnsOfHeader(fields);
            if (columns_.time < 0)
                Error("a header without a time column (time_s)");
        } else {
            if (first_)
                columns_.label = fields.size() > 1 ? 1 : -1;
            Row(fields);
        }
        // Only the first line can be a header. A header repeated later fails as a time that is not
        // a number.
        first_ = false;
    }

    Annotations Finish()
    {
        SortByTime(result_);
        return std::move(result_);
    }

private:
    [[noreturn]] void Error(const std::string& what) const
    {
        // The message reads "path:line: what", using the physical line number.
        Fail(ORVOSCORE_E_DATA, path_ + ":" + std::to_string(line_) + ": " + what);
    }

    // The field of a column; "" when the column or the field is missing.
    const std::string& Field(const std::vector<std::string>& fields, int column) const
    {
        // A static empty string, so the returned reference outlives the call.
        static const std::string none;
        return column >= 0 && static_cast<size_t>(column) < fields.size() ? fields[static_cast<size_t>(column)] : none;
    }

    void Row(const std::vector<std::string>& fields)
    {
        const std::string& timeText = Field(fields, columns_.time);
        double seconds = 0.0;
        Nanos time = 0;
        if (!ParseNumber(timeText, seconds) || !ToNanos(seconds, time))
            Error("time '" + timeText + "' is not a number of seconds within 0.." +
                  std::to_string(static_cast<int64_t>(ORVOSCORE_MAX_TIME_S)));
        // A heart-rate column takes precedence over a code column, which takes precedence over the
        // label.
        if (columns_.rate >= 0)
            HeartRateRow(time, Field(fields, columns_.rate));
        else if (columns_.code >= 0)
            CodeRow(time, Field(fields, columns_.code), Field(fields, columns_.text));
        else
            LabelRow(time, Field(fields, columns_.label));
    }

    void HeartRateRow(Nanos time, const std::string& text)
    {
        double bpm = 0.0;
        if (!ParseNumber(text, bpm) || bpm < 0.0 || bpm > kMaxBpm)
            Error("heart rate '" + text + "' is not a number of beats per minute within 0..1000");
        result_.heartRates.push_back(HeartRate{time, bpm});
        // The latest time seen, which Compare uses as the period's end when a reference has no
        // record end.
        result_.lastAnnotation = std::max(result_.lastAnnotation, time);
    }

    void CodeRow(Nanos time, const std::string& codeText, const std::string& text)
    {
        int code = 0;
        if (!ParseCode(codeText, code))
            Error("code '" + codeText + "' is not a WFDB annotation code (0..49)");
        // The text field is kept only for rhythm-change codes and dropped for any other code.
        AddAnnotation(result_, time, code, code == RhythmChangeCode() ? text : std::string());
    }

    // A WFDB mnemonic; a rhythm label "(AFIB" (or "+(AFIB"); nothing is a beat.
    void LabelRow(Nanos time, const std::string& label)
    {
        // An empty label is read as a normal beat.
        if (label.empty())
            return AddAnnotation(result_, time, CodeOfMnemonic("N"), "");
        // A label starting with "+(" is read from the "(" on. For example, "+(AFIB" is stored as
        // "(AFIB". A lone "(" is too short and falls through to the mnemonic lookup.
        const size_t rhythmAt = label.rfind("+(", 0) == 0 ? 1 : 0;
        if (label.size() > rhythmAt + 1 && label[rhythmAt] == '(')
            return AddAnnotation(result_, time, RhythmChangeCode(), label.substr(rhythmAt));
        const int code = CodeOfMnemonic(label);
        if (code < 0)
            Error("'" + label + "' is no WFDB annotation mnemonic (N, V, A, F, /, Q, [, ], ...) or rhythm label");
        AddAnnotation(result_, time, code, "");
    }

    std::string path_;
    Annotations result_;
    Columns columns_;
    // '\0' means no delimiter has been chosen yet.
    char delimiter_ = '\0';
    bool first_ = true;
    size_t line_ = 0;
};

}  // namespace

Annotations ParseCsvAnnotations(std::string_view text, const std::string& path)
{
    CsvReader reader(path);
    size_t number = 0;
    while (!text.empty()) {
        // When the text has no further newline, find returns npos, and min makes the line run to
        // the end of the text.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Counts every physical line, including blank and comment lines, so error messages point
        // at the real line.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        // Only lines starting with '#' after trimming are comments.
        if (!line.empty() && line.front() != '#')
            reader.Line(line, number);
    }
    return reader.Finish();
}

Annotations ReadCsvAnnotations(const std::string& path)
{
    // The file is read with a cap of kMaxCsvBytes.
    return ParseCsvAnnotations(ReadTextFile(path, kMaxCsvBytes), path);
}

}  // namespace orvo::score
