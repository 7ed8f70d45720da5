/*
 * orvo_recordings.h - recorded ECGs in the formats users have, for the patient
 * simulator: read WFDB, EDF/EDF+/BDF and CSV recordings, play one signal through
 * liborvo, and export what the simulator streamed.
 *
 * Library: liborvo_recordings (links liborvo; liborvo does not depend on it).
 *
 * Conventions
 *  - Functions returning int or int64_t give a count or ORVOREC_OK (0) on success
 *    and a negative ORVOREC_E_... code on failure; functions returning a pointer
 *    give NULL on failure. After a failure ORVORecLastError() describes it and
 *    ORVORecLastErrorCode() gives its code.
 *  - Paths are UTF-8. Voltages are millivolts, times seconds, rates samples per
 *    second.
 *  - A record handle may be used by one thread at a time; different handles and
 *    the stateless calls may be used from any threads at once.
 *  - Structs are filled completely by the library; strings in them are
 *    NUL-terminated UTF-8, cut to fit.
 *
 * The header compiles as C99 and as C++.
 */
#ifndef ORVO_RECORDINGS_H
#define ORVO_RECORDINGS_H

#include <stdint.h>

#include "orvo.h"

#if defined(ORVOREC_BUILDING_LIBRARY)
#define ORVOREC_API __attribute__((visibility("default")))
#else
#define ORVOREC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------- */
/* Results                                                                   */
/* ------------------------------------------------------------------------- */

#define ORVOREC_OK 0
#define ORVOREC_E_ARGUMENT (-1)    /* null pointer, index or option out of range */
#define ORVOREC_E_OPEN (-2)        /* a file does not exist or cannot be read */
#define ORVOREC_E_FORMAT (-3)      /* not a format or variant this library reads */
#define ORVOREC_E_HEADER (-4)      /* a header is malformed or contradicts itself */
#define ORVOREC_E_TRUNCATED (-5)   /* a file holds less than its header declares */
#define ORVOREC_E_DATA (-6)        /* malformed data: checksum, CSV field, time steps */
#define ORVOREC_E_NOT_VOLTAGE (-7) /* the signal's units are not a voltage */
#define ORVOREC_E_TOO_LONG (-8)    /* the section does not fit the sample budget */
#define ORVOREC_E_MEMORY (-9)      /* out of memory */
#define ORVOREC_E_WRITE (-10)      /* an output file cannot be created or written */
#define ORVOREC_E_DEVICE (-11)     /* liborvo refused (no device, recording busy) */
#define ORVOREC_E_STATE (-12)      /* call out of order (capture still running) */
#define ORVOREC_E_RANGE (-13)      /* samples outside the device's range, refused as asked */

/** What the last failed call on this thread went wrong with, in one line of
 *  text naming the file and the field; "" when nothing failed yet. The text stays
 *  valid until the next call into this library on the same thread. */
ORVOREC_API const char* ORVORecLastError(void);

/** The ORVOREC_E_... code of the last failed call on this thread (for the calls
 *  that return NULL on failure), or ORVOREC_OK when the last call succeeded. */
ORVOREC_API int ORVORecLastErrorCode(void);

/* ------------------------------------------------------------------------- */
/* Opening a recording                                                       */
/* ------------------------------------------------------------------------- */

typedef struct ORVORecord ORVORecord;

#define ORVOREC_CSV_HEADER_DETECT 0 /* a first row with a non-numeric field is the header */
#define ORVOREC_CSV_HEADER_YES 1
#define ORVOREC_CSV_HEADER_NO 2

#define ORVOREC_CSV_TIME_DETECT (-2) /* the column whose header is a time name, if any */
#define ORVOREC_CSV_TIME_NONE (-1)   /* no time column: csvRate is needed */

typedef struct ORVORecOpenOptions {
    double csvRate;        /* CSV: samples/s; 0 = from the time column. Given with a
                              time column, it wins and the column is only skipped. */
    int32_t csvDelimiter;  /* CSV: ',', ';' or '\t'; 0 = detect from the first line */
    int32_t csvHeader;     /* CSV: ORVOREC_CSV_HEADER_... */
    int32_t csvTimeColumn; /* CSV: column index, or ORVOREC_CSV_TIME_DETECT / _NONE */
    char csvUnits[16];     /* CSV: units of columns whose header names none ("" = mV) */
    char annotator[16];    /* WFDB: annotation file suffix read for beats ("" = none) */
    int32_t skipChecksums; /* WFDB: non-zero = do not add up the stored samples for the header's checksums */
} ORVORecOpenOptions;

