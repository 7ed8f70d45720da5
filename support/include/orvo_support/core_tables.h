// The core's own tables of its parameters and output functions
// (ORVOGetParameterInfo, ORVOGetFunctionInfo), read once and looked up by
// name, so that a client checks and shows what the library's setters accept
// instead of writing ranges, units, defaults and caps again.
#pragma once

#include <string>
#include <vector>

#include "orvo.h"

namespace orvo::support {

const std::vector<ORVOParameterInfo>& CoreParameters();
// Throws Error for a name the library does not know.
const ORVOParameterInfo& CoreParameter(const std::string& name);

// By code, FUNC_OFF first.
const std::vector<ORVOFunctionInfo>& CoreFunctions();
// Null for a name or code the library does not know.
const ORVOFunctionInfo* FindCoreFunction(const std::string& name);
const ORVOFunctionInfo* FindCoreFunction(long code);

// "-10..10 mV", "0..8": a parameter's range as messages show it; a range of
// magnitudes (the overshoot, whose sign follows the pacing pulse) runs from 0.
std::string RangeText(const ORVOParameterInfo& parameter);
double LowestValue(const ORVOParameterInfo& parameter);

}  // namespace orvo::support
