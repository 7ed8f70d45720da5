/*
 * orvo_rhythms.h - rhythms and test sequences for the patient simulator, with
 * their ground truth: strips of beats composed from the ECG model's shape
 * parameters, played through liborvo's recording path, and the annotation of
 * every beat and rhythm change; test sequences of rhythm and output-function
 * steps that play, record what was streamed and write a report.
 *
 * Library: liborvo_rhythms (links liborvo and liborvo_recordings; neither
 * depends on it). docs/rhythms.md and docs/sequences.md describe the models and
 * the sequence files.
 *
 * Conventions
 *  - Functions returning int or int64_t give a count or ORVORHY_OK (0) on
 *    success and a negative ORVORHY_E_... code on failure; functions returning a
 *    pointer give NULL on failure. ORVORhyLastError() then says what went wrong.
 *  - Times are seconds, voltages millivolts, rates samples per second; heart
 *    and pacing rates are per minute.
 *  - Annotation codes are the WFDB (MIT) codes: 1 N, 2 L, 3 R, 5 V, 6 F, 8 A,
 *    10 E, 11 j, 12 /, 14 ~, 22 note, 26 ^, 28 rhythm change, 32 [, 33 ], 38 f,
 *    41 r; ORVORecAnnotationCodeName() names them.
 *  - A strip or sequence handle may be used by one thread at a time.
 *
 * The header compiles as C99 and as C++.
 */
#ifndef ORVO_RHYTHMS_H
#define ORVO_RHYTHMS_H

#include <stdint.h>

#include "orvo_recordings.h"

#if defined(ORVORHY_BUILDING_LIBRARY)
#define ORVORHY_API __attribute__((visibility("default")))
#else
#define ORVORHY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------- */
/* Results                                                                   */
/* ------------------------------------------------------------------------- */

#define ORVORHY_OK 0
#define ORVORHY_E_ARGUMENT (-1) /* null pointer, unknown name, index out of range */
#define ORVORHY_E_RANGE (-2)    /* a setting or parameter outside its range */
#define ORVORHY_E_SEQUENCE (-3) /* a sequence file that is not valid JSON or breaks the schema */
#define ORVORHY_E_OPEN (-4)     /* a file does not exist or cannot be read */
#define ORVORHY_E_DEVICE (-5)   /* liborvo refused, no device, or the device went away */
#define ORVORHY_E_WRITE (-6)    /* a report file cannot be written */
#define ORVORHY_E_MEMORY (-7)   /* out of memory */
#define ORVORHY_E_STOPPED (-8)  /* the progress callback stopped the run */
#define ORVORHY_E_TOO_LONG (-9) /* more samples than the play budget holds */

/** What the last failed call on this thread went wrong with, in one line; ""
 *  when nothing failed. Valid until the next call into this library on the thread. */
ORVORHY_API const char* ORVORhyLastError(void);

/** The ORVORHY_E_... code of the last failed call on this thread, or ORVORHY_OK. */
ORVORHY_API int ORVORhyLastErrorCode(void);

/* ------------------------------------------------------------------------- */
/* Rhythms and their settings                                                */
/* ------------------------------------------------------------------------- */

/* Rhythm numbers 0 .. ORVORhyRhythmCount()-1; the names are those of the
 * sequence files ("sinus", "afib_coarse", "mobitz1", ...). */
ORVORHY_API int ORVORhyRhythmCount(void);
/** The rhythm's name, or NULL for a number out of range. */
ORVORHY_API const char* ORVORhyRhythmName(int rhythm);
/** One line describing the rhythm, or NULL. */
ORVORHY_API const char* ORVORhyRhythmDescription(int rhythm);
/** The WFDB rhythm label the rhythm's annotations carry ("(N", "(AFIB"), or NULL. */
ORVORHY_API const char* ORVORhyRhythmLabel(int rhythm);
/** The number of the rhythm named name; ORVORHY_E_ARGUMENT when there is none. */
ORVORHY_API int ORVORhyFindRhythm(const char* name);
/** The rhythm's group: "sinus", "atrial", "ventricular", "block", "conduction"
 *  or "paced"; NULL for a number out of range. */
ORVORHY_API const char* ORVORhyRhythmGroup(int rhythm);
/** 1 when the rhythm uses the setting named setting ("bpm", "f_wave_hz", ...;
 *  ORVORhyGetSettingInfo lists them), 0 when it ignores it; ORVORHY_E_ARGUMENT
 *  for a rhythm out of range or an unknown setting. */
ORVORHY_API int ORVORhyRhythmUsesSetting(int rhythm, const char* setting);

