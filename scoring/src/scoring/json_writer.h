// A small writer of indented JSON: objects of numbers, texts, nulls and
// objects, keys in the order written. NaN is written as null.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::score {

class JsonWriter {
public:
    // An object, as the value of key (none at the top); a compact one is
    // written on one line.
    JsonWriter& Open(const char* key = nullptr, bool compact = false);
    JsonWriter& Close();
    JsonWriter& Number(const char* key, double value);
    JsonWriter& Count(const char* key, int64_t value);
    JsonWriter& Text(const char* key, const std::string& value);
    JsonWriter& Null(const char* key);
    const std::string& text() const { return text_; }

private:
    void Key(const char* key);

    std::string text_;
    int depth_ = 0;
    int compactDepth_ = 0;  // the depth of the outermost compact object open, or 0
    bool first_ = true;
};

// A number as JSON writes it: the shortest text that reads back as the same
// double, whatever the locale; "null" for NaN and infinities.
std::string JsonNumber(double value);

}  // namespace orvo::score