/** Defaults: detect CSV delimiter, header and time column, no CSV rate, CSV units
 *  mV, annotator "atr", checksums verified. */
ORVOREC_API void ORVORecDefaultOpenOptions(ORVORecOpenOptions* options);

/** Opens a recording; options may be NULL for the defaults. The format comes from
 *  the name: ".hea" (or a WFDB record name without extension whose ".hea" exists),
 *  ".edf", ".bdf", ".rec" (EDF, EDF+, BDF, BDF+), ".csv", ".tsv", ".txt"; any other
 *  name is recognised by an EDF or BDF signature. The whole header and the
 *  annotations are read and checked here: a file that is truncated or
 *  inconsistent fails to open, with ORVOREC_E_TRUNCATED, ORVOREC_E_HEADER,
 *  ORVOREC_E_DATA or ORVOREC_E_FORMAT. Every WFDB signal's checksum is added up
 *  over its samples as stored (unless skipped); one that differs is a warning
 *  (ORVORecGetWarning), as with WFDB's tools. Files are opened without waiting
 *  and only regular ones are read (ORVOREC_E_OPEN for a FIFO or a device); the
 *  signal and annotation files of a WFDB header must lie in its folder (no
 *  folder part, no "..", no link leading out: ORVOREC_E_OPEN). Sample rates
 *  outside 1..100000 samples/s, gains or ranges that make samples infinite and
 *  times that are not finite are refused naming the field. A CSV line longer
 *  than 1 MiB fails; a CSV whose last line is cut (no line end, not a whole
 *  row) keeps every whole row, with a warning. Returns NULL on failure. */
ORVOREC_API ORVORecord* ORVORecOpen(const char* path, const ORVORecOpenOptions* options);

/** How many things were found wrong in the record but read all the same (a
 *  WFDB checksum that differs from the stored samples', a CSV whose last line
 *  is cut); 0 for none or a NULL record. */
ORVOREC_API int ORVORecGetWarningCount(const ORVORecord* record);

/** Warning index (0 .. ORVORecGetWarningCount - 1) as one line of text naming
 *  the file; NULL for an index out of range. Valid while the record is open. */
ORVOREC_API const char* ORVORecGetWarning(const ORVORecord* record, int index);

/** Releases a record; NULL is ignored. */
ORVOREC_API void ORVORecClose(ORVORecord* record);

typedef struct ORVORecInfo {
    char format[16];         /* "WFDB", "EDF", "EDF+C", "EDF+D", "BDF", "BDF+C", "BDF+D", "CSV" */
    int32_t signalCount;     /* signals with samples (EDF+ annotation signals excluded) */
    int32_t segmentCount;    /* contiguous pieces; more than 1 only for EDF+D and BDF+D */
    double duration;         /* seconds, of the longest signal */
    int64_t annotationCount; /* WFDB annotations or EDF+ annotations */
    int64_t beatCount;       /* WFDB beat annotations (QRS types) */
} ORVORecInfo;

/** Fills info with the record's format, counts and duration. ORVOREC_OK, or
 *  ORVOREC_E_ARGUMENT for a NULL record or info. */
ORVOREC_API int ORVORecGetInfo(const ORVORecord* record, ORVORecInfo* info);

typedef struct ORVORecSignalInfo {
    char name[64];     /* WFDB description, EDF label, CSV header ("signal N" without) */
    char units[16];    /* as in the file ("mV" where the file names none) */
    char storage[16];  /* WFDB format ("212"), "EDF 16-bit", "BDF 24-bit", "CSV" */
    double rate;       /* samples/s */
    int64_t length;    /* samples */
    double gain;       /* stored units per physical unit (CSV: 1) */
    double baseline;   /* stored value of physical zero (CSV: 0) */
    int32_t isVoltage; /* 1 when units are V, mV, uV (µV) or nV */
} ORVORecSignalInfo;

/** Fills info with one signal's name, units, rate, length and scaling; signals
 *  are numbered 0 .. signalCount-1 (ORVORecGetInfo). ORVOREC_OK, or
 *  ORVOREC_E_ARGUMENT for a NULL pointer or a signal out of range. */
