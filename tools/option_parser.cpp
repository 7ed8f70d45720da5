#include "option_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "errors.h"

namespace orvoctl {

namespace {

const OptionSpec* FindSpec(const std::vector<OptionSpec>& specs, const std::string& name)
{
    for (const auto& spec : specs)
        if (name == spec.name)
            return &spec;
    return nullptr;
}

std::string ChoiceList(const OptionSpec& spec)
{
    std::string list;
    for (size_t i = 0; i < spec.choices.size(); ++i) {
        if (i > 0)
            list += i + 1 == spec.choices.size() ? " or " : ", ";
        list += spec.choices[i].word;
    }
    return list;
}

}  // namespace

double ParsedOptions::number(const std::string& name) const
{
    return values_.at(name).number;
}

int ParsedOptions::integer(const std::string& name) const
{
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
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string DescribeRange(const OptionSpec& spec)
{
    if (spec.kind == ValueKind::Choice)
        return "one of " + ChoiceList(spec);
    std::string range = FormatNumber(spec.low) + ".." + FormatNumber(spec.high);
    if (spec.unit[0] != '\0')
        range += std::string(" ") + spec.unit;
    return range;
}

double CheckValue(const OptionSpec& spec, const std::string& text)
{
    const std::string name = spec.name;
    switch (spec.kind) {
    case ValueKind::Flag:
        return 1.0;
    case ValueKind::Text:
        if (text.empty())
            throw UsageError(name + " needs a non-empty value");
        return 0.0;
    case ValueKind::Choice:
        for (const auto& choice : spec.choices)
            if (text == choice.word)
                return choice.value;
        throw UsageError(name + " must be " + DescribeRange(spec) + ", not '" + text + "'");
    case ValueKind::Integer: {
        long value = 0;
        if (!ParseWholeNumber(text, value))
            throw UsageError(name + " must be a whole number " + DescribeRange(spec) + ", not '" + text + "'");
        if (value < spec.low || value > spec.high)
            throw UsageError(name + " must be " + DescribeRange(spec) + ", not " + text);
        return static_cast<double>(value);
    }
    case ValueKind::Real: {
        double value = 0.0;
        if (!ParseNumber(text, value))
            throw UsageError(name + " must be a number " + DescribeRange(spec) + ", not '" + text + "'");
        if (value < spec.low || value > spec.high)
            throw UsageError(name + " must be " + DescribeRange(spec) + ", not " + text);
        return value;
    }
    }
    return 0.0;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& allowed,
                           const std::string& command)
{
    ParsedOptions parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
            parsed.addWord(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = FindSpec(allowed, name);
        if (spec == nullptr)
            throw UsageError("unknown option " + name + " for " + command + " (see orvoctl " + command +
                             " --help)");
        std::string value;
        if (spec->kind == ValueKind::Flag) {
            if (equals != std::string::npos)
                throw UsageError(name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            throw UsageError(name + " needs a value: " + spec->placeholder + " (" + DescribeRange(*spec) + ")");
        }
        parsed.set(name, value, CheckValue(*spec, value));
    }
    return parsed;
}

std::string OptionHelp(const std::vector<OptionSpec>& specs)
{
    std::string help;
    for (const auto& spec : specs) {
        std::string left = std::string("  ") + spec.name;
        if (spec.kind != ValueKind::Flag)
            left += std::string(" ") + spec.placeholder;
        if (left.size() < 28)
            left.resize(28, ' ');
        else
            left += "\n" + std::string(28, ' ');
        help += left + spec.help;
        if (spec.kind == ValueKind::Real || spec.kind == ValueKind::Integer || spec.kind == ValueKind::Choice)
            help += " (" + DescribeRange(spec) + ")";
        help += "\n";
    }
    return help;
}

}  // namespace orvoctl
