// orvoctl panel: the control panel in the browser.
#pragma once

#include <string>
#include <vector>

#include "orvoctl/global_options.h"

namespace orvoctl {

int RunPanel(const GlobalOptions& options);
std::string PanelHelp(const std::vector<std::string>& args);

}  // namespace orvoctl
