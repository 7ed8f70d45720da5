// The recorded standard tables of a default liborvo build are stand-ins, not
// the published waveforms: orvoctl says so wherever they play or are written.
#pragma once

#include <string>

namespace orvoctl {

// "stand-ins (...)" or "the published data", as the loaded library says.
std::string StandardTablesText();

// Prints a note on standard error when the function (a code) or the table
// (IEC 60601-2-27, -2-51, ANE20000) plays or is dumped from stand-ins.
void NoteStandInFunction(int code);

}  // namespace orvoctl
