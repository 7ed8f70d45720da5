// The output functions a sequence step may play, and their parameters by
// the names of the Python package, with the ranges of the setters that take
// them (liborvo's own table, where the setter checks one).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvo::rhy {

struct FunctionInfo {
    const char* name;   // as orvoctl lists it ("sine", "ecg-no-p")
    int code;           // OutputFunction
    bool ecg;           // takes bpm, not frequency_hz
    const char* table;  // "iec227", "iec251", "iec247", "ane20000": the index parameter's table, or ""
};

struct FunctionParameter {
    const char* name;
    double minimum;
    double maximum;
    bool whole;
    const char* description;
};

// NULL when there is none of that name (or it may not be a step: off, file).
const FunctionInfo* FindFunction(std::string_view name);
const std::vector<FunctionInfo>& SequenceFunctions();
const FunctionParameter* FindFunctionParameter(std::string_view name);
const std::vector<FunctionParameter>& FunctionParameters();

// Why the parameter does not apply to the function, or "".
std::string ParameterMismatch(const FunctionInfo& function, const FunctionParameter& parameter);

// The parameters that define what a function plays, with the values it
// plays them at from liborvo's defaults: its size and its rate (bpm for the
// ECG functions).
std::vector<std::pair<std::string, double>> FunctionDefaults(const FunctionInfo& function);

// The length of one pass of a table function (for a step without seconds), or 0.
double TablePassSeconds(const FunctionInfo& function, int index);

// Through liborvo's setters; the value is within range. Returns the setter's result.
int ApplyFunctionParameter(const FunctionInfo& function, const FunctionParameter& parameter, double value);

// The R-wave times of an ECG function played from its defaults with the
// given values, within seconds (empty for other functions).
std::vector<double> FunctionBeatTimes(const FunctionInfo& function,
                                      const std::vector<std::pair<const FunctionParameter*, double>>& values,
                                      double seconds);

}  // namespace orvo::rhy