/* The settings of a rhythm. The shape fields are the ECG model's (the values of
 * ORVOSetQRSDuration and its siblings, at 60 beats/min); each rhythm uses the
 * fields its description names and ignores the others. Every field is a
 * double; enumerations hold whole numbers. */
typedef struct ORVORhySettings {
    double bpm;            /* heart rate, 10..350 (the ventricular or sinus rate the rhythm names) */
    double amplitudeMv;    /* R-to-S span of a normal QRS, -5..5 */
    double pWaveMv;        /* P-wave height, -1..2 */
    double pDurationMs;    /* P-wave duration at 60/min, 20..200 */
    double prIntervalMs;   /* PR interval at 60/min, 40..600 */
    double qrsDurationMs;  /* QRS duration of the rhythm's own beats, 20..250 */
    double qtIntervalMs;   /* QT interval at 60/min, 150..700 */
    double stSegmentMs;    /* ST share of QT - QRS (a weight, with tDurationMs), 0..900 */
    double tDurationMs;    /* T share of QT - QRS (a weight), 0..900 */
    double stMv;           /* ST deviation, -2..2 */
    double tWaveMv;        /* T-wave height, -5..5 */
    double qtCorrection;   /* QT at other rates: 0 none, 1 Bazett, 2 Fridericia */
    double prAdaptation;   /* 1: PR, P and a narrow QRS shorten with the rate (docs/rhythms.md); 0: fixed */
    double variation;      /* sinus arrhythmia: depth of the rate modulation, 0..0.5 */
    double respirationBpm; /* sinus arrhythmia: modulation rate, 4..60 */
    double ectopicEvery;   /* ectopic beats: one group after every (n - 1) normal beats, 2..100 */
    double coupling;       /* premature beats: coupling interval as a share of RR, 0.2..0.95 */
    double runBeats;       /* runs: beats in a run of PVCs, 3..50 */
    double runBpm;         /* runs: rate within a run, 100..300 */
    double conduction;     /* flutter: atrial waves per QRS, 2..8; Mobitz: P waves per cycle, 2..8 */
    double atrialBpm;      /* flutter, third-degree block, VT (0: no P waves): atrial rate, 0..450 */
    double fWaveMv;        /* fibrillation or flutter waves: amplitude, 0..1 */
    double fWaveHz;        /* atrial fibrillation: f-wave frequency, 3..12 */
    double vfHz;           /* ventricular fibrillation: dominant frequency, 2..10 */
    double wideEscape;     /* third-degree block: 1 ventricular escape (wide), 0 junctional */
    double pacingMv;       /* pacing pulse on the DC channel, -700..700 */
    double pacingWidthMs;  /* pacing pulse width, 0.1..3 */
    double overshootMv;    /* pacing overshoot on the main channel (opposite sign), 0..5 */
    double overshootMs;    /* overshoot time constant, 0..100 (0: none) */
    double avDelayMs;      /* AV sequential pacing: atrial to ventricular pulse, 50..350 */
    double failureEvery;   /* failure to capture: every n-th pulse fails, 1..100 */
    double pacingBpm;      /* failure to sense: the fixed pacing rate, 30..200 */
    double seed;           /* random parts (AF intervals, f waves, VF, noise), 0..2147483647 */
} ORVORhySettings;

/** Fills settings with the rhythm's defaults (a ventricular tachycardia starts at
 *  180/min, a first-degree block with PR 300 ms, ...). ORVORHY_E_ARGUMENT for an
 *  unknown rhythm or NULL. */
ORVORHY_API int ORVORhyDefaultSettings(int rhythm, ORVORhySettings* settings);

/* Settings by the names of the sequence files: "bpm", "amplitude_mv",
 * "qrs_duration_ms", "qt_correction", ... */
ORVORHY_API int ORVORhySettingCount(void);

typedef struct ORVORhySettingInfo {
    char name[32];  /* "qrs_duration_ms" */
    char unit[16];  /* "ms", "mV", "/min", "" */
    double minimum; /* inclusive range */
    double maximum;
    char description[128];
} ORVORhySettingInfo;

/** Fills info with setting index, 0 .. ORVORhySettingCount()-1: its name, unit,
 *  inclusive range and description. ORVORHY_E_ARGUMENT for an index out of range
 *  or NULL. */
ORVORHY_API int ORVORhyGetSettingInfo(int index, ORVORhySettingInfo* info);

/** Sets one field by name. ORVORHY_E_ARGUMENT for an unknown name,
 *  ORVORHY_E_RANGE for a value outside its range (nothing is changed). */
