// EC57's beat classes, and the WFDB annotation codes by their mnemonics (the
// codes themselves are liborvo_recordings's table).
#pragma once

#include <string_view>

namespace orvo::score {

// ORVOSCORE_CLASS_N .. _Q, or -1 for an annotation that is not a scored beat.
int ClassOfCode(int code);

// The WFDB code of a mnemonic ("N", "V", "[", "+", ...), or -1.
int CodeOfMnemonic(std::string_view mnemonic);

// The codes of the marks the scoring reads besides beats.
int RhythmChangeCode();  // "+": the label is the auxiliary text, "(AFIB"
int VfStartCode();       // "["
int VfEndCode();         // "]"

}  // namespace orvo::score