ORVOREC_API int ORVORecGetSignalInfo(const ORVORecord* record, int signal, ORVORecSignalInfo* info);

/** The index of the signal named nameOrIndex (exact name first, then ignoring
 *  case), or, when it is a decimal number, that index. ORVOREC_E_ARGUMENT when
 *  there is no such signal. */
ORVOREC_API int ORVORecFindSignal(const ORVORecord* record, const char* nameOrIndex);

/** Reads count samples of a signal from sample first on, in the signal's own
 *  units, into out (count doubles). Returns the number read: fewer than count at
 *  the end of the signal, 0 from its end on. Samples a WFDB file marks invalid
 *  read as NaN. ORVOREC_E_ARGUMENT for first < 0, first > length or count < 0. */
ORVOREC_API int64_t ORVORecReadPhysical(ORVORecord* record, int signal, int64_t first, int64_t count, double* out);

#define ORVOREC_FORCE 1 /* take a signal that is not a voltage as millivolts */

/** As ORVORecReadPhysical, converted to millivolts from V, mV, uV or nV. A signal
 *  in other units fails with ORVOREC_E_NOT_VOLTAGE unless flags has ORVOREC_FORCE,
 *  which takes its values as millivolts unchanged. */
ORVOREC_API int64_t ORVORecReadMillivolts(ORVORecord* record, int signal, int64_t first, int64_t count, double* out,
                                          int flags);

typedef struct ORVORecSegment {
    double onset;    /* seconds from the start of the file (EDF+D record time) */
    double position; /* seconds into the signals as read: segments are read back to back */
    double duration; /* seconds */
} ORVORecSegment;

/** Fills out with one contiguous piece of the record, 0 .. segmentCount-1 (one
 *  for every format but EDF+D and BDF+D). ORVOREC_OK, or ORVOREC_E_ARGUMENT for a
 *  NULL pointer or a segment out of range. */
ORVOREC_API int ORVORecGetSegment(const ORVORecord* record, int segment, ORVORecSegment* out);

/* ------------------------------------------------------------------------- */
/* Annotations and beats                                                     */
/* ------------------------------------------------------------------------- */

typedef struct ORVORecAnnotation {
    double onset;    /* seconds from the start of the record */
    double duration; /* seconds; 0 when the file gives none */
    int32_t code;    /* WFDB annotation code (1 = N, 5 = V, ...); 0 for EDF+ */
    int32_t isBeat;  /* 1 for the WFDB QRS types */
    char text[128];  /* WFDB mnemonic and auxiliary text, or the EDF+ text */
    int32_t subtype; /* WFDB subtype (noise "~": -1 every signal unreadable); 0 for EDF+ */
} ORVORecAnnotation;

/** Fills out with annotation index, 0 .. annotationCount-1, in time order.
 *  ORVOREC_OK, or ORVOREC_E_ARGUMENT for a NULL pointer or an index out of range. */
ORVOREC_API int ORVORecGetAnnotation(const ORVORecord* record, int64_t index, ORVORecAnnotation* out);

/** Copies beats first .. first+count-1 (in time order) into times (seconds from
 *  the start of the record) and codes (WFDB annotation codes); either array may be
 *  NULL. Returns the number copied. */
ORVOREC_API int64_t ORVORecGetBeats(const ORVORecord* record, int64_t first, int64_t count, double* times,
                                    int32_t* codes);

/** The WFDB mnemonic of an annotation code ("N", "V", "/", ...); "?" for codes
 *  without one. */
ORVOREC_API const char* ORVORecAnnotationCodeName(int code);

/** 1 when the code is one of WFDB's QRS types (N, L, R, a, V, F, J, A, S, E, j, /,
 *  Q, B, ?, e, n, x, f, r), else 0. */
ORVOREC_API int ORVORecIsBeatCode(int code);

/* ------------------------------------------------------------------------- */
/* Band-limited resampling                                                   */
/* ------------------------------------------------------------------------- */

/** The number of samples a signal of count samples at inRate has at outRate:
 *  count x outRate / inRate, rounded to nearest; ORVOREC_E_ARGUMENT for rates that
 *  are not positive. */
ORVOREC_API int64_t ORVORecResampledLength(int64_t count, double inRate, double outRate);