ORVORHY_API int ORVORhySetSetting(ORVORhySettings* settings, const char* name, double value);
ORVORHY_API int ORVORhyGetSetting(const ORVORhySettings* settings, const char* name, double* value);

/* ------------------------------------------------------------------------- */
/* Strips: beats, annotations and samples                                    */
/* ------------------------------------------------------------------------- */

typedef struct ORVORhyStrip ORVORhyStrip;

/** An empty strip (0 s). NULL only when out of memory. */
ORVORHY_API ORVORhyStrip* ORVORhyStripCreate(void);
ORVORHY_API void ORVORhyStripFree(ORVORhyStrip* strip);

/** Seconds the strip lasts. */
ORVORHY_API double ORVORhyStripDuration(const ORVORhyStrip* strip);

/** Appends seconds (0.01..3600) of a rhythm at the end of the strip; settings NULL
 *  takes the rhythm's defaults. The first beat follows the strip's last beat at
 *  the new rate (or starts the rhythm when there is none); a rhythm change is
 *  annotated where the label changes. Settings are checked first
 *  (ORVORHY_E_RANGE, nothing appended). */
ORVORHY_API int ORVORhyAppendRhythm(ORVORhyStrip* strip, int rhythm, const ORVORhySettings* settings, double seconds);

/** Lengthens the strip by seconds of baseline, without beats or annotation. */
ORVORHY_API int ORVORhyExtend(ORVORhyStrip* strip, double seconds);

/* QRS shapes (docs/rhythms.md draws them). */
#define ORVORHY_QRS_NORMAL 0 /* the ECG model's QRS: R at 7/16, S at 15/16 of its duration */
#define ORVORHY_QRS_LBBB 1   /* broad notched R, discordant ST-T */
#define ORVORHY_QRS_RBBB 2   /* rSR' */
#define ORVORHY_QRS_PVC_A 3  /* broad upright complex, inverted T */
#define ORVORHY_QRS_PVC_B 4  /* broad negative complex, upright T */
#define ORVORHY_QRS_PACED 5  /* ventricular paced complex */
#define ORVORHY_QRS_FUSION 6 /* half normal, half paced */

/* One beat: a ventricular complex with its P wave and pacing pulses. */
typedef struct ORVORhyBeat {
    double time;                /* QRS onset, s from the strip start */
    int32_t code;               /* annotation code (1 N, 5 V, 12 /, ...) */
    int32_t morphology;         /* ORVORHY_QRS_... */
    double qrsDurationMs;       /* 5..300 */
    double amplitudeMv;         /* scale of the complex (the R-to-S span of a normal QRS), -5..5 */
    double stMv;                /* ST level */
    double stDurationMs;        /* ST segment, 0..1000 */
    double tWaveMv;             /* T-wave height */
    double tDurationMs;         /* T wave, 0..1000 */
    double pWaveMv;             /* 0: no P wave */
    double pDurationMs;         /* 5..300 */
    double prIntervalMs;        /* P onset to QRS onset (negative: a retrograde P after the onset) */
    double atrialPacingMv;      /* a pulse at the P onset; 0: none */
    double ventricularPacingMv; /* a pulse just before the QRS onset; 0: none */
    double pacingWidthMs;       /* both pulses, 0.1..3 */
    double overshootMv;         /* after each pulse on the main channel, opposite sign, 0..5 */
    double overshootMs;         /* its time constant, 0..100 (0: none) */
    double fiducial;            /* read only: the annotated instant (the largest deflection), s */
} ORVORhyBeat;

/** Beats in time order. */
ORVORHY_API int64_t ORVORhyBeatCount(const ORVORhyStrip* strip);
ORVORHY_API int ORVORhyGetBeat(const ORVORhyStrip* strip, int64_t index, ORVORhyBeat* beat);
/** Replaces a beat; the beats are sorted again by time, so its index may change. */
ORVORHY_API int ORVORhySetBeat(ORVORhyStrip* strip, int64_t index, const ORVORhyBeat* beat);
/** Adds a beat anywhere within the strip (lengthen it first with ORVORhyExtend). */
ORVORHY_API int ORVORhyAddBeat(ORVORhyStrip* strip, const ORVORhyBeat* beat);
ORVORHY_API int ORVORhyRemoveBeat(ORVORhyStrip* strip, int64_t index);

