// Every call the engine makes upward. The engine sits below the pump and the
// exported API, yet four steps of the documented call graph begin in the
// engine and end above it:
// - the first _Change that selects a function builds and writes the first
//   batch itself, so a stream starts without waiting for a request that a
//   device not yet streaming never sends;
// - a standard table that does not loop switches the output off at its end,
//   with the stop callback, as the host would;
// - a stop ends the baseline-reset test through its export, which tells the
//   host through its callback;
// - a frequency scan that reached its end is switched off through the export
//   that started it.
// They are declared here and defined in api/pump.cpp and api/upward_calls.cpp,
// so that nothing below the API includes a header from above.
#pragma once

// Builds and writes one batch (the pump). With g_CriticalSection held.
void _SendNextPacket();
// Per sample of a standard table: past the end of a table that does not loop,
// calls the stop callback and selects function 0.
void _CheckStandardLoop();
// SetBaselineResetTest(0).
void EndBaselineResetTest();
// Switches the sine scan off (ORVOSetFrequencyScan) and then the ECG scan
// (SetFreqScanECG), each when it is still selected.
void EndFrequencyScans();