/** Resamples in (inCount samples at inRate, sample 0 at time 0) to outCount
 *  samples at outRate (sample k at time k / outRate) with a Kaiser-windowed sinc:
 *  flat within 0.1 dB up to 0.78 of the lower Nyquist frequency, at least 80 dB
 *  down from 1.03 of it on. Beyond its ends the input is taken as holding its first and
 *  last values. NaN inputs are not allowed. */
ORVOREC_API int ORVORecResample(const double* in, int64_t inCount, double inRate, double* out, int64_t outCount,
                                double outRate);

/* ------------------------------------------------------------------------- */
/* Playing a signal through liborvo                                          */
/* ------------------------------------------------------------------------- */

/* liborvo streams 40000 samples/s. A section is played through liborvo's
 * sample ring (ORVOPlayFromRing): a feeder thread of this library reads the
 * source a block at a time, resamples it to the play rate (40000 samples/s
 * unless another is asked for; a lower rate is held as liborvo holds a loaded
 * recording's samples) and keeps the ring two seconds ahead of the pump. A
 * section of any length plays in the same memory: about 2 MB beside the
 * record's own (its header and annotations). Starting or seeking reads the
 * header, the section's range (see below) and one block. */
#define ORVOREC_PLAY_DEFAULT_MAX_SAMPLES 4500000 /* ORVORecChoosePlayRate's default budget */
#define ORVOREC_PLAY_MAX_RATE ((double)ORVO_STREAM_SAMPLES_PER_S)
#define ORVOREC_PLAY_MIN_RATE 100.0

/* The main channel's range at attenuation 1: 32767 DAC units of 6400 per mV
 * (+-5.12 mV). The device clips what lies beyond. */
#define ORVOREC_DEVICE_RANGE_MV (32767.0 / 6400.0)
#define ORVOREC_RANGE_CLIP 0   /* play as it is: the device clips, the samples are counted */
#define ORVOREC_RANGE_FIT 1    /* shift the baseline to the middle of the section's extent when it exceeds the range */
#define ORVOREC_RANGE_STRICT 2 /* refuse a section with samples outside (ORVOREC_E_RANGE) */

typedef struct ORVORecPlayOptions {
    double start;        /* seconds from the start of the signal */
    double seconds;      /* length of the section; 0 = to the end */
    double rate;         /* play rate, 100..40000; 0 = 40000 */
    int64_t maxSamples;  /* unused (a streamed section needs no budget); must not be negative */
    int32_t loop;        /* repeat the section until ORVORecStopPlay or the output stops */
    int32_t force;       /* play a signal that is not a voltage, its values taken as mV */
    int32_t startOutput; /* also select FUNC_FILE, which starts the output */
    int32_t range;       /* ORVOREC_RANGE_CLIP (default), _FIT or _STRICT */
} ORVORecPlayOptions;

typedef struct ORVORecPlayInfo {
    double rate;          /* play rate, samples/s */
    int64_t count;        /* samples at the play rate: one pass lasts count / rate seconds */
    int32_t signal;       /* the signal played (-1 for ORVORecPlaySamples) */
    double start;         /* seconds into the source where the section begins */
    double seconds;       /* length of the section */
    double sourceRate;    /* samples/s of the source */
    int64_t clipped;      /* source samples of the section outside ORVOREC_DEVICE_RANGE_MV (after a shift) */
    int32_t loop;         /* the section repeats */
    double minimum;       /* lowest valid sample of the section, mV (before a shift) */
    double maximum;       /* highest */
    double baselineShift; /* mV taken off every sample (ORVOREC_RANGE_FIT), else 0 */
} ORVORecPlayInfo;

/** Defaults: the whole signal at 40000 samples/s, no loop, not forced, output
 *  not started, clipped with a count. */
ORVOREC_API void ORVORecDefaultPlayOptions(ORVORecPlayOptions* options);

/** The rate at which a section of seconds fits a budget of maxSamples held in
 *  memory (0 = ORVOREC_PLAY_DEFAULT_MAX_SAMPLES): the highest of 40000, 20000,
 *  10000, 8000, 5000, 4000, 2500, 2000 and 1000 whose sample count fits; 0 when
 *  none does. For callers that load samples with ORVOLoadRawData (liborvo keeps
 *  16 bytes a sample); ORVORecPlay streams and needs no budget. */
