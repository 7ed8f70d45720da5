// The synthetic ECG functions: QRS and T (function 7) and P-QRS-ST-T
// (function 8), built from straight-line QRS pieces and half-sine P and T
// waves.
#include "engine/engine.h"
#include "engine/parameters.h"
#include "orvo.h"

#include <algorithm>
#include <cmath>

// Boundaries of function 7's beat, in seconds from its start: end of the flat lead, R peak, S
// trough, return to baseline, end of ST, end of T. _CheckECGTime writes them and EcgQrsTVoltage
// tests t against them in order, so they must not decrease.
double s_t1, s_t2, s_t3, s_t4, s_t5;
// Boundaries of function 8's beat: end of P, QRS onset (the PR interval), R peak, S trough,
// return, end of ST, end of T.
double s_Cus_t1, s_Cus_t2, s_Cus_t3, s_Cus_t4, s_Cus_t5, s_Cus_t6, s_Cus_t7;

namespace {
constexpr double QRS_UP_SHARE = 0.4375;      // 7/16 of the QRS: rise to R
constexpr double QRS_DOWN_SHARE = 0.5;       // 8/16: fall to S
constexpr double QRS_RETURN_SHARE = 0.0625;  // 1/16: back to baseline
// The fall covers a full amplitude, so S reaches 0.875 - 1 = -0.125 of it, and the return piece
// climbs that last eighth back to zero.
constexpr double R_SHARE = 0.875;            // R height, times the amplitude
constexpr double BASELINE_LEAD_S = 0.01;     // function 7 starts each beat flat
constexpr double ST_SEGMENT_S = 0.07;        // function 7
constexpr double T_WAVE_S = 0.18;            // function 7
constexpr double SHORT_T_WAVE_S = 0.16;
// This is twice T_WAVE_S, so a full 0.18 s T wave traces one positive half sine; the 0.16 s wave
// stops before the sine is back at zero.
constexpr double T_SINE_PERIOD_S = 0.36;
}  // namespace

void _CheckECGTime()
{
    double q = g_QRSDuration / 1000.0;
    const double period = 1.0 / g_F;
    double st = ST_SEGMENT_S;
    double tw = T_WAVE_S;
    // The ST segment goes first, then T shrinks to 0.16 s, then T goes, then the QRS is cut to the
    // period. Example: 5 Hz (0.2 s) with QRS 100 ms: 0.35 > 0.2 so ST = 0; 0.28 > 0.2 so T = 0.16;
    // 0.26 > 0.2 so T = 0; QRS stays 0.1 s.
    if (q + st + tw > period) {
        st = 0.0;
        if (q + tw > period) {
            tw = SHORT_T_WAVE_S;
            if (q + tw > period) {
                tw = 0.0;
                if (q > period)
                    q = period;
            }
        }
    }
    // Defaults (1 Hz, QRS 100 ms, nothing trimmed): 0.05375, 0.10375, 0.11, 0.18, 0.36 s.
    s_t1 = BASELINE_LEAD_S + QRS_UP_SHARE * q;
    s_t2 = s_t1 + QRS_DOWN_SHARE * q;
    s_t3 = s_t2 + QRS_RETURN_SHARE * q;
    s_t4 = s_t3 + st;
    s_t5 = s_t4 + tw;

    double stShare = g_STSegment;
    double tShare = g_TDuration;
    // QT minus QRS is split between ST and T by their weights. Defaults: w = 0.35 - 0.1 = 0.25 s,
    // weights 70 and 180 give 0.07 s and 0.18 s. When the weights sum to zero, the shares keep the
    // raw weights.
    if (g_STSegment + g_TDuration != 0.0) {
        const double w = g_QTInterval / 1000.0 - q;
        stShare = g_STSegment * w / (g_STSegment + g_TDuration);
        tShare = g_TDuration * w / (g_STSegment + g_TDuration);
    }
    s_Cus_t1 = g_PDuration / 1000.0;
    // The gap after P runs to the PR interval, so s_Cus_t2 is PR in seconds. With the defaults the
    // boundaries are 0.1, 0.16, 0.20375, 0.25375, 0.26, 0.33, 0.51 s.
    s_Cus_t2 = s_Cus_t1 + (g_PRInterval - g_PDuration) / 1000.0;
    s_Cus_t3 = s_Cus_t2 + QRS_UP_SHARE * q;
    s_Cus_t4 = s_Cus_t3 + QRS_DOWN_SHARE * q;
    s_Cus_t5 = s_Cus_t4 + QRS_RETURN_SHARE * q;
    s_Cus_t6 = s_Cus_t5 + stShare;
    s_Cus_t7 = s_Cus_t6 + tShare;
}

double EcgBeatSeconds(int function, double pDurationMs, double prIntervalMs, double qrsDurationMs, double qtIntervalMs)
{
    const double q = qrsDurationMs / 1000.0;
    if (function == FUNC_ECG_QRS_T)  // its ST segment gives way first, then the T wave
        return BASELINE_LEAD_S + q + SHORT_T_WAVE_S;
    if (function != FUNC_ECG_PQRST)
        return 0.0;
    // P from 0, QRS onset at the PR interval, T end at PR + QT (no T when QT <= QRS).
    const double qrsT = prIntervalMs / 1000.0 + std::max(q, qtIntervalMs / 1000.0);
    return std::max(pDurationMs / 1000.0, qrsT);
}

