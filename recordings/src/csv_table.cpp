#include "recordings/csv_table.h"

#include <algorithm>

#include "recordings/text.h"

namespace orvo::rec {

namespace {

bool IsContent(std::string_view line)
{
    const std::string_view trimmed = TrimView(line);
    return !trimmed.empty() && trimmed.front() != '#';
}

std::vector<std::string> SplitFields(std::string_view line, char delimiter)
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
    if (!(afterDelimiter && TrimView(field).empty()))
        fields.emplace_back(TrimView(field));
    return fields;
}

}  // namespace

std::vector<std::string_view> CsvContentLines(std::string_view text, size_t most)
{
    std::vector<std::string_view> lines;
    for (const auto line : SplitLines(text)) {
        if (lines.size() >= most)
            break;
        if (IsContent(line))
            lines.push_back(line);
    }
    return lines;
}

char DetectCsvDelimiter(const std::vector<std::string_view>& lines)
{
    for (const char delimiter : {'\t', ';', ','}) {
        if (lines.empty())
            break;
        const size_t fields = SplitFields(lines.front(), delimiter).size();
        if (fields < 2)
            continue;
        const bool same = std::all_of(lines.begin(), lines.end(), [&](std::string_view line) {
            return SplitFields(line, delimiter).size() == fields;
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
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsContent(lines[i]))
            rows.push_back(CsvRow{i + 1, SplitFields(lines[i], delimiter)});
    return rows;
}

bool ParseCsvNumber(const std::string& field, char delimiter, double& value)
{
    if (delimiter == ',' || field.find(',') == std::string::npos)
        return ParseDouble(field, value);
    std::string pointed = field;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    return ParseDouble(pointed, value);
}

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
