/*
 * Lower-cases and trims text byte by byte with <cctype>. Each byte is cast to unsigned char first,
 * so bytes above 127 remain valid arguments.
 */
#include "scoring/text.h"

#include <cctype>

namespace orvo::score {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace orvo::score