double EcgQrsTVoltage(double t, double a)
{
    if (t < BASELINE_LEAD_S)
        return 0.0;
    if (t < s_t1)
        return R_SHARE * a * (t - BASELINE_LEAD_S) / (s_t1 - BASELINE_LEAD_S);
    if (t < s_t2)
        return (R_SHARE - (t - s_t1) / (s_t2 - s_t1)) * a;
    if (t < s_t3)
        return (0.125 * (t - s_t2) / (s_t3 - s_t2) - 0.125) * a;
    if (t < s_t4)
        return 0.0;
    // The T height is g_CusT alone and is not scaled by a, so amplitude modulation leaves T
    // unchanged.
    if (t < s_t5)
        return g_CusT * std::sin(TWO_PI * (t - s_t4) / T_SINE_PERIOD_S);
    return 0.0;
}

double EcgPqrstVoltage(double t, double a)
{
    // The sine period is 0.002 * P ms, twice the P duration in seconds, so P is one positive hump.
    // Example: 100 ms gives a 0.2 s period, hump over 0.1 s.
    if (t < s_Cus_t1)
        return g_CusP * std::sin(TWO_PI * t / (0.002 * g_PDuration));
    if (t < s_Cus_t2)
        return 0.0;
    if (t < s_Cus_t3)
        return R_SHARE * a * (t - s_Cus_t2) / (s_Cus_t3 - s_Cus_t2);
    if (t < s_Cus_t4)
        return (R_SHARE - (t - s_Cus_t3) / (s_Cus_t4 - s_Cus_t3)) * a;
    // Runs from -a/8 at s_Cus_t4 up to g_CusST at s_Cus_t5, so the ST segment sits at the ST
    // deviation, not at zero.
    if (t < s_Cus_t5)
        return (t - s_Cus_t4) * (a / 8.0 + g_CusST) / (s_Cus_t5 - s_Cus_t4) - a / 8.0;
    if (t < s_Cus_t6)
        return g_CusST;
    if (t < s_Cus_t7) {
        const double d = s_Cus_t7 - s_Cus_t6;
        // The sine period is twice the T share, so T is one positive hump.
        const double wave = std::sin(TWO_PI * (t - s_Cus_t6) / (2.0 * d));
        // With an ST deviation, the wave rises from g_CusST toward g_CusT until 0.09 s before the
        // T end. After that it is g_CusT times the sine.
        if (g_CusST != 0.0 && t < s_Cus_t7 - 0.09)
            return g_CusST + (g_CusT - g_CusST) * wave;
        return g_CusT * wave;
    }
    return 0.0;
}

// Functions 7 and 8 with the respiration modulation, the mains noise, the
// drift and the final clip.
double EcgVoltage(double t)
{
    double respiration = 0.0;
    bool respirationKnown = false;
    if (s_FreqModHz != 0.0) {
        // Each time the clock passes the beat end, the next end is one period of g_F + s_FreqModHz
        // * r0 later, with r0 the breath value at the old end. r0 is 0 in the apnea seconds of
        // each minute. Example: 1 Hz, 0.2 Hz modulation, r0 = 1 gives 1/1.2 = 0.833 s. t becomes
        // the time since the beat start, replacing the caller's t.
        if (g_fOutputTime > s_FreqModEndT) {
            s_FreqModPreEndT = s_FreqModEndT;
            double r0 = 0.0;
            const double instant = s_FreqModEndT;
            if (s_OneApneaS == 0.0) {
                r0 = _solveRespireVoltage(instant - s_OneRespireS * std::trunc(instant / s_OneRespireS));
            } else {
                const double m = instant - 60.0 * std::trunc(instant / 60.0);
                if (m < 60.0 - s_OneApneaS)
                    r0 = _solveRespireVoltage(m - s_OneRespireS * std::trunc(m / s_OneRespireS));
            }
            s_FreqModEndT = s_FreqModEndT + 1.0 / (g_F + s_FreqModHz * r0);
        }
        t = g_fOutputTime - s_FreqModPreEndT;
        respiration = _solveRespireVoltage(t);
        respirationKnown = true;
    }

    double a = s_A;
    if (s_AmpModV != 0.0) {
        // The breath value is computed at most once per sample and shared with the baseline
        // modulation below.
        if (!respirationKnown) {
            respiration = _solveRespireV();
            respirationKnown = true;
        }
        if (respiration != 0.0)
            a = s_A + s_AmpModV * respiration;
    }

    // Any code other than function 7 gets the P-QRS-ST-T model.
    double v = g_MainOutput == FUNC_ECG_QRS_T ? EcgQrsTVoltage(t, a) : EcgPqrstVoltage(t, a);

    if (s_BaselineModV != 0.0) {
        if (!respirationKnown)
            respiration = _solveRespireV();
        v += s_BaselineModV * respiration;
    }
    v += MainsNoise();
    if (g_AAMIDriftTest)
        v += DriftOffset();
    // The clip comes after noise and drift, so they are bounded by g_fVoltageRange too.
    return std::fmax(-g_fVoltageRange, std::fmin(g_fVoltageRange, v));
}
