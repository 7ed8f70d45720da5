/*
 * orvo_scoring.h - scoring the device under test: the beats (and rhythms and
 * heart rates) a monitor or Holter analysis reported, compared with the
 * annotations of what the simulator played, beat by beat as ANSI/AAMI EC57
 * defines it. docs/scoring.md writes the rules out with their sources.
 *
 * Library: liborvo_scoring (links liborvo_recordings, which reads the WFDB and
 * EDF+ files; neither it nor liborvo depends on this library).
 *
 * Conventions
 *  - Functions returning int or int64_t give a count or ORVOSCORE_OK (0) on
 *    success and a negative ORVOSCORE_E_... code on failure; functions
 *    returning a pointer give NULL on failure. ORVOScoreLastError() then says
 *    what went wrong, naming the file and the line.
 *  - Times are seconds from the start of the record, rates per minute.
 *  - A statistic whose denominator is empty is NaN (null in the JSON).
 *  - A score handle may be used from several threads at once (it does not
 *    change after ORVOScoreFiles); the last error is kept per thread.
 *
 * The header compiles as C99 and as C++.
 */
#ifndef ORVO_SCORING_H
#define ORVO_SCORING_H

#include <stdint.h>

#if defined(ORVOSCORE_BUILDING_LIBRARY)
#define ORVOSCORE_API __attribute__((visibility("default")))
#else
#define ORVOSCORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------- */
/* Results                                                                   */
/* ------------------------------------------------------------------------- */

#define ORVOSCORE_OK 0
#define ORVOSCORE_E_ARGUMENT (-1)  /* null pointer, index out of range */
#define ORVOSCORE_E_RANGE (-2)     /* an option outside its range, or an empty test period */
#define ORVOSCORE_E_OPEN (-3)      /* a file does not exist, is no regular file, or cannot be read */
#define ORVOSCORE_E_FORMAT (-4)    /* not annotations this library reads (or heart rates as the reference) */
#define ORVOSCORE_E_DATA (-5)      /* malformed content: a line, a time, a label */
#define ORVOSCORE_E_TOO_LARGE (-6) /* a file, or the beats to pair, beyond the library's bounds */
#define ORVOSCORE_E_WRITE (-7)     /* a report file cannot be written */
#define ORVOSCORE_E_MEMORY (-8)    /* out of memory */

/** What the last failed call on this thread went wrong with, in one line
 *  naming the file (and line); "" when nothing failed. Valid until the next call
 *  into this library on the same thread. */
ORVOSCORE_API const char* ORVOScoreLastError(void);

/** The ORVOSCORE_E_... code of the last failed call on this thread, or
 *  ORVOSCORE_OK when it succeeded. */
ORVOSCORE_API int ORVOScoreLastErrorCode(void);

/* ------------------------------------------------------------------------- */
/* Beat classes                                                              */
/* ------------------------------------------------------------------------- */

/* The classes of EC57 (rows of the reference, columns of the test), and O: a
 * beat of one file that the other lacks. */
#define ORVOSCORE_CLASS_N 0 /* normal and bundle branch block beats: N, L, R, e, j (and B) */
#define ORVOSCORE_CLASS_S 1 /* supraventricular ectopic beats: A, a, J, S (and n) */
#define ORVOSCORE_CLASS_V 2 /* ventricular ectopic beats: V, E (and r) */
#define ORVOSCORE_CLASS_F 3 /* fusion of ventricular and normal beats: F */
#define ORVOSCORE_CLASS_Q 4 /* paced, paced fusion and unclassifiable beats: /, f, Q (and ?) */
#define ORVOSCORE_CLASS_O 5 /* no beat */
#define ORVOSCORE_CLASSES 6

/** The class of a WFDB annotation code (ORVOSCORE_CLASS_N .. _Q), or -1 for an
 *  annotation that is not a scored beat (rhythm changes, notes, x, ...). */
ORVOSCORE_API int ORVOScoreClassOf(int code);

/** "N", "S", "V", "F", "Q" or "O"; NULL for a number out of range. */
ORVOSCORE_API const char* ORVOScoreClassName(int beatClass);

/* ------------------------------------------------------------------------- */
/* Scoring                                                                   */
/* ------------------------------------------------------------------------- */

