// Text placed into an HTML or SVG page: the characters markup reads as markup
// written as entities, so a file name or a label shows as it stands.
#pragma once

#include <string>
#include <string_view>

namespace orvo::support {

// text with &, <, >, " and ' written as entities: safe between tags and
// inside quoted attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace orvo::support
