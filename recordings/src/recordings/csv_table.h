// Splitting delimited text into rows of fields: the delimiter (comma,
// semicolon or tab), quoted fields, and numbers with a decimal point or, where
// the delimiter is not a comma, a decimal comma.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::rec {

struct CsvRow {
    size_t line = 0;  // 1-based line number in the file
    std::vector<std::string> fields;
};

// The delimiter that splits the first lines into equal numbers of fields,
// preferring tab, then semicolon, then comma; ',' for a single column.
char DetectCsvDelimiter(const std::vector<std::string_view>& lines);

// The rows of the text (blank lines and lines starting with '#' skipped), each
// field trimmed and unquoted. A delimiter ending a line ends no extra field.
std::vector<CsvRow> SplitCsvRows(std::string_view text, char delimiter);

// A field as a number; a decimal comma is taken when the delimiter is not ','.
bool ParseCsvNumber(const std::string& field, char delimiter, double& value);

// A time field as seconds: a number, or [[h:]m:]s clock time.
bool ParseCsvTime(const std::string& field, char delimiter, double& seconds);

// The non-comment, non-blank lines of the text, for detection.
std::vector<std::string_view> CsvContentLines(std::string_view text, size_t most);

// One line's fields, trimmed and unquoted.
std::vector<std::string> SplitCsvFields(std::string_view line, char delimiter);
bool IsCsvContent(std::string_view line);

// Calls line(number, text, ended) for every line of the file (1-based
// numbers, text without its line end; ended: a line end followed it),
// reading a bounded chunk at a time: a line longer than maxLine fails with
// ORVOREC_E_DATA naming it.
class InputFile;
void ForEachCsvLine(const InputFile& file, size_t maxLine,
                    const std::function<void(size_t, std::string_view, bool)>& line);

}  // namespace orvo::rec
