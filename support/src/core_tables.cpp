#include "orvo_support/core_tables.h"

#include "orvo_support/error.h"
#include "orvo_support/number_text.h"

namespace orvo::support {

namespace {

// Every row of one of the library's tables: index 0 up to the first it refuses.
template <typename Info>
std::vector<Info> ReadTable(int (*get)(int, Info*))
{
    std::vector<Info> rows;
    Info info;
    while (get(static_cast<int>(rows.size()), &info) == ORVO_OK)
        rows.push_back(info);
    return rows;
}

}  // namespace

const std::vector<ORVOParameterInfo>& CoreParameters()
{
    static const std::vector<ORVOParameterInfo> parameters = ReadTable(ORVOGetParameterInfo);
    return parameters;
}

const ORVOParameterInfo& CoreParameter(const std::string& name)
{
    for (const auto& parameter : CoreParameters())
        if (name == parameter.name)
            return parameter;
    throw Error("liborvo has no parameter " + name);
}

const std::vector<ORVOFunctionInfo>& CoreFunctions()
{
    static const std::vector<ORVOFunctionInfo> functions = ReadTable(ORVOGetFunctionInfo);
    return functions;
}

const ORVOFunctionInfo* FindCoreFunction(const std::string& name)
{
    for (const auto& function : CoreFunctions())
        if (name == function.name)
            return &function;
    return nullptr;
}

const ORVOFunctionInfo* FindCoreFunction(long code)
{
    for (const auto& function : CoreFunctions())
        if (code == function.code)
            return &function;
    return nullptr;
}

// A magnitude's sign is dropped by the setter, so clients offer 0..maximum:
// a sign the library ignores is refused rather than played as its opposite.
double LowestValue(const ORVOParameterInfo& parameter)
{
    return parameter.minimum;
}

std::string RangeText(const ORVOParameterInfo& parameter)
{
    std::string text = FormatNumber(LowestValue(parameter)) + ".." + FormatNumber(parameter.maximum);
    if (parameter.unit[0] != '\0')
        text += std::string(" ") + parameter.unit;
    return text;
}

}  // namespace orvo::support
