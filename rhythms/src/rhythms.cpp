#include "rhythms/rhythms.h"

#include <cmath>

#include "rhythms/error.h"

namespace orvo::rhy {

namespace {

constexpr double kMinStepSeconds = 0.01;
constexpr double kMaxStepSeconds = 3600.0;

const std::vector<RhythmInfo> kRhythms = {
    {"sinus", "normal sinus rhythm at any rate (30..300/min), intervals adapted to the rate", "(N", GenerateSinus,
     nullptr},
    {"sinus_bradycardia", "sinus bradycardia (default 40/min)", "(SBR", GenerateSinus, [](Settings& s) { s.bpm = 40; }},
    {"sinus_tachycardia", "sinus tachycardia (default 130/min)", "(N", GenerateSinus, [](Settings& s) { s.bpm = 130; }},
    {"sinus_arrhythmia", "sinus rate modulated by breathing (variation, respiration_bpm)", "(N",
     GenerateSinusArrhythmia, [](Settings& s) { s.bpm = 70; }},
    {"pac", "sinus rhythm with premature atrial contractions (A) every ectopic_every beats", "(N", GeneratePac,
     [](Settings& s) {
         s.bpm = 75;
         s.coupling = 0.7;
     }},
    {"svt", "supraventricular tachycardia, no visible P waves (default 180/min)", "(SVTA", GenerateSvt,
     [](Settings& s) { s.bpm = 180; }},
    {"nodal", "junctional rhythm (j) with retrograde P waves (default 50/min)", "(NOD", GenerateNodal,
     [](Settings& s) { s.bpm = 50; }},
    {"afib_coarse", "atrial fibrillation, coarse f waves (0.15 mV), irregular RR (default 100/min)", "(AFIB",
     GenerateAtrialFibrillation, [](Settings& s) { s.bpm = 100; }},
    {"afib_fine", "atrial fibrillation, fine f waves (0.04 mV), irregular RR (default 100/min)", "(AFIB",
     GenerateAtrialFibrillation,
     [](Settings& s) {
         s.bpm = 100;
         s.fWaveMv = 0.04;
         s.fWaveHz = 7;
     }},
    {"flutter", "atrial flutter at atrial_bpm (300) with conduction n:1 (2, 3, 4, ...)", "(AFL", GenerateFlutter,
     [](Settings& s) {
         s.atrialBpm = 300;
         s.fWaveMv = 0.25;
     }},
    {"pvc_unifocal", "sinus rhythm with unifocal PVCs (V) every ectopic_every beats", "(N", GeneratePvc,
     [](Settings& s) { s.bpm = 75; }},
    {"pvc_multifocal", "sinus rhythm with PVCs from two foci in turn", "(N", GenerateMultifocalPvc,
     [](Settings& s) { s.bpm = 75; }},
    {"pvc_r_on_t", "sinus rhythm with R-on-T PVCs (r) on the T-wave peak", "(N", GenerateRonT,
     [](Settings& s) { s.bpm = 75; }},
    {"bigeminy", "ventricular bigeminy: N V N V", "(B", GeneratePvc,
     [](Settings& s) {
         s.bpm = 75;
         s.ectopicEvery = 2;
     }},
    {"trigeminy", "ventricular trigeminy: N N V", "(T", GeneratePvc,
     [](Settings& s) {
         s.bpm = 75;
         s.ectopicEvery = 3;
     }},
    {"couplets", "sinus rhythm with pairs of PVCs", "(N", GenerateCouplets,
     [](Settings& s) {
         s.bpm = 75;
         s.ectopicEvery = 8;
     }},
    {"pvc_runs", "sinus rhythm with runs of run_beats PVCs at run_bpm (labelled (VT)", "(N", GenerateRuns,
     [](Settings& s) {
         s.bpm = 75;
         s.ectopicEvery = 10;
     }},
    {"vt", "ventricular tachycardia (default 180/min) with dissociated P waves", "(VT", GenerateVt,
     [](Settings& s) {
         s.bpm = 180;
         s.qrsDurationMs = 140;
         s.atrialBpm = 75;
     }},
    {"vf_coarse", "coarse ventricular fibrillation (1 mV peak-to-peak, 5 Hz)", "(VF", GenerateVf, nullptr},
    {"vf_fine", "fine ventricular fibrillation (0.2 mV peak-to-peak, 6 Hz)", "(VF", GenerateVf,
     [](Settings& s) {
         s.amplitudeMv = 0.2;
         s.vfHz = 6;
     }},
    {"asystole", "asystole: a flat line", "(ASYS", GenerateAsystole, nullptr},
    {"av_block_1", "first-degree AV block (PR 300 ms)", "(BI", GenerateSinus,
     [](Settings& s) {
         s.bpm = 70;
         s.prIntervalMs = 300;
     }},
    {"mobitz_1", "second-degree AV block, Mobitz I (Wenckebach), conduction P waves per cycle", "(BII", GenerateMobitz1,
     [](Settings& s) {
         s.bpm = 75;
         s.conduction = 4;
         s.prIntervalMs = 200;
     }},
    {"mobitz_2", "second-degree AV block, Mobitz II, every conduction-th P wave blocked", "(BII", GenerateMobitz2,
     [](Settings& s) {
         s.bpm = 75;
         s.conduction = 3;
     }},
    {"av_block_3", "third-degree AV block: P waves at atrial_bpm, escape rhythm at bpm", "(BIII", GenerateCompleteBlock,
     [](Settings& s) {
         s.bpm = 40;
         s.atrialBpm = 75;
         s.qrsDurationMs = 140;
     }},
    {"lbbb", "sinus rhythm with left bundle branch block (L)", "(N", GenerateLbbb,
     [](Settings& s) {
         s.bpm = 75;
         s.qrsDurationMs = 140;
     }},
    {"rbbb", "sinus rhythm with right bundle branch block (R, rSR')", "(N", GenerateRbbb,
     [](Settings& s) {
         s.bpm = 75;
         s.qrsDurationMs = 130;
     }},
    {"paced_atrial", "atrial pacing with intrinsic conduction", "(P", GeneratePacedAtrial,
     [](Settings& s) { s.bpm = 70; }},
    {"paced_ventricular", "ventricular pacing, wide paced complexes", "(P", GeneratePacedVentricular,
     [](Settings& s) {
         s.bpm = 70;
         s.qrsDurationMs = 150;
     }},
    {"paced_av", "AV sequential pacing (av_delay_ms)", "(P", GeneratePacedAv,
     [](Settings& s) {
         s.bpm = 70;
         s.qrsDurationMs = 150;
     }},
    {"paced_failure_to_capture", "ventricular pacing where every failure_every-th pulse captures nothing (^)", "(P",
     GenerateFailureToCapture,
     [](Settings& s) {
         s.bpm = 70;
         s.qrsDurationMs = 150;
     }},
    {"paced_failure_to_sense", "fixed-rate pacing (pacing_bpm) over a sinus rhythm it does not sense", "(P",
     GenerateFailureToSense,
     [](Settings& s) {
         s.bpm = 75;
         s.qrsDurationMs = 100;
     }},
    {"st_elevation", "sinus rhythm with ST elevation (0.2 mV)", "(N", GenerateSinus,
     [](Settings& s) {
         s.bpm = 75;
         s.stMv = 0.2;
     }},
    {"st_depression", "sinus rhythm with ST depression (-0.2 mV)", "(N", GenerateSinus,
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

int FindRhythm(std::string_view name)
{
    for (size_t i = 0; i < kRhythms.size(); ++i)
        if (name == kRhythms[i].name)
            return static_cast<int>(i);
    return -1;
}

Settings DefaultSettings(int rhythm)
{
    Settings settings = BaseSettings();
    const RhythmInfo& info = kRhythms.at(static_cast<size_t>(rhythm));
    if (info.adjustDefaults != nullptr)
        info.adjustDefaults(settings);
    return settings;
}

void AppendRhythm(Strip& strip, int rhythm, const Settings& settings, double seconds)
{
    if (rhythm < 0 || static_cast<size_t>(rhythm) >= kRhythms.size())
        Fail(ORVORHY_E_ARGUMENT, "no rhythm " + std::to_string(rhythm));
    if (!(seconds >= kMinStepSeconds && seconds <= kMaxStepSeconds))
        Fail(ORVORHY_E_RANGE, "a rhythm lasts 0.01..3600 s, not " + FormatNumber(seconds));
    CheckSettings(settings);
    const RhythmInfo& info = kRhythms[static_cast<size_t>(rhythm)];
    const double start = strip.duration;
    strip.duration = start + seconds;
    StepBuilder builder(strip, settings, start, strip.duration);
    builder.Label(start, info.label);
    info.generate(builder);
}

}  // namespace orvo::rhy
