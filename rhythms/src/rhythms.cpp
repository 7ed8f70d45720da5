/*
 * Holds the table of rhythms that can be played, and the lookups over it. A rhythm is its index in
 * kRhythms: FindRhythm, UsesSetting, DefaultSettings and AppendRhythm all take or return that
 * index, so reordering the table renumbers every rhythm. Each entry names a generator and,
 * optionally, a function that turns BaseSettings into the rhythm's defaults. Several rhythms share
 * a generator and differ only in that function. AppendRhythm checks its arguments, extends the
 * strip by the step's length, writes the rhythm's label at the step's start and lets the generator
 * fill the span.
 */
#include "rhythms/rhythms.h"

#include <cmath>

#include "rhythms/error.h"

namespace orvo::rhy {

namespace {

// The accepted step lengths, in seconds. AppendRhythm's message quotes them as 0.01..3600 s, so
// the two must change together.
constexpr double kMinStepSeconds = 0.01;
constexpr double kMaxStepSeconds = 3600.0;

// The settings every rhythm of beats uses: rate, sizes and intervals.
#define SHAPE_SETTINGS                                                                                                 \
    "bpm amplitude_mv p_wave_mv p_duration_ms pr_interval_ms qrs_duration_ms qt_interval_ms st_segment_ms "            \
    "t_duration_ms st_mv t_wave_mv qt_correction pr_adaptation"

// Each entry gives, in order: the name FindRhythm matches, a description, the label AppendRhythm
// writes at the step's start, a category, the space-separated settings UsesSetting searches, the
// generator, and the defaults adjuster or nullptr. Extra settings are joined to SHAPE_SETTINGS by
// string-literal concatenation, each starting with a space so the list stays space-separated.
const std::vector<RhythmInfo> kRhythms = {
    {"sinus", "normal sinus rhythm at any rate (30..300/min), intervals adapted to the rate", "(N", "sinus",
     SHAPE_SETTINGS, GenerateSinus, nullptr},
    {"sinus_bradycardia", "sinus bradycardia (default 40/min)", "(SBR", "sinus", SHAPE_SETTINGS, GenerateSinus,
     [](Settings& s) { s.bpm = 40; }},
    {"sinus_tachycardia", "sinus tachycardia (default 130/min)", "(N", "sinus", SHAPE_SETTINGS, GenerateSinus,
     [](Settings& s) { s.bpm = 130; }},
    {"sinus_arrhythmia", "sinus rate modulated by breathing (variation, respiration_bpm)", "(N", "sinus",
     SHAPE_SETTINGS " variation respiration_bpm", GenerateSinusArrhythmia, [](Settings& s) { s.bpm = 70; }},
    {"pac", "sinus rhythm with premature atrial contractions (A) every ectopic_every beats", "(N", "atrial",
     SHAPE_SETTINGS " ectopic_every coupling", GeneratePac,
     [](Settings& s) {
         s.bpm = 75;
         s.coupling = 0.7;
     }},
    {"svt", "supraventricular tachycardia, no visible P waves (default 180/min)", "(SVTA", "atrial", SHAPE_SETTINGS,
     GenerateSvt, [](Settings& s) { s.bpm = 180; }},
    {"nodal", "junctional rhythm (j) with retrograde P waves (default 50/min)", "(NOD", "atrial", SHAPE_SETTINGS,
     GenerateNodal, [](Settings& s) { s.bpm = 50; }},
    {"afib_coarse", "atrial fibrillation, coarse f waves (0.15 mV), irregular RR (default 100/min)", "(AFIB", "atrial",
     SHAPE_SETTINGS " f_wave_mv f_wave_hz seed", GenerateAtrialFibrillation, [](Settings& s) { s.bpm = 100; }},
    {"afib_fine", "atrial fibrillation, fine f waves (0.04 mV), irregular RR (default 100/min)", "(AFIB", "atrial",
     SHAPE_SETTINGS " f_wave_mv f_wave_hz seed", GenerateAtrialFibrillation,
     [](Settings& s) {
         // afib_fine shares afib_coarse's generator and differs only in these defaults;
         // afib_coarse keeps the base f-wave values.
         s.bpm = 100;
         s.fWaveMv = 0.04;
         s.fWaveHz = 7;
     }},
    {"flutter", "atrial flutter at atrial_bpm (300) with conduction n:1 (2, 3, 4, ...)", "(AFL", "atrial",
     SHAPE_SETTINGS " conduction atrial_bpm f_wave_mv", GenerateFlutter,
     [](Settings& s) {
         s.atrialBpm = 300;
         s.fWaveMv = 0.25;
     }},
    {"pvc_unifocal", "sinus rhythm with unifocal PVCs (V) every ectopic_every beats", "(N", "ventricular",
     SHAPE_SETTINGS " ectopic_every coupling", GeneratePvc, [](Settings& s) { s.bpm = 75; }},
    {"pvc_multifocal", "sinus rhythm with PVCs from two foci in turn", "(N", "ventricular",
     SHAPE_SETTINGS " ectopic_every coupling", GenerateMultifocalPvc, [](Settings& s) { s.bpm = 75; }},
    {"pvc_r_on_t", "sinus rhythm with R-on-T PVCs (r) on the T-wave peak", "(N", "ventricular",
     SHAPE_SETTINGS " ectopic_every", GenerateRonT, [](Settings& s) { s.bpm = 75; }},
    {"bigeminy", "ventricular bigeminy: N V N V", "(B", "ventricular", SHAPE_SETTINGS " ectopic_every coupling",
     GeneratePvc,
     [](Settings& s) {
         s.bpm = 75;
         // bigeminy and trigeminy share GeneratePvc and the same settings list, and only
         // ectopicEvery, 2 here and 3 there, sets their pattern.
         s.ectopicEvery = 2;
     }},
    {"trigeminy", "ventricular trigeminy: N N V", "(T", "ventricular", SHAPE_SETTINGS " ectopic_every coupling",
     GeneratePvc,
     [](Settings& s) {
         s.bpm = 75;
         s.ectopicEvery = 3;
     }},
    {"couplets", "sinus rhythm with pairs of PVCs", "(N", "ventricular", SHAPE_SETTINGS " ectopic_every coupling",
     GenerateCouplets,
     [](Settings& s) {
         s.bpm = 75;
         s.ectopicEvery = 8;
     }},
    {"pvc_runs", "sinus rhythm with runs of run_beats PVCs at run_bpm (labelled (VT)", "(N", "ventricular",
     SHAPE_SETTINGS " ectopic_every coupling run_beats run_bpm", GenerateRuns,
     [](Settings& s) {
         s.bpm = 75;
         s.ectopicEvery = 10;
     }},
    {"vt", "ventricular tachycardia (default 180/min) with dissociated P waves", "(VT", "ventricular",
     SHAPE_SETTINGS " atrial_bpm", GenerateVt,
     [](Settings& s) {
         // vt widens the QRS to 140 ms and adds an atrial rate of 75/min for its dissociated P
         // waves.
         s.bpm = 180;
         s.qrsDurationMs = 140;
         s.atrialBpm = 75;
     }},
    {"vf_coarse", "coarse ventricular fibrillation (1 mV peak-to-peak, 5 Hz)", "(VF", "ventricular",
     "amplitude_mv vf_hz seed", GenerateVf, nullptr},
    {"vf_fine", "fine ventricular fibrillation (0.2 mV peak-to-peak, 6 Hz)", "(VF", "ventricular",
     "amplitude_mv vf_hz seed", GenerateVf,
     [](Settings& s) {
         // vf_fine changes only amplitude and frequency, and vf_coarse keeps the base values.
         // Neither lists the shape settings, so UsesSetting finds bpm unused for both.
         s.amplitudeMv = 0.2;
         s.vfHz = 6;
     }},
    {"asystole", "asystole: a flat line", "(ASYS", "ventricular", "", GenerateAsystole, nullptr},
    {"av_block_1", "first-degree AV block (PR 300 ms)", "(BI", "block", SHAPE_SETTINGS, GenerateSinus,
     [](Settings& s) {
         // av_block_1 is GenerateSinus with a 300 ms PR. st_elevation and st_depression likewise
         // only change stMv over sinus.
         s.bpm = 70;
         s.prIntervalMs = 300;
     }},
    {"mobitz_1", "second-degree AV block, Mobitz I (Wenckebach), conduction P waves per cycle", "(BII", "block",
     SHAPE_SETTINGS " conduction", GenerateMobitz1,
     [](Settings& s) {
         s.bpm = 75;
         s.conduction = 4;
         s.prIntervalMs = 200;
     }},
    {"mobitz_2", "second-degree AV block, Mobitz II, every conduction-th P wave blocked", "(BII", "block",
     SHAPE_SETTINGS " conduction", GenerateMobitz2,
     [](Settings& s) {
         s.bpm = 75;
         s.conduction = 3;
     }},
    {"av_block_3", "third-degree AV block: P waves at atrial_bpm, escape rhythm at bpm", "(BIII", "block",
     SHAPE_SETTINGS " atrial_bpm wide_escape", GenerateCompleteBlock,
     [](Settings& s) {
         s.bpm = 40;
         s.atrialBpm = 75;
         s.qrsDurationMs = 140;
     }},
    {"lbbb", "sinus rhythm with left bundle branch block (L)", "(N", "conduction", SHAPE_SETTINGS, GenerateLbbb,
     [](Settings& s) {
         s.bpm = 75;
         s.qrsDurationMs = 140;
     }},
    {"rbbb", "sinus rhythm with right bundle branch block (R, rSR')", "(N", "conduction", SHAPE_SETTINGS, GenerateRbbb,
     [](Settings& s) {
         s.bpm = 75;
         s.qrsDurationMs = 130;
     }},
    {"paced_atrial", "atrial pacing with intrinsic conduction", "(P", "paced",
     SHAPE_SETTINGS " pacing_mv pacing_width_ms overshoot_mv overshoot_ms", GeneratePacedAtrial,
     [](Settings& s) { s.bpm = 70; }},
    {"paced_ventricular", "ventricular pacing, wide paced complexes", "(P", "paced",
     SHAPE_SETTINGS " pacing_mv pacing_width_ms overshoot_mv overshoot_ms", GeneratePacedVentricular,
     [](Settings& s) {
         s.bpm = 70;
         s.qrsDurationMs = 150;
     }},
    {"paced_av", "AV sequential pacing (av_delay_ms)", "(P", "paced",
     SHAPE_SETTINGS " pacing_mv pacing_width_ms overshoot_mv overshoot_ms av_delay_ms", GeneratePacedAv,
     [](Settings& s) {
         s.bpm = 70;
         s.qrsDurationMs = 150;
     }},
    {"paced_failure_to_capture", "ventricular pacing where every failure_every-th pulse captures nothing (^)", "(P",
     "paced", SHAPE_SETTINGS " pacing_mv pacing_width_ms overshoot_mv overshoot_ms failure_every",
     GenerateFailureToCapture,
     [](Settings& s) {
         s.bpm = 70;
         s.qrsDurationMs = 150;
     }},
    {"paced_failure_to_sense", "fixed-rate pacing (pacing_bpm) over a sinus rhythm it does not sense", "(P", "paced",
     SHAPE_SETTINGS " pacing_mv pacing_width_ms overshoot_mv overshoot_ms pacing_bpm", GenerateFailureToSense,
     [](Settings& s) {
         s.bpm = 75;
         s.qrsDurationMs = 100;
     }},
    {"st_elevation", "sinus rhythm with ST elevation (0.2 mV)", "(N", "sinus", SHAPE_SETTINGS, GenerateSinus,
     [](Settings& s) {
         s.bpm = 75;
         s.stMv = 0.2;
     }},
    {"st_depression", "sinus rhythm with ST depression (-0.2 mV)", "(N", "sinus", SHAPE_SETTINGS, GenerateSinus,
     [](Settings& s) {
         s.bpm = 75;
         s.stMv = -0.2;
     }},
};

}  // namespace

const std::vector<RhythmInfo>& Rhythms()
{
    return kRhythms;
}

bool UsesSetting(int rhythm, std::string_view setting)
{
    // at throws std::out_of_range for an index outside the table, including the -1 of FindRhythm.
    std::string_view names = kRhythms.at(static_cast<size_t>(rhythm)).settings;
    // Walks the list one space-separated name at a time and matches whole names only, so bpm does
    // not match atrial_bpm. Example: for amplitude_mv vf_hz seed and vf_hz, the first name fails,
    // the list becomes vf_hz seed, and the next name matches.
    while (!names.empty()) {
        const size_t space = names.find(' ');
        if (names.substr(0, space) == setting)
            return true;
        // With no space left, the last name has just been compared and the list empties. An empty
        // settings list, like asystole's, matches nothing.
        names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
    }
    return false;
}

int FindRhythm(std::string_view name)
{
    // An exact, case-sensitive comparison; the first match wins and -1 means none.
    for (size_t i = 0; i < kRhythms.size(); ++i)
        if (name == kRhythms[i].name)
            return static_cast<int>(i);
    return -1;
}

Settings DefaultSettings(int rhythm)
{
    // Base values come first, then the entry's own changes; a null adjuster leaves the base
    // values.
    Settings settings = BaseSettings();
    const RhythmInfo& info = kRhythms.at(static_cast<size_t>(rhythm));
    if (info.adjustDefaults != nullptr)
        info.adjustDefaults(settings);
    return settings;
}

void AppendRhythm(Strip& strip, int rhythm, const Settings& settings, double seconds)
{
    // The index is checked here rather than left to at(), so a bad rhythm fails as
    // ORVORHY_E_ARGUMENT.
    if (rhythm < 0 || static_cast<size_t>(rhythm) >= kRhythms.size())
        Fail(ORVORHY_E_ARGUMENT, "no rhythm " + std::to_string(rhythm));
    // Written as a negated range so that a NaN length, which fails every comparison, is rejected
    // too.
    if (!(seconds >= kMinStepSeconds && seconds <= kMaxStepSeconds))
        Fail(ORVORHY_E_RANGE, "a rhythm lasts 0.01..3600 s, not " + FormatNumber(seconds));
    CheckSettings(settings);
    const RhythmInfo& info = kRhythms[static_cast<size_t>(rhythm)];
    // All checks run before the strip's duration is extended. The new step covers [old duration,
    // old duration + seconds).
    const double start = strip.duration;
    strip.duration = start + seconds;
    StepBuilder builder(strip, settings, start, strip.duration);
    // The rhythm label is placed at the step's first instant, before the generator adds its beats.
    builder.Label(start, info.label);
    info.generate(builder);
}

}  // namespace orvo::rhy
