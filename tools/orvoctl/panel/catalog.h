// What the page offers, as JSON, from the one set of tables every client
// reads: the output functions and their options with unit, range and default
// (orvoctl's tables, which take them from the core's), the rhythms and their
// settings (liborvo_rhythms), the recordings of the panel's folder and the
// shipped sequences.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace orvoctl::panel {

nlohmann::json MakeCatalog(const std::string& recordingsDir, const std::string& sequencesDir);

}  // namespace orvoctl::panel
