#include "scoring/sequence_page.h"

#include "orvo_support/html_text.h"
#include "orvo_support/output_file.h"
#include "scoring/error.h"
#include "scoring/text_file.h"

namespace orvo::score {

namespace {

// What orvoctl run writes into its report folder.
const char* const kPage = "index.html";
const char* const kAnnotations = "annotations.csv";
constexpr size_t kMaxPageBytes = size_t(16) << 20;

const std::string kLineStart = "<p class='device-score'>";
const std::string kLineEnd = "</p>\n";

// Where the line goes: where it was, else under the heading, else at the end
// of the body; npos for a page that has neither.
size_t LinePlace(const std::string& page, size_t& replacedLength)
{
    replacedLength = 0;
    if (const size_t old = page.find(kLineStart); old != std::string::npos) {
        const size_t end = page.find(kLineEnd, old);
        if (end != std::string::npos) {
            replacedLength = end + kLineEnd.size() - old;
            return old;
        }
    }
    const std::string heading = "</h1>\n";
    if (const size_t h1 = page.find(heading); h1 != std::string::npos)
        return h1 + heading.size();
    return page.rfind("</body>");
}

}  // namespace

void LinkFromSequencePage(const std::string& directory, const std::string& test)
{
    const std::string path = directory + "/" + kPage;
    if (!IsRegularFile(directory + "/" + kAnnotations) || !IsRegularFile(path))
        return;
    std::string page;
    try {
        page = ReadTextFile(path, kMaxPageBytes, false);
    } catch (const ScoringError&) {
        return;  // a link or an outsized file is not the page orvoctl run wrote
    }
    size_t replacedLength = 0;
    const size_t place = LinePlace(page, replacedLength);
    if (place == std::string::npos)
        return;
    const std::string line =
        kLineStart + "<a href='score.html'>Score of the device under test</a>: " + support::EscapeHtml(test) + kLineEnd;
    page.replace(place, replacedLength, line);
    support::ReplaceFile(path, page);
}

}  // namespace orvo::score
