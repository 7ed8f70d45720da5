// --json: one JSON document on standard output, written with nlohmann/json.
#pragma once

#include <nlohmann/json.hpp>

#include "orvoctl/global_options.h"

namespace orvoctl {

using Json = nlohmann::ordered_json;

// For commands whose only option is --json: true when it was given; throws
// UsageError for anything else.
bool TakeJsonFlag(const GlobalOptions& options);

// The document, indented, and a newline.
void PrintJson(const Json& document);

}  // namespace orvoctl
