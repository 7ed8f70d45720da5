#include "orvo_support/core_tables.h"

#include "orvo_support/error.h"
#include "orvo_support/number_text.h"

namespace orvo::support {

const std::vector<ORVOParameterInfo>& CoreParameters()
{
    static const std::vector<ORVOParameterInfo> parameters = [] {
        std::vector<ORVOParameterInfo> rows;
        ORVOParameterInfo info;
        while (ORVOGetParameterInfo(static_cast<int>(rows.size()), &info) == ORVO_OK)
            rows.push_back(info);
        return rows;
    }();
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
    static const std::vector<ORVOFunctionInfo> functions = [] {
        std::vector<ORVOFunctionInfo> rows;
        ORVOFunctionInfo info;
        while (ORVOGetFunctionInfo(static_cast<int>(rows.size()), &info) == ORVO_OK)
            rows.push_back(info);
        return rows;
    }();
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

double LowestValue(const ORVOParameterInfo& parameter)
{
    return parameter.magnitude != 0 ? -parameter.maximum : parameter.minimum;
}

std::string RangeText(const ORVOParameterInfo& parameter)
{
    std::string text = FormatNumber(LowestValue(parameter)) + ".." + FormatNumber(parameter.maximum);
    if (parameter.unit[0] != '\0')
        text += std::string(" ") + parameter.unit;
    return text;
}

}  // namespace orvo::support
