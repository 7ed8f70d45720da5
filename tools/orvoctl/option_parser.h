// Command-line options described by tables: each option has a kind, a unit
// and an inclusive range, so every value is checked once, the same way, and
// every message names the allowed range and unit.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "orvo_support/number_text.h"

namespace orvoctl {

using orvo::support::FormatNumber;

enum class ValueKind {
    Flag,     // no value
    Real,     // a finite decimal number within [low, high]
    Integer,  // a whole number within [low, high]
    Choice,   // one of the listed words
    Text,     // any text (a path, say)
};

struct ChoiceWord {
    const char* word;
    int value;
};

struct OptionRule {
    const char* name;  // "--amplitude"
    ValueKind kind;
    const char* placeholder;  // "MV" in the help
    const char* unit;         // "mV", printed after the range
    double low;
    double high;
    std::vector<ChoiceWord> choices;
    std::string help;
    const char* parameter = nullptr;  // the core parameter it sets ("amplitude_mv"), if any
};

// What the command line said: values by option name, and the words that are
// not options, in order.
class ParsedOptions {
public:
    bool has(const std::string& name) const { return values_.count(name) != 0; }
    double number(const std::string& name) const;
    int integer(const std::string& name) const;
    const std::string& text(const std::string& name) const;
    double numberOr(const std::string& name, double fallback) const;
    int integerOr(const std::string& name, int fallback) const;
    std::vector<std::string> names() const;
    const std::vector<std::string>& words() const { return words_; }

    void set(const std::string& name, const std::string& text, double number) { values_[name] = {text, number}; }
    void addWord(const std::string& word) { words_.push_back(word); }

private:
    struct Value {
        std::string text;
        double number;
    };
    std::map<std::string, Value> values_;
    std::vector<std::string> words_;
};

// Parses args against the allowed options ("--name VALUE" or "--name=VALUE";
// a later value replaces an earlier one). Throws UsageError naming the
// command for unknown options, missing values and values out of range.
ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionRule>& allowed,
                           const std::string& command);

// Checks one value against a rule; returns the number it stands for.
double CheckValue(const OptionRule& rule, const std::string& text);

// "-10..10 mV", "one of 50, 60, random".
std::string DescribeRange(const OptionRule& rule);
// Strict number parsing: the whole text, finite.
bool ParseNumber(const std::string& text, double& value);
bool ParseWholeNumber(const std::string& text, long& value);

// The help lines of the options: "  --amplitude MV   ... (-10..10 mV)".
std::string OptionHelp(const std::vector<OptionRule>& rules);

}  // namespace orvoctl