/* Artifacts laid over a stretch of the strip. */
#define ORVORHY_ARTIFACT_MUSCLE 0           /* band-limited noise 20..150 Hz; amplitude = RMS */
#define ORVORHY_ARTIFACT_ELECTRODE_MOTION 1 /* random steps and swings that settle; amplitude = their size */
#define ORVORHY_ARTIFACT_BASELINE_WANDER 2  /* slow swings at frequencyHz (0.05..2); peak-to-peak */
#define ORVORHY_ARTIFACT_MAINS 3            /* mains at frequencyHz (50 or 60, 40..70); peak-to-peak */
#define ORVORHY_ARTIFACT_LEAD_OFF 4         /* both channels flat at 0 mV */

typedef struct ORVORhyArtifact {
    int32_t kind;       /* ORVORHY_ARTIFACT_... */
    double start;       /* s from the strip start */
    double seconds;     /* length, within the strip */
    double amplitudeMv; /* 0..5 (not used by lead-off) */
    double frequencyHz; /* 0: the kind's default (0.3 Hz wander, 50 Hz mains) */
} ORVORhyArtifact;

/** The artifact kind named name ("muscle", "electrode_motion", "baseline_wander",
 *  "mains", "lead_off"), or ORVORHY_E_ARGUMENT. */
ORVORHY_API int ORVORhyFindArtifact(const char* name);
ORVORHY_API const char* ORVORhyArtifactName(int kind);
ORVORHY_API int ORVORhyAddArtifact(ORVORhyStrip* strip, const ORVORhyArtifact* artifact);

/** Adds an annotation of the caller's (a note, code 22, with its text): it is
 *  listed with the strip's own. A beat code is refused (ORVORHY_E_ARGUMENT):
 *  beats are added with ORVORhyAddBeat. */
ORVORHY_API int ORVORhyAddAnnotation(ORVORhyStrip* strip, const ORVORecAnnotation* annotation);

/** The annotations in time order: every beat at its fiducial point, pacing pulses
 *  that capture nothing (^), rhythm changes (+ with the label as text), the start
 *  and end of ventricular fibrillation ([ and ]), signal quality (~: subtype 1
 *  noisy, -1 lead off, 0 clean again, the artifact's name as text) and the
 *  caller's. Beats under a lead-off are not listed. text holds the auxiliary text
 *  only (the mnemonic is ORVORecAnnotationCodeName(code)). */
ORVORHY_API int64_t ORVORhyAnnotationCount(const ORVORhyStrip* strip);
ORVORHY_API int ORVORhyGetAnnotation(const ORVORhyStrip* strip, int64_t index, ORVORecAnnotation* annotation);

/** Samples the strip holds at rate (100..40000): its duration x rate, rounded. */
ORVORHY_API int64_t ORVORhySampleCount(const ORVORhyStrip* strip, double rate);

/** Computes the first count samples (at most ORVORhySampleCount) at rate: the
 *  main channel (limited to -5..5 mV, as liborvo plays it) and the DC channel
 *  (the pacing pulses; NULL when not wanted). Sample k is the strip at k / rate s. */
ORVORHY_API int ORVORhyRender(const ORVORhyStrip* strip, double rate, double* mainMv, double* dcMv, int64_t count);

typedef struct ORVORhyPlayOptions {
    double rate;         /* 0: the highest rate dividing 40000 within the budget */
    int64_t maxSamples;  /* 0: ORVOREC_PLAY_DEFAULT_MAX_SAMPLES */
    int32_t loop;        /* repeat the strip (ORVOEnableLoop) */
    int32_t startOutput; /* select FUNC_FILE, or FUNC_FILE_WITH_DC when the strip has pacing pulses */
} ORVORhyPlayOptions;

/** Defaults: the rate chosen within the default budget, no loop, output not
 *  started (all fields 0). NULL is ignored. */
ORVORHY_API void ORVORhyDefaultPlayOptions(ORVORhyPlayOptions* options);

/** Renders the strip and loads it into liborvo (ORVOLoadRawData, both channels),
 *  sets the loop and optionally starts the output. Returns the samples loaded;
 *  ORVORHY_E_TOO_LONG over the budget, ORVORHY_E_RANGE for a rate outside
 *  100..40000, ORVORHY_E_DEVICE when liborvo refuses the samples or the output
 *  function (no device). Loading needs no device. */
ORVORHY_API int64_t ORVORhyPlay(const ORVORhyStrip* strip, const ORVORhyPlayOptions* options);

/* ------------------------------------------------------------------------- */
/* Test sequences                                                            */
/* ------------------------------------------------------------------------- */

typedef struct ORVORhySequence ORVORhySequence;

