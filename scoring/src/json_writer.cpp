/*
 * Builds JSON text one call at a time. Open and Close nest objects, and Key writes the separator,
 * the indentation and the quoted key. first_ records whether a separator is due, depth_ drives the
 * indentation, and an object opened as compact keeps itself and everything inside it on one line.
 * Each Open needs a matching Close, and closing the outermost object ends the text with a newline.
 */
#include "scoring/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvo::score {

std::string JsonNumber(double value)
{
    // JSON has no NaN or infinity, so these are written as null.
    if (!std::isfinite(value))
        return "null";
    char text[32];
    // The shortest text that reads back to the same double, which fits well within 32 characters.
    const auto written = std::to_chars(text, text + sizeof text, value);  // shortest, no locale
    return std::string(text, written.ptr);
}

void JsonWriter::Key(const char* key)
{
    if (!first_)
        text_ += compactDepth_ > 0 ? ", " : ",";
    if (depth_ > 0 && compactDepth_ == 0)
        text_ += "\n" + std::string(static_cast<size_t>(depth_) * 2, ' ');
    first_ = false;
    // A null key writes a bare value, as for the outermost object.
    if (key != nullptr)
        text_ += "\"" + std::string(key) + "\": ";
}

JsonWriter& JsonWriter::Open(const char* key, bool compact)
{
    Key(key);
    text_ += "{";
    ++depth_;
    // Only the outermost compact object sets the depth, so a nested compact request changes
    // nothing.
    if (compact && compactDepth_ == 0)
        compactDepth_ = depth_;
    first_ = true;
    return *this;
}

JsonWriter& JsonWriter::Close()
{
    // Closing the compact object ends compact mode, and its brace stays on the same line.
    if (compactDepth_ == depth_)
        compactDepth_ = 0;
    else if (!first_ && compactDepth_ == 0)
        text_ += "\n" + std::string(static_cast<size_t>(depth_ - 1) * 2, ' ');
    --depth_;
    text_ += "}";
    first_ = false;
    if (depth_ == 0)
        text_ += "\n";
    return *this;
}

JsonWriter& JsonWriter::Number(const char* key, double value)
{
    Key(key);
    text_ += JsonNumber(value);
    return *this;
}

JsonWriter& JsonWriter::Count(const char* key, int64_t value)
{
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Null(const char* key)
{
    Key(key);
    text_ += "null";
    return *this;
}

JsonWriter& JsonWriter::Text(const char* key, const std::string& value)
{
    Key(key);
    text_ += "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            text_ += escaped;
        } else {
            text_ += c;
        }
    }
    text_ += "\"";
    return *this;
}

}  // namespace orvo::score
