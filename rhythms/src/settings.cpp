/*
 * Keeps the table of rhythm settings and the range and whole-number checks every write passes
 * through. Each row gives a name, a member pointer into Settings, a unit, a range, a description
 * and an optional word list. The table is built once, on the first call of SettingRows.
 * FindSetting searches it by name, and SetSetting checks a value before writing it through the
 * member pointer. CheckSettings runs the same check over a whole Settings.
 */
#include "rhythms/settings.h"

#include <cmath>
#include <cstdio>

#include "orvo_support/core_tables.h"
#include "rhythms/error.h"

namespace orvo::rhy {

namespace {

// Word lists end in nullptr, which the loops that read them rely on. A word's position is its
// value: "bazett" is 1 and "on" is 1.
const char* const kQtCorrections[] = {"none", "bazett", "fridericia", nullptr};
const char* const kOnOff[] = {"off", "on", nullptr};

// A rhythm's pacing is played through liborvo's pacing: its ranges are the library's.
SettingRow Pacing(const char* name, double Settings::*field, const char* parameter, const char* description)
{
    // The row keeps its own name but takes unit, minimum and maximum from the library's parameter;
    // it has no words.
    const ORVOParameterInfo& p = support::CoreParameter(parameter);
    return {name, field, p.unit, p.minimum, p.maximum, description, nullptr};
}

std::vector<SettingRow> MakeSettingRows()
{
    // Effective lists a rhythm's settings in this order. Each row is name, member, unit, minimum,
    // maximum, description and word list.
    return {
        {"bpm", &Settings::bpm, "/min", 10, 350, "heart rate (the ventricular or sinus rate the rhythm names)",
         nullptr},
        {"amplitude_mv", &Settings::amplitudeMv, "mV", -5, 5, "R-to-S span of a normal QRS", nullptr},
        {"p_wave_mv", &Settings::pWaveMv, "mV", -1, 2, "P-wave height", nullptr},
        {"p_duration_ms", &Settings::pDurationMs, "ms", 20, 200, "P-wave duration at 60/min", nullptr},
        {"pr_interval_ms", &Settings::prIntervalMs, "ms", 40, 600, "PR interval at 60/min", nullptr},
        {"qrs_duration_ms", &Settings::qrsDurationMs, "ms", 20, 250, "QRS duration of the rhythm's own beats", nullptr},
        {"qt_interval_ms", &Settings::qtIntervalMs, "ms", 150, 700, "QT interval at 60/min", nullptr},
        {"st_segment_ms", &Settings::stSegmentMs, "ms", 0, 900, "ST share of QT - QRS (a weight)", nullptr},
        {"t_duration_ms", &Settings::tDurationMs, "ms", 0, 900, "T-wave share of QT - QRS (a weight)", nullptr},
        {"st_mv", &Settings::stMv, "mV", -2, 2, "ST deviation", nullptr},
        {"t_wave_mv", &Settings::tWaveMv, "mV", -5, 5, "T-wave height", nullptr},
        {"qt_correction", &Settings::qtCorrection, "", 0, 2, "QT at other rates: 0 none, 1 Bazett, 2 Fridericia",
         kQtCorrections},
        {"pr_adaptation", &Settings::prAdaptation, "", 0, 1, "1: PR, P and a narrow QRS shorten with the rate", kOnOff},
        {"variation", &Settings::variation, "", 0, 0.5, "sinus arrhythmia: depth of the rate modulation", nullptr},
        {"respiration_bpm", &Settings::respirationBpm, "/min", 4, 60, "sinus arrhythmia: modulation rate", nullptr},
        {"ectopic_every", &Settings::ectopicEvery, "", 2, 100, "one ectopic group after every n - 1 normal beats",
         nullptr},
        {"coupling", &Settings::coupling, "", 0.2, 0.95, "premature beats: coupling interval as a share of RR",
         nullptr},
        {"run_beats", &Settings::runBeats, "", 3, 50, "beats in a run of PVCs", nullptr},
        {"run_bpm", &Settings::runBpm, "/min", 100, 300, "rate within a run of PVCs", nullptr},
        {"conduction", &Settings::conduction, "", 2, 8, "flutter: atrial waves per QRS; Mobitz: P waves per cycle",
         nullptr},
        {"atrial_bpm", &Settings::atrialBpm, "/min", 0, 450, "atrial rate (flutter, third-degree block, VT; 0: none)",
         nullptr},
        {"f_wave_mv", &Settings::fWaveMv, "mV", 0, 1, "fibrillation or flutter waves: amplitude", nullptr},
        {"f_wave_hz", &Settings::fWaveHz, "Hz", 3, 12, "atrial fibrillation: f-wave frequency", nullptr},
        {"vf_hz", &Settings::vfHz, "Hz", 2, 10, "ventricular fibrillation: dominant frequency", nullptr},
        {"wide_escape", &Settings::wideEscape, "", 0, 1, "third-degree block: 1 ventricular escape, 0 junctional",
         kOnOff},
        Pacing("pacing_mv", &Settings::pacingMv, "pacing_amplitude_mv", "pacing pulse on the DC channel"),
        Pacing("pacing_width_ms", &Settings::pacingWidthMs, "pacing_duration_ms", "pacing pulse width"),
        Pacing("overshoot_mv", &Settings::overshootMv, "overshoot_amplitude_mv",
               "pacing overshoot on the main channel"),
        Pacing("overshoot_ms", &Settings::overshootMs, "overshoot_time_constant_ms",
               "overshoot time constant (0: none)"),
        {"av_delay_ms", &Settings::avDelayMs, "ms", 50, 350, "AV sequential pacing: atrial to ventricular pulse",
         nullptr},
        {"failure_every", &Settings::failureEvery, "", 1, 100, "failure to capture: every n-th pulse fails", nullptr},
        {"pacing_bpm", &Settings::pacingBpm, "/min", 30, 200, "failure to sense: the fixed pacing rate", nullptr},
        {"seed", &Settings::seed, "", 0, 2147483647, "random parts (AF intervals, f waves, VF, noise)", nullptr},
    };
}

// Settings with words, seed and the counts ectopic_every, run_beats, conduction and failure_every
// take only whole numbers.
bool IsWhole(const SettingRow& setting)
{
    return setting.choices != nullptr || setting.field == &Settings::seed || setting.field == &Settings::ectopicEvery ||
           setting.field == &Settings::runBeats || setting.field == &Settings::conduction ||
           setting.field == &Settings::failureEvery;
}

void CheckValue(const SettingRow& setting, double value)
{
    // The negated test also refuses NaN. Example: bpm 400 gives "bpm 400 is outside 10..350 /min".
    if (!(value >= setting.minimum && value <= setting.maximum))
        Fail(ORVORHY_E_RANGE, std::string(setting.name) + " " + FormatNumber(value) + " is outside " +
                                  FormatNumber(setting.minimum) + ".." + FormatNumber(setting.maximum) +
                                  (setting.unit[0] != '\0' ? std::string(" ") + setting.unit : std::string()));
    // Example: conduction 2.5 is in range but refused here.
    if (IsWhole(setting) && value != std::floor(value))
        Fail(ORVORHY_E_RANGE, std::string(setting.name) + " takes a whole number, not " + FormatNumber(value));
}

}  // namespace

const std::vector<SettingRow>& SettingRows()
{
    // Built once and never changed, so the pointers FindSetting returns stay valid for the
    // program's life.
    static const std::vector<SettingRow> rows = MakeSettingRows();
    return rows;
}

const SettingRow* FindSetting(std::string_view name)
{
    // A linear search by exact name; no match gives nullptr.
    for (const auto& setting : SettingRows())
        if (name == setting.name)
            return &setting;
    return nullptr;
}

Settings BaseSettings()
{
    Settings s{};
    s.bpm = 60;
    s.amplitudeMv = 1.0;
    s.pWaveMv = 0.2;
    s.pDurationMs = 100;
    s.prIntervalMs = 160;
    s.qrsDurationMs = 100;
    s.qtIntervalMs = 350;
    s.stSegmentMs = 70;
    s.tDurationMs = 180;
    s.stMv = 0.0;
    s.tWaveMv = 0.2;
    s.qtCorrection = 1;
    s.prAdaptation = 1;
    s.variation = 0.1;
    s.respirationBpm = 15;
    s.ectopicEvery = 6;
    s.coupling = 0.6;
    s.runBeats = 5;
    s.runBpm = 160;
    s.conduction = 2;
    s.atrialBpm = 0;
    s.fWaveMv = 0.15;
    s.fWaveHz = 6;
    s.vfHz = 5;
    s.wideEscape = 1;
    s.pacingMv = 5;
    s.pacingWidthMs = 2;
    s.overshootMv = 0;
    s.overshootMs = 0;
    s.avDelayMs = 150;
    s.failureEvery = 3;
    s.pacingBpm = 60;
    s.seed = 1;
    return s;
}

// Stops at the first row whose value fails, raising ORVORHY_E_RANGE.
void CheckSettings(const Settings& settings)
{
    for (const auto& setting : SettingRows())
        CheckValue(setting, settings.*setting.field);
}

// An unknown name fails with ORVORHY_E_ARGUMENT. The check runs before the write, so a refused
// value leaves settings unchanged.
void SetSetting(Settings& settings, std::string_view name, double value)
{
    const SettingRow* setting = FindSetting(name);
    if (setting == nullptr)
        Fail(ORVORHY_E_ARGUMENT, "no setting '" + std::string(name) + "'");
    CheckValue(*setting, value);
    settings.*setting->field = value;
}

}  // namespace orvo::rhy