ORVOREC_API double ORVORecChoosePlayRate(double seconds, int64_t maxSamples);

/** Plays a section of a signal through liborvo's sample ring (see above),
 *  replacing the playback before (one at a time): looks at the section's
 *  samples first (their extent and how many lie outside the device's range;
 *  ORVOREC_RANGE_STRICT refuses then), fills the ring, attaches it
 *  (ORVOPlayFromRing: FUNC_FILE plays it) and starts the feeder. Then sets
 *  ORVOEnableLoop(loop), and with startOutput selects FUNC_FILE. The samples
 *  around the section are taken into the filter, so it starts and ends
 *  cleanly; the numbers are those of resampling the whole section at once.
 *  Invalid samples play as the last valid value before them. Played once, the
 *  output ends after the section's last sample; looping, the feeder goes on
 *  pass after pass. The record may be used and closed meanwhile: the feeder
 *  keeps what it reads. info (may be NULL) receives what is played. Errors:
 *  ORVOREC_E_NOT_VOLTAGE (unless forced), ORVOREC_E_ARGUMENT (section outside
 *  the signal, bad rate or option), ORVOREC_E_RANGE (strict, samples outside),
 *  ORVOREC_E_DEVICE (liborvo refused the ring or the output function). */
ORVOREC_API int ORVORecPlay(ORVORecord* record, int signal, const ORVORecPlayOptions* options, ORVORecPlayInfo* info);

/** As ORVORecPlay, for count samples in millivolts at rate held by the caller
 *  (copied: the caller may free them when it returns). */
ORVOREC_API int ORVORecPlaySamples(const double* millivolts, int64_t count, double rate,
                                   const ORVORecPlayOptions* options, ORVORecPlayInfo* info);

typedef struct ORVORecPlayStatus {
    int64_t fed;       /* stream samples put into liborvo's ring (40000 a second) */
    int64_t played;    /* stream samples liborvo has played from it */
    int64_t underruns; /* times the ring ran dry: the feeder fell behind */
    int64_t missed;    /* output samples played while it was dry (the last sample held) */
    int32_t passes;    /* passes of the section begun */
    int32_t ended;     /* the section, played once, has been fed to its end */
    int32_t finished;  /* liborvo has played past the last sample fed (the output ends) */
} ORVORecPlayStatus;

/** What the current playback has done. ORVOREC_OK; ORVOREC_E_STATE when none
 *  was started; a feeder that failed to read its source (the file changed or
 *  could not be read) returns that failure, after which the output ends with
 *  what was fed. status may be filled on a failure too. */
ORVOREC_API int ORVORecGetPlayStatus(ORVORecPlayStatus* status);

/** Ends the current playback: switches a file function off when it plays the
 *  feeder's ring, stops the feeder and releases the ring. Nothing happens when
 *  none runs. */
ORVOREC_API void ORVORecStopPlay(void);

/* ------------------------------------------------------------------------- */
/* Capturing what liborvo streams, and exporting it                          */
/* ------------------------------------------------------------------------- */

typedef struct ORVORecCapture ORVORecCapture;

#define ORVOREC_CAPTURE_RATE ((double)ORVO_STREAM_SAMPLES_PER_S) /* samples/s: every streamed sample */
#define ORVOREC_CAPTURE_MAIN 0                                   /* main channel, mV (DAC units / 6400) */
#define ORVOREC_CAPTURE_DC 1                                     /* DC channel, mV */

/** Lends liborvo two buffers for seconds of output (EnableRecordRaw; rounded up to
 *  whole batches of 700 samples, 16 bytes per sample) and starts recording into
 *  them. Samples arrive while output streams; recording stops by itself when the
 *  buffers are full. Start it before the playback (ORVORecPlay with startOutput)
 *  so that the capture begins with the playback's first sample. NULL with
 *  ORVOREC_E_DEVICE when liborvo is already recording, ORVOREC_E_ARGUMENT for
 *  seconds not above 0 or beyond 53,000 s, ORVOREC_E_MEMORY. */
ORVOREC_API ORVORecCapture* ORVORecCaptureStart(double seconds);

/** Stops recording (DisableRecordRaw) and returns the number of samples
 *  captured. Calling it again returns the same number. */