#define ORVOSCORE_LEARNING_PERIOD_S 300.0 /* EC57: scoring starts 5 minutes into the record */
#define ORVOSCORE_MATCH_WINDOW_S 0.150    /* EC57: a test beat within 150 ms matches */
#define ORVOSCORE_MAX_MATCH_WINDOW_S 1.0
#define ORVOSCORE_MAX_TIME_S 1.0e7 /* annotation times and options: at most 115 days */

typedef struct ORVOScoreOptions {
    double fromSeconds; /* start of the test period, 0..ORVOSCORE_MAX_TIME_S */
    double toSeconds;   /* its end (inclusive), above fromSeconds; 0 = the end of the record */
    double matchWindow; /* seconds, above 0 and at most ORVOSCORE_MAX_MATCH_WINDOW_S */
    double hrWindow;    /* heart rates: seconds each rate averages, 0..3600; 0 = since the previous rate */
} ORVOScoreOptions;

/** Defaults: from ORVOSCORE_LEARNING_PERIOD_S to the end of the record, window
 *  ORVOSCORE_MATCH_WINDOW_S, each heart rate over the time since the previous one. */
ORVOSCORE_API void ORVOScoreDefaultOptions(ORVOScoreOptions* options);

typedef struct ORVOScore ORVOScore;

/** Reads the reference (what was played) and the test (what the device
 *  reported) and compares them. Either is chosen by its path:
 *  - a folder: a report of a test sequence (recording.hea with recording.atr,
 *    else annotations.csv);
 *  - "NAME.hea": the WFDB record's "atr" annotations;
 *  - "NAME.edf", ".bdf", ".rec": the EDF+ annotations (beats as WFDB mnemonics,
 *    rhythm changes as "(AFIB", ...);
 *  - "NAME.csv": annotations as a report's annotations.csv
 *    (time_s,sample,code,mnemonic,subtype,text), or as time_s,label (labels
 *    as WFDB mnemonics, "(AFIB" for rhythm changes; times alone are N beats),
 *    or (test only) heart rates time_s,hr_bpm;
 *  - any other "NAME.EXT": the WFDB annotation file of annotator EXT, with the
 *    record's header NAME.hea beside it giving the sampling rate.
 *  The record ends where its header or EDF+ file says, else at the last
 *  reference annotation. A test of heart rates only is compared for heart
 *  rates, not beats. options may be NULL for the defaults. NULL on failure:
 *  ORVOSCORE_E_RANGE (options, or a test period that holds nothing),
 *  ORVOSCORE_E_OPEN, ORVOSCORE_E_FORMAT, ORVOSCORE_E_DATA,
 *  ORVOSCORE_E_TOO_LARGE (a file over 64 MB, or beats so dense that more than
 *  2^25 candidate pairs would have to be weighed). */
ORVOSCORE_API ORVOScore* ORVOScoreFiles(const char* reference, const char* test, const ORVOScoreOptions* options);

/** Releases a score; NULL is ignored. */
ORVOSCORE_API void ORVOScoreFree(ORVOScore* score);

/* Counts and statistics of one kind of beat. */
typedef struct ORVOScoreStatistics {
    int64_t tp;
    int64_t fn;
    int64_t fp;
    int64_t tn;                  /* VEB only; 0 for QRS and SVEB */
    double sensitivity;          /* TP / (TP + FN) */
    double positivePredictivity; /* TP / (TP + FP) */
    double falsePositiveRate;    /* VEB only: FP / (TN + FP); NaN for QRS and SVEB */
} ORVOScoreStatistics;

/* Episodes of one rhythm, compared episode by episode and by duration. */
typedef struct ORVOScoreEpisodes {
    int32_t computed; /* 0 unless both files mark rhythms */
    int64_t referenceEpisodes;
    int64_t testEpisodes;
    int64_t detectedReferenceEpisodes; /* overlapped by a test episode */
    int64_t confirmedTestEpisodes;     /* overlapping a reference episode */
    double referenceSeconds;
    double testSeconds;
    double overlapSeconds;
    double sensitivity;                  /* detected / reference episodes */
    double positivePredictivity;         /* confirmed / test episodes */
    double durationSensitivity;          /* overlap / reference seconds */
    double durationPositivePredictivity; /* overlap / test seconds */
} ORVOScoreEpisodes;

