/*
 * Reads delimited text tables. A line counts as content unless it is blank or starts with '#'.
 * Fields split on one delimiter, may be quoted, and have white space trimmed. Text is taken in one
 * of two ways: ForEachCsvLine streams a file in 1 MiB chunks, and SplitCsvRows splits text already
 * in memory into numbered rows. DetectCsvDelimiter judges the lines that CsvContentLines gathers,
 * and the delimiter it picks then goes to SplitCsvFields and to the number and time parsers, which
 * accept a decimal comma whenever the delimiter is not a comma.
 */
#include "recordings/csv_table.h"

#include <algorithm>

#include "recordings/error.h"
#include "recordings/file_bytes.h"
#include "recordings/text.h"

namespace orvo::rec {

bool IsCsvContent(std::string_view line)
{
    const std::string_view trimmed = TrimView(line);
    return !trimmed.empty() && trimmed.front() != '#';
}

// A quote opens only where the field so far is blank, and the same quote character closes it;
// inside, everything is literal, including the delimiter. With ',' the line `a, "b,c" ,d` gives
// "a", "b,c" and "d", while the quote in `it's` stays text.
std::vector<std::string> SplitCsvFields(std::string_view line, char delimiter)
{
    std::vector<std::string> fields;
    std::string field;
    char quote = 0;
    bool afterDelimiter = false;  // nothing but white space since the last delimiter
    for (const char c : line) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                field += c;
            continue;
        }
        if ((c == '"' || c == '\'') && TrimView(field).empty()) {
            quote = c;
            field.clear();
        } else if (c == delimiter) {
            fields.emplace_back(TrimView(field));
            field.clear();
            afterDelimiter = true;
            continue;
        } else {
            field += c;
        }
        if (c != ' ' && c != '\r')
            afterDelimiter = false;
    }
    // Spaces after a final delimiter add no empty field, so "1,2, " gives two fields. An empty
    // line still gives one empty field, and "1,''" gives "1" and "" because the opening quote
    // cleared the flag.
    if (!(afterDelimiter && TrimView(field).empty()))
        fields.emplace_back(TrimView(field));
    return fields;
}

// Calls line(number, text, complete) with 1-based numbers and with the newline and any trailing
// '\r' removed. The view points into pending, so it is valid only during the call. complete is
// false only for a last line without a newline.
void ForEachCsvLine(const InputFile& file, size_t maxLine,
                    const std::function<void(size_t, std::string_view, bool)>& line)
{
    constexpr int64_t kChunk = 1 << 20;
    std::string pending;  // the start of a line the last chunk cut
    size_t number = 0;
    for (int64_t at = 0; at < file.size(); at += kChunk) {
        const Bytes chunk = file.Read(at, std::min(kChunk, file.size() - at));
        std::string_view text(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        if (at == 0 && text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);  // UTF-8 byte order mark
        for (size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
            pending.append(text.substr(0, end));
            // The '\r' is stripped after joining, so a "\r\n" that a chunk boundary splits is
            // still removed.
            if (!pending.empty() && pending.back() == '\r')
                pending.pop_back();
            line(++number, pending, true);
            pending.clear();
        }
        pending.append(text);
        // Only the unfinished tail is measured, which bounds what pending carries between chunks;
        // number + 1 is the line still being assembled.
        if (pending.size() > maxLine)
            Fail(ORVOREC_E_DATA, file.path() + " line " + std::to_string(number + 1) + ": longer than " +
                                     std::to_string(maxLine) + " bytes");
    }
    if (!pending.empty())
        line(++number, pending, false);
}

std::vector<std::string_view> CsvContentLines(std::string_view text, size_t most)
{
    std::vector<std::string_view> lines;
    for (const auto line : SplitLines(text)) {
        if (lines.size() >= most)
            break;
        if (IsCsvContent(line))
            lines.push_back(line);
    }
    return lines;
}

// Tries tab, then ';', then ','. The first one that splits the first line into two or more fields,
// and gives every line that same count, wins. For "1;2,5" and "3;4,0", tab yields one field, so
// ';' is tried and wins with two fields each. No lines, or no match, gives ','.
char DetectCsvDelimiter(const std::vector<std::string_view>& lines)
{
    for (const char delimiter : {'\t', ';', ','}) {
        if (lines.empty())
            break;
        const size_t fields = SplitCsvFields(lines.front(), delimiter).size();
        if (fields < 2)
            continue;
        const bool same = std::all_of(lines.begin(), lines.end(), [&](std::string_view line) {
            return SplitCsvFields(line, delimiter).size() == fields;
        });
        if (same)
            return delimiter;
    }
    return ',';
}

std::vector<CsvRow> SplitCsvRows(std::string_view text, char delimiter)
{
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);  // UTF-8 byte order mark
    std::vector<CsvRow> rows;
    const auto lines = SplitLines(text);
    // The row number is the line's position among all split lines plus one, so it still counts the
    // skipped blank and comment lines.
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsCsvContent(lines[i]))
            rows.push_back(CsvRow{i + 1, SplitCsvFields(lines[i], delimiter)});
    return rows;
}

bool ParseCsvNumber(const std::string& field, char delimiter, double& value)
{
    // With a ';' delimiter, "3,25" becomes "3.25". With ',' the field is parsed unchanged.
    if (delimiter == ',' || field.find(',') == std::string::npos)
        return ParseDouble(field, value);
    std::string pointed = field;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    return ParseDouble(pointed, value);
}

// Colon-separated parts are folded base 60: "1:02:03.5" gives (1·60 + 2)·60 + 3.5 = 3723.5. A
// negative part fails, but a plain number without a colon may be negative.
bool ParseCsvTime(const std::string& field, char delimiter, double& seconds)
{
    if (field.find(':') == std::string::npos)
        return ParseCsvNumber(field, delimiter, seconds);
    seconds = 0.0;
    size_t begin = 0;
    while (true) {
        const size_t colon = field.find(':', begin);
        double part = 0.0;
        if (!ParseCsvNumber(field.substr(begin, colon - begin), delimiter, part) || part < 0.0)
            return false;
        seconds = seconds * 60.0 + part;
        if (colon == std::string::npos)
            return true;
        begin = colon + 1;
    }
}

}  // namespace orvo::rec
