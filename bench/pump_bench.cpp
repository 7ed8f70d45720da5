// Cost of building one 700-sample batch (17.5 ms of output at 40000/s) for
// every output function and for the heaviest combination (function 8 with
// pacing and overshoot, respiration, mains noise and drift). No port is open,
// so the write returns at once and only the synthesis and encoding are
// measured. "budget_%" is the CPU time of one batch as a share of the 17.5 ms
// that the batch lasts, in per cent.
#include <benchmark/benchmark.h>

#include "api/pump.h"
#include "device/output_stage.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "platform/globals.h"
#include "waveforms/standard_tables.h"

namespace {

constexpr double kBatchSeconds = 0.0175;

void Measure(benchmark::State& state)
{
    for (auto _ : state)
        _SendNextPacket();
    state.SetItemsProcessed(state.iterations() * 700);
    state.counters["budget_%"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBatchSeconds / 100.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void StopOutput()
{
    g_MainOutput = FUNC_OFF;
    _Change();
}

void BM_Function(benchmark::State& state)
{
    CAutoCriticalSection lock(g_CriticalSection);
    g_MainOutput = static_cast<uint32_t>(state.range(0));
    if (g_MainOutput == FUNC_IEC247)
        PrepareIec247Pattern(g_nSpecialWaveform);
    _Change();
    Measure(state);
    StopOutput();
}

void BM_HeaviestCombination(benchmark::State& state)
{
    CAutoCriticalSection lock(g_CriticalSection);
    g_MainOutput = FUNC_ECG_PQRST;
    g_PA = 5.0;
    g_PacingOvershootTC = 10;
    g_POA = 0.5;
    g_RespirationEnabled = true;
    g_nRespirationResistance = 1000;
    g_MainNoise = 1;
    g_AAMIDriftTest = true;
    _Change();
    Measure(state);
    g_PA = 0.0;
    g_PacingOvershootTC = 0;
    g_POA = 0.0;
    g_RespirationEnabled = false;
    g_MainNoise = 0;
    g_AAMIDriftTest = false;
    StopOutput();
}

}  // namespace

BENCHMARK(BM_Function)->DenseRange(FUNC_SINE, FUNC_FILE_WITH_DC)->ArgName("function");
BENCHMARK(BM_HeaviestCombination);
