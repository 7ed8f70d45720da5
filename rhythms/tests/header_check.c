/* Compiled as strict C99: the public header must stand on its own. */
#include "orvo_rhythms.h"

/* Declares one of each public struct and calls two functions, so a strict C99 compile checks their
   declarations. Returns ORVORHY_OK when the default settings for rhythm 0 load. */
int orvo_rhythms_header_check(void)
{
    ORVORhySettings settings;
    ORVORhySettingInfo info;
    ORVORhyBeat beat;
    ORVORhyArtifact artifact;
    ORVORhyPlayOptions play;
    ORVORhySequenceInfo sequence;
    ORVORhyStepInfo step;
    ORVORhyProgress progress;
    ORVORhyRunOptions run;
    ORVORhyRunResult result;
    ORVORhyDefaultPlayOptions(&play);
    (void)info;
    (void)beat;
    (void)artifact;
    (void)sequence;
    (void)step;
    (void)progress;
    (void)run;
    (void)result;
    return ORVORhyDefaultSettings(0, &settings) == ORVORHY_OK ? ORVORHY_OK : ORVORHY_E_ARGUMENT;
}
