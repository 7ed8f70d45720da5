// The rhythms: name, description, WFDB label, default settings and the
// generator that appends a step of it to a strip.
#pragma once

#include <string_view>
#include <vector>

#include "rhythms/builder.h"

namespace orvo::rhy {

struct RhythmInfo {
    const char* name;
    const char* description;
    const char* label;
    const char* group;     // "sinus", "atrial", "ventricular", "block", "conduction", "paced"
    const char* settings;  // the names of the settings it uses, separated by spaces
    void (*generate)(StepBuilder& builder);
    void (*adjustDefaults)(Settings& settings);  // over BaseSettings(); may be null
};

const std::vector<RhythmInfo>& Rhythms();
// -1 when there is none.
int FindRhythm(std::string_view name);
Settings DefaultSettings(int rhythm);
// Whether the rhythm uses the setting (seconds and the step's label aside).
bool UsesSetting(int rhythm, std::string_view setting);

// Appends seconds of the rhythm to the strip. Throws ORVORHY_E_RANGE for
// settings out of range or a length outside 0.01..3600 s.
void AppendRhythm(Strip& strip, int rhythm, const Settings& settings, double seconds);

// The generators, by family.
void GenerateSinus(StepBuilder& b);
void GenerateSinusArrhythmia(StepBuilder& b);
void GenerateSvt(StepBuilder& b);
void GenerateNodal(StepBuilder& b);
void GenerateLbbb(StepBuilder& b);
void GenerateRbbb(StepBuilder& b);
void GenerateAtrialFibrillation(StepBuilder& b);
void GenerateFlutter(StepBuilder& b);
void GeneratePac(StepBuilder& b);
void GeneratePvc(StepBuilder& b);
void GenerateMultifocalPvc(StepBuilder& b);
void GenerateRonT(StepBuilder& b);
void GenerateCouplets(StepBuilder& b);
void GenerateRuns(StepBuilder& b);
void GenerateVt(StepBuilder& b);
void GenerateVf(StepBuilder& b);
void GenerateAsystole(StepBuilder& b);
void GenerateMobitz1(StepBuilder& b);
void GenerateMobitz2(StepBuilder& b);
void GenerateCompleteBlock(StepBuilder& b);
void GeneratePacedAtrial(StepBuilder& b);
void GeneratePacedVentricular(StepBuilder& b);
void GeneratePacedAv(StepBuilder& b);
void GenerateFailureToCapture(StepBuilder& b);
void GenerateFailureToSense(StepBuilder& b);

}  // namespace orvo::rhy
