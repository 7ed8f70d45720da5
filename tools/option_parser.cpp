/*
 * Parses a command's words and --options against a table of OptionRule entries, throwing
 * UsageError with a message naming the option, its range and the bad text. ParseOptions walks the
 * arguments once: words are kept in order, and each option value is converted by CheckValue into a
 * number stored with its text in ParsedOptions. The same rules give the help lines of OptionHelp
 * and the range text of DescribeRange, so messages and help stay in step.
 */
#include "orvoctl/option_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "orvoctl/errors.h"

namespace orvoctl {

namespace {

// Linear search; the first rule with the name wins.
const OptionRule* FindRule(const std::vector<OptionRule>& rules, const std::string& name)
{
    for (const auto& rule : rules)
        if (name == rule.name)
            return &rule;
    return nullptr;
}

std::string ChoiceList(const OptionRule& rule)
{
    std::string list;
    for (size_t i = 0; i < rule.choices.size(); ++i) {
        // Three choices a, b, c give "a, b or c"; two give "a or b".
        if (i > 0)
            list += i + 1 == rule.choices.size() ? " or " : ", ";
        list += rule.choices[i].word;
    }
    return list;
}

}  // namespace

double ParsedOptions::number(const std::string& name) const
{
    // The name must have been set; the Or variants check has first.
    return values_.at(name).number;
}

int ParsedOptions::integer(const std::string& name) const
{
    // Truncates toward zero; CheckValue stores whole numbers for Integer rules.
    return static_cast<int>(values_.at(name).number);
}

const std::string& ParsedOptions::text(const std::string& name) const
{
    return values_.at(name).text;
}

double ParsedOptions::numberOr(const std::string& name, double fallback) const
{
    return has(name) ? number(name) : fallback;
}

int ParsedOptions::integerOr(const std::string& name, int fallback) const
{
    return has(name) ? integer(name) : fallback;
}

std::vector<std::string> ParsedOptions::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : values_)
        result.push_back(entry.first);
    return result;
}

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // Rejects empty text, trailing characters ("5x"), overflow, and "inf" or "nan", which strtod
    // accepts; leading whitespace passes.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseWholeNumber(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 only: "0x10" fails, as the 'x' is left over.
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

std::string DescribeRange(const OptionRule& rule)
{
    if (rule.kind == ValueKind::Choice)
        return "one of " + ChoiceList(rule);
    std::string range = FormatNumber(rule.low) + ".." + FormatNumber(rule.high);
    // A rule with an empty unit gets no suffix.
    if (rule.unit[0] != '\0')
        range += std::string(" ") + rule.unit;
    return range;
}

double CheckValue(const OptionRule& rule, const std::string& text)
{
    const std::string name = rule.name;
    switch (rule.kind) {
    case ValueKind::Flag:
        // Flags carry 1 as their number.
        return 1.0;
    case ValueKind::Text:
        if (text.empty())
            throw UsageError(name + " needs a non-empty value");
        // Text values carry 0; callers read them through text.
        return 0.0;
    case ValueKind::Choice:
        for (const auto& choice : rule.choices)
            if (text == choice.word)
                return choice.value;
        throw UsageError(name + " must be " + DescribeRange(rule) + ", not '" + text + "'");
    case ValueKind::Integer: {
        long value = 0;
        if (!ParseWholeNumber(text, value))
            throw UsageError(name + " must be a whole number " + DescribeRange(rule) + ", not '" + text + "'");
        // The long is compared with the double bounds of the rule.
        if (value < rule.low || value > rule.high)
            throw UsageError(name + " must be " + DescribeRange(rule) + ", not " + text);
        return static_cast<double>(value);
    }
    case ValueKind::Real: {
        double value = 0.0;
        if (!ParseNumber(text, value))
            throw UsageError(name + " must be a number " + DescribeRange(rule) + ", not '" + text + "'");
        if (value < rule.low || value > rule.high)
            throw UsageError(name + " must be " + DescribeRange(rule) + ", not " + text);
        return value;
    }
    }
    return 0.0;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionRule>& allowed,
                           const std::string& command)
{
    ParsedOptions parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything not starting with "--", and a bare "--", is a word; "-5" is therefore a word
        // too.
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
            parsed.addWord(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        // "--bpm=60" gives name "--bpm" and value "60"; without '=' the whole argument is the
        // name.
        const std::string name = arg.substr(0, equals);
        const OptionRule* rule = FindRule(allowed, name);
        if (rule == nullptr)
            throw UsageError("unknown option " + name + " for " + command + " (see orvoctl " + command + " --help)");
        std::string value;
        if (rule->kind == ValueKind::Flag) {
            if (equals != std::string::npos)
                throw UsageError(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken even if it looks like an option: "--out --plot" makes
            // "--plot" the value.
            value = args[++i];
        } else {
            throw UsageError(name + " needs a value: " + rule->placeholder + " (" + DescribeRange(*rule) + ")");
        }
        parsed.set(name, value, CheckValue(*rule, value));
    }
    return parsed;
}

std::string OptionHelp(const std::vector<OptionRule>& rules)
{
    std::string help;
    for (const auto& rule : rules) {
        std::string left = std::string("  ") + rule.name;
        if (rule.kind != ValueKind::Flag)
            left += std::string(" ") + rule.placeholder;
        // Help text starts at column 28; a longer left part puts it on the next line, indented to
        // that column.
        if (left.size() < 28)
            left.resize(28, ' ');
        else
            left += "\n" + std::string(28, ' ');
        help += left + rule.help;
        // Flags and text options have no range to show.
        if (rule.kind == ValueKind::Real || rule.kind == ValueKind::Integer || rule.kind == ValueKind::Choice)
            help += " (" + DescribeRange(rule) + ")";
        help += "\n";
    }
    return help;
}

}  // namespace orvoctl