ORVOREC_API int64_t ORVORecCaptureStop(ORVORecCapture* capture);

/** Samples captured; ORVOREC_E_STATE while the capture runs. */
ORVOREC_API int64_t ORVORecCaptureLength(const ORVORecCapture* capture);

/** Copies count samples of one channel from sample first on, in mV; returns the
 *  number copied. The main channel is converted at 6400 DAC units per mV, which
 *  is the device's scale while respiration does not attenuate it. */
ORVOREC_API int64_t ORVORecCaptureRead(const ORVORecCapture* capture, int channel, int64_t first, int64_t count,
                                       double* millivolts);

/** Writes a stopped capture, chosen by the file name:
 *  - "NAME.edf": EDF+ with signals "ECG" and "DC" in mV at 40000 samples/s (data
 *    records of 700 samples), the beats as annotations;
 *  - "NAME.hea": WFDB record NAME (header, "NAME.dat" in format 16, 6400 units/mV
 *    for ECG and 32 units/mV for DC, checksums), the beats as "NAME.atr";
 *  - "NAME.csv": columns time_s, ECG_mV, DC_mV.
 *  Beats are written when source has beats and played is what ORVORecPlay
 *  loaded from it (both may be NULL): the source's beats within the played
 *  section, at their times in the capture, repeated with each pass of a loop.
 *  Errors: ORVOREC_E_STATE (still running), ORVOREC_E_FORMAT (other suffix),
 *  ORVOREC_E_WRITE. */
ORVOREC_API int ORVORecCaptureWrite(const ORVORecCapture* capture, const char* path, const ORVORecord* source,
                                    const ORVORecPlayInfo* played);

/** Stops a running capture and releases it; NULL is ignored. */
ORVOREC_API void ORVORecCaptureFree(ORVORecCapture* capture);

/* ------------------------------------------------------------------------- */
/* Recording what liborvo streams, for as long as it streams                 */
/* ------------------------------------------------------------------------- */

/* liborvo's pump puts every streamed sample into a captured ring
 * (ORVOCaptureToRing); a writer thread of this library takes them out every
 * 20 ms and writes them as they come, so a recording of any length holds
 * four seconds of stream in memory (2.6 MB) besides the file's own buffers.
 * The pump never waits for the writer: a writer that falls more than four
 * seconds behind loses samples, and they are counted (never a silent gap).
 * For long runs the file may be written at a lower rate (the samples
 * band-limited as ORVORecResample does; a pacing pulse on the DC channel is
 * smoothed then): 40000 samples/s x 2 channels x 24 h are 13.8 GB of EDF+. */
typedef struct ORVORecRecorder ORVORecRecorder;

typedef struct ORVORecRecordOptions {
    double rate;        /* samples/s written: 0 = 40000, or a multiple of 10 from 100 to 40000 that divides 40000 */
    double attenuation; /* the main channel's divisor while respiration is on (liborvo scales its DAC
                           codes by it); 0 = 1 */
    double seconds;     /* stream samples of this many seconds (rounded up to whole batches of 700) are
                           kept, later ones left out; 0 = all */
} ORVORecRecordOptions;

typedef struct ORVORecRecordStatus {
    int64_t captured; /* stream samples taken from liborvo's ring */
    int64_t written;  /* samples written (at the file's rate) or taken by the caller */
    int64_t dropped;  /* stream samples liborvo dropped: the ring was full (the writer fell behind) */
    int64_t dropRuns; /* how often it was found full */
    double rate;      /* samples/s written */
    int32_t failed;   /* writing failed; ORVORecRecordStop returns the failure */
} ORVORecRecordStatus;

/** Starts recording every sample liborvo streams from its next one on into
 *  path, chosen by the name as in ORVORecWriterOpen ("NAME.edf", "NAME.hea",
 *  "NAME.csv"; created now), at the rate of options (NULL: 40000). With path
 *  NULL no file is written: the caller takes the samples (ORVORecRecordTake,
 *  40000 samples/s only). Start it before the output so that the recording
 *  begins with the output's first sample. Replaces a ring liborvo captured
 *  into before. NULL on failure: ORVOREC_E_FORMAT (other suffix),
 *  ORVOREC_E_ARGUMENT (a rate not taken, a WFDB record name WFDB does not
 *  take), ORVOREC_E_WRITE, ORVOREC_E_MEMORY. */
