/* A C host program built against the installed liborvo: connects to the
 * virtual simulator published in DIR, plays a sine for a moment and stops.
 *   consumer-c DIR */
#define _POSIX_C_SOURCE 200809L /* nanosleep */

#include <orvo.h>

#include <stdio.h>
#include <time.h>

int main(int argc, char** argv)
{
    char format[1024];
    char locks[1024];
    const struct timespec moment = {0, 300000000};
    if (argc != 2)
        return 2;
    snprintf(format, sizeof format, "%s/ttyACM%%d", argv[1]);
    snprintf(locks, sizeof locks, "%s/lock", argv[1]);
    ORVOSetDevicePathFormat(format);
    ORVOSetLockDirectory(locks);
    if (!ORVOConnect(0, 10000)) {
        fprintf(stderr, "no simulator at %s\n", format);
        return 1;
    }
    if (ORVOSetFrequency(10.0) != 0 || ORVOSetOutputFunction(FUNC_SINE) != 0)
        return 1;
    nanosleep(&moment, NULL);
    const int playing = ORVOIsPlaying();
    ORVOSetOutputFunction(FUNC_OFF);
    printf("C consumer: serial number %s, playing %s\n", ORVOGetSerialNumber(), playing ? "yes" : "no");
    ORVOFree();
    return playing ? 0 : 1;
}