/** Reads and checks a sequence file (JSON, docs/sequences.md): every step, name
 *  and value, loops expanded. NULL with ORVORHY_E_OPEN or ORVORHY_E_SEQUENCE
 *  (the message names the file, the step and the key). */
ORVORHY_API ORVORhySequence* ORVORhySequenceLoad(const char* path);
/** The same for JSON text; origin names it in messages. */
ORVORHY_API ORVORhySequence* ORVORhySequenceParse(const char* json, const char* origin);
ORVORHY_API void ORVORhySequenceFree(ORVORhySequence* sequence);

typedef struct ORVORhySequenceInfo {
    char name[128];
    char description[512];
    int32_t stepCount; /* steps that play, loops expanded (marks excluded) */
    int32_t markCount;
    double seconds; /* total length */
} ORVORhySequenceInfo;

/** Fills info with the sequence's name, description, counts and length.
 *  ORVORHY_E_ARGUMENT for NULL. */
ORVORHY_API int ORVORhySequenceGetInfo(const ORVORhySequence* sequence, ORVORhySequenceInfo* info);

typedef struct ORVORhyStepInfo {
    char kind[16];        /* "rhythm" or "function" */
    char name[32];        /* "afib_coarse", "sine", ... */
    char label[128];      /* the step's label, else the last mark before it, else "" */
    char parameters[512]; /* "bpm=90, amplitude_mv=1" as given */
    double start;         /* s into the sequence */
    double seconds;
} ORVORhyStepInfo;

/** Fills info with step index, 0 .. stepCount-1 (ORVORhySequenceGetInfo), in
 *  playing order with loops expanded. ORVORHY_E_ARGUMENT for NULL or an index out
 *  of range. */
ORVORHY_API int ORVORhySequenceGetStep(const ORVORhySequence* sequence, int index, ORVORhyStepInfo* info);

typedef struct ORVORhyProgress {
    int32_t step; /* 0-based, in ORVORhySequenceGetStep numbering */
    int32_t stepCount;
    double stepSeconds; /* streamed of the step */
    double seconds;     /* streamed of the sequence */
    double totalSeconds;
} ORVORhyProgress;

/** Called on the thread that runs the sequence, about every 20 ms; a non-zero
 *  result stops the run. */
typedef int (*ORVORhyProgressCallback)(const ORVORhyProgress* progress, void* user);

typedef struct ORVORhyRunOptions {
    const char* reportDirectory;      /* NULL: play only; else created if needed */
    ORVORhyProgressCallback progress; /* may be NULL */
    void* user;
    const char* operatorName; /* who ran it, shown in the report; NULL: not given */
    const char* application;  /* the program that ran it and its version ("orvoctl 1.0.5.2"); NULL: none */
    int32_t replace;          /* a folder that holds a report: 1 removes that report's files first, 0 refuses it */
} ORVORhyRunOptions;

typedef struct ORVORhyRunResult {
    int32_t stepsPlayed; /* steps played to their end */
    double seconds;      /* streamed and recorded */
    int64_t annotations; /* written to the report */
    int64_t beats;
    char reportPath[512]; /* the report's index.html, or "" */
} ORVORhyRunResult;

/** Plays the sequence on the connected device through liborvo (one run at a
 *  time in a process, as liborvo drives one device): rhythm steps
 *  (consecutive ones as one recording, ORVOLoadRawData at 40000 samples/s) and
 *  function steps (the library's own output functions, from their defaults).
 *  With a report directory, records what liborvo streamed and writes there
 *  index.html (each step's strip chart as SVG, its effective settings and the
 *  wall-clock time it began; the run's provenance: library versions, the
 *  application, the device (real or virtual, serial number, hardware
 *  information), the standard tables of the build, the sequence's origin and
 *  SHA-256, the operator and the host), recording.edf (EDF+),
 *  recording.hea/.dat/.atr (WFDB) and annotations.csv. A report directory
 *  that is a file, or that holds a report while replace is 0, is refused
 *  before anything plays (ORVORHY_E_WRITE).
 *  Output is off when it returns, and recordings loop again (ORVOEnableLoop).
 *  While it runs it holds liborvo's signal-output callback (set to NULL at the
 *  end). Errors: ORVORHY_E_DEVICE (no device, refused, or it stopped asking for
 *  samples), ORVORHY_E_STOPPED (by the callback), ORVORHY_E_WRITE; the report
 *  then holds what was played. result may be NULL. */
ORVORHY_API int ORVORhyRunSequence(const ORVORhySequence* sequence, const ORVORhyRunOptions* options,
                                   ORVORhyRunResult* result);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVO_RHYTHMS_H */
