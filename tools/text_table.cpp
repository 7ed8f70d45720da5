/*
 * Prints rows of text as left-aligned columns, each padded to its widest cell plus two spaces;
 * Fixed formats numbers for the cells.
 */
#include "orvoctl/text_table.h"

#include <algorithm>
#include <cstdio>

namespace orvoctl {

namespace {

// Characters of UTF-8 text (names and units come as UTF-8: "°").
size_t Width(const std::string& text)
{
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "°", two bytes, counts as
    // one.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void PrintTable(const std::vector<TableRow>& rows)
{
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            // Rows may differ in length; widths grows to the longest row seen.
            widths.resize(std::max(widths.size(), row.size()));
            widths[c] = std::max(widths[c], Width(row[c]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The last cell is not padded, so lines have no trailing spaces; with width 5, cell
            // "ab" gets 5 spaces.
            if (c + 1 < row.size())
                line += std::string(widths[c] - Width(row[c]) + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
}

std::string Fixed(double value, int decimals)
{
    char text[48];
    // Fixed(3.14159, 2) gives "3.14".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace orvoctl
