// Tables on the terminal: columns two spaces apart, each as wide as its
// widest cell.
#pragma once

#include <string>
#include <vector>

namespace orvoctl {

using TableRow = std::vector<std::string>;

void PrintTable(const std::vector<TableRow>& rows);

// value with a fixed number of decimals: Fixed(1.23456, 3) is "1.235".
std::string Fixed(double value, int decimals);

}  // namespace orvoctl
