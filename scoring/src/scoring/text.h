// Small text helpers of the readers.
#pragma once

#include <string>
#include <string_view>

namespace orvo::score {

std::string Lower(std::string text);
// text without the blanks (spaces, tabs, line ends) around it.
std::string_view Trim(std::string_view text);

}  // namespace orvo::score
