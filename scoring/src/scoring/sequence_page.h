// The page of a sequence report (index.html of orvoctl run) links the score
// written beside it.
#pragma once

#include <string>

namespace orvo::score {

// When directory holds a sequence report, adds a line under the page's
// heading that links score.html and names the test (scored again, the line
// is replaced). A page that is a link, is no regular file or is over 16 MB is
// left alone; ORVOSCORE_E_WRITE when the page cannot be rewritten.
void LinkFromSequencePage(const std::string& directory, const std::string& test);

}  // namespace orvo::score
