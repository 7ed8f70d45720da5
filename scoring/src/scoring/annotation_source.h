// Reading the reference or the test from a path: which reader a folder or a
// file name calls for.
#pragma once

#include <string>

#include "scoring/annotations.h"

namespace orvo::score {

// A report folder, NAME.hea, an EDF+ file, a CSV file, or a WFDB annotation
// file NAME.EXT with NAME.hea beside it (orvo_scoring.h lists them).
Annotations ReadAnnotations(const std::string& path);

}  // namespace orvo::score
