/* Compiled as strict C99: the public header must stand on its own. */
#include "orvo_scoring.h"

int orvo_scoring_header_check(void)
{
    ORVOScoreOptions options;
    ORVOScoreSummary summary;
    ORVOScoreDisagreement disagreement;
    ORVOScoreDefaultOptions(&options);
    (void)summary;
    (void)disagreement;
    return ORVOScoreLastError()[0] == '\0' ? ORVOSCORE_OK : ORVOSCORE_E_ARGUMENT;
}