ORVOREC_API ORVORecRecorder* ORVORecRecordStart(const char* path, const ORVORecRecordOptions* options);

/** Adds an annotation (as ORVORecWriterAnnotate; onset in seconds from the
 *  recording's first sample), written when the recorder stops. Any thread.
 *  ORVOREC_E_ARGUMENT for a code outside 1..49 or an onset that is not a
 *  number. */
ORVOREC_API int ORVORecRecordAnnotate(ORVORecRecorder* recorder, const ORVORecAnnotation* annotation);

/** A recorder without a file: copies up to count samples streamed since the
 *  last call (main and DC channel in mV, as ORVORecCaptureRead) and returns
 *  how many. Call it often enough: the ring holds four seconds.
 *  ORVOREC_E_STATE for a recorder that writes a file. */
ORVOREC_API int64_t ORVORecRecordTake(ORVORecRecorder* recorder, double* mainMv, double* dcMv, int64_t count);

/** What the recorder has done so far. ORVOREC_OK, or ORVOREC_E_ARGUMENT. */
ORVOREC_API int ORVORecRecordGetStatus(const ORVORecRecorder* recorder, ORVORecRecordStatus* status);

/** Stops recording (the pump no longer puts samples in), writes what is left,
 *  the beats of source within played (as ORVORecCaptureWrite; both may be
 *  NULL) and the annotations, closes the file(s) and releases the recorder,
 *  also when it fails. status (may be NULL) receives the final figures.
 *  ORVOREC_OK; ORVOREC_E_WRITE (the file could not be written: what was
 *  written before stays), ORVOREC_E_STATE (nothing was captured). NULL is
 *  ignored. */
ORVOREC_API int ORVORecRecordStop(ORVORecRecorder* recorder, const ORVORecord* source, const ORVORecPlayInfo* played,
                                  ORVORecRecordStatus* status);

/* ------------------------------------------------------------------------- */
/* Writing streamed samples piece by piece                                   */
/* ------------------------------------------------------------------------- */

/* For recordings longer than one capture holds, or assembled from several
 * captures: the same files as ORVORecCaptureWrite, written as the samples come,
 * with the annotations the caller gives. */
typedef struct ORVORecWriter ORVORecWriter;

/** Creates the file(s) for samples of the main and DC channels at
 *  ORVOREC_CAPTURE_RATE, chosen by the name as in ORVORecCaptureWrite: "NAME.edf"
 *  (EDF+, start time now), "NAME.hea" (with NAME.dat and NAME.atr), "NAME.csv".
 *  NULL on failure: ORVOREC_E_FORMAT (other suffix), ORVOREC_E_ARGUMENT (a WFDB
 *  record name other than letters, digits and underscores), ORVOREC_E_WRITE. */
ORVOREC_API ORVORecWriter* ORVORecWriterOpen(const char* path);

/** Appends count samples of each channel, in mV (the main channel as captured,
 *  the DC channel -1000..1000). ORVOREC_E_WRITE when the file cannot take them. */
ORVOREC_API int ORVORecWriterAppend(ORVORecWriter* writer, const double* mainMv, const double* dcMv, int64_t count);

/** Adds an annotation, in any order, at its onset (seconds from the first sample,
 *  rounded to the nearest sample) with its WFDB code (1..49) and subtype; text
 *  is the WFDB auxiliary text ("(AFIB" for a rhythm change, code 28), at most 255
 *  bytes. EDF+ gets the text for rhythm changes and notes (code 22), otherwise the
 *  code's mnemonic followed by the text; CSV gets none. duration and isBeat are
 *  not used. Annotations at or beyond the end of the samples are dropped when
 *  the writer closes. ORVOREC_E_ARGUMENT for a code outside 1..49. */
ORVOREC_API int ORVORecWriterAnnotate(ORVORecWriter* writer, const ORVORecAnnotation* annotation);

/** Finishes the files (the last EDF+ data record is filled up with its last
 *  sample; the WFDB header gets the first values and checksums) and releases the
 *  writer, also when it fails: ORVOREC_E_STATE when no sample was appended,
 *  ORVOREC_E_WRITE. NULL is ignored (ORVOREC_OK). */
ORVOREC_API int ORVORecWriterClose(ORVORecWriter* writer);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVO_RECORDINGS_H */