/* The test's heart rates against the reference's over the same windows. */
typedef struct ORVOScoreHeartRate {
    int32_t computed; /* 0 unless the test holds heart rates */
    int64_t compared; /* rates compared */
    double meanError; /* mean of test - reference, /min */
    double meanAbsoluteError;
    double rmsError;
    double largestError;     /* the error of largest size, with its sign */
    double largestErrorTime; /* s: the test rate where it occurred */
} ORVOScoreHeartRate;

typedef struct ORVOScoreSummary {
    double fromSeconds; /* the test period as scored */
    double toSeconds;
    double matchWindow;
    int32_t beatsCompared; /* 0 when the test holds heart rates only */
    /* matrix[reference class][test class], ORVOSCORE_CLASS_... indices; row O
     * counts test beats without a reference beat, column O reference beats
     * without a test beat. */
    int64_t matrix[ORVOSCORE_CLASSES][ORVOSCORE_CLASSES];
    ORVOScoreStatistics qrs;
    ORVOScoreStatistics veb;
    ORVOScoreStatistics sveb;
    double rrErrorRms; /* s, over pairs of consecutive matched beats; NaN with none */
    int64_t rrIntervals;
    ORVOScoreEpisodes af;   /* atrial fibrillation: "(AFIB" */
    ORVOScoreEpisodes vfvt; /* ventricular flutter, fibrillation and tachycardia */
    ORVOScoreHeartRate heartRate;
} ORVOScoreSummary;

/** Fills summary with the counts and statistics of the score. ORVOSCORE_OK, or
 *  ORVOSCORE_E_ARGUMENT for a NULL pointer. */
ORVOSCORE_API int ORVOScoreGetSummary(const ORVOScore* score, ORVOScoreSummary* summary);

/* A scored beat on which the files disagree: missed, extra, or classed
 * otherwise. Times are NaN and codes 0 on the side that has no beat. */
typedef struct ORVOScoreDisagreement {
    double referenceTime;
    double testTime;
    int32_t referenceCode; /* WFDB annotation codes */
    int32_t testCode;
    int32_t referenceClass; /* ORVOSCORE_CLASS_... (O: none) */
    int32_t testClass;
} ORVOScoreDisagreement;

/** The number of disagreements, in time order. */
ORVOSCORE_API int64_t ORVOScoreDisagreementCount(const ORVOScore* score);

/** Copies disagreement index (0 .. ORVOScoreDisagreementCount() - 1) into out.
 *  ORVOSCORE_OK, or ORVOSCORE_E_ARGUMENT for a NULL pointer or an index out of
 *  range. */
ORVOSCORE_API int ORVOScoreGetDisagreement(const ORVOScore* score, int64_t index, ORVOScoreDisagreement* out);

/** The score as one JSON object (docs/scoring.md lists its fields), written
 *  into buffer with a terminating NUL when it fits in size bytes. Returns its
 *  length without the NUL, whether it fitted or not (buffer may be NULL with
 *  size 0 to ask for the length). */
ORVOSCORE_API int64_t ORVOScoreGetJson(const ORVOScore* score, char* buffer, int64_t size);

/** Writes into directory (made if needed): score.html (files, test period,
 *  matrix, statistics, episodes, heart rates, and the first 1000
 *  disagreements), score.json and score-disagreements.csv (every
 *  disagreement: time_s,reference_time_s,test_time_s,reference,test,
 *  reference_class,test_class). When the recording of what was played lies
 *  beside the reference (a report's recording.hea, the record of a WFDB
 *  annotation file, an EDF+ file), score.html shows a strip of it around each
 *  of the first 20 disagreements (score-strip-01.svg ...), with both files'
 *  labels; a recording that cannot be read is named on the page instead.
 *  Pointing it at a sequence report's folder adds the score beside the
 *  report and a line linking it to the report's index.html. Files are never
 *  written through a link planted in their place. ORVOSCORE_E_WRITE when a
 *  file cannot be written. */
ORVOSCORE_API int ORVOScoreWriteReport(const ORVOScore* score, const char* directory);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVO_SCORING_H */
