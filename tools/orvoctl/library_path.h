// Paths handed to the library's wide-character calls. The library narrows
// every wide character to its low byte, so one character per byte of the path
// gives back exactly the path's bytes, whatever its encoding.
#pragma once

#include <string>

namespace orvoctl {

inline std::wstring LibraryPath(const std::string& path)
{
    std::wstring wide;
    for (unsigned char c : path)
        wide += static_cast<wchar_t>(c);
    return wide;
}

}  // namespace orvoctl
