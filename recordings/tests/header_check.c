/* Compiled as strict C99: the public header must stand on its own. */
#include "orvo_recordings.h"

int orvo_recordings_header_check(void)
{
    ORVORecOpenOptions open;
    ORVORecPlayOptions play;
    ORVORecInfo info;
    ORVORecSignalInfo signal;
    ORVORecAnnotation annotation;
    ORVORecSegment segment;
    ORVORecPlayInfo played;
    ORVORecDefaultOpenOptions(&open);
    ORVORecDefaultPlayOptions(&play);
    (void)info;
    (void)signal;
    (void)annotation;
    (void)segment;
    (void)played;
    return ORVORecLastError()[0] == '\0' ? ORVOREC_OK : ORVOREC_E_STATE;
}
