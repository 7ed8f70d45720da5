/**
 * @file orvo.h
 * @brief liborvo: host control library of the four-channel USB ECG patient simulator.
 *
 * The library finds the simulator on a USB CDC-ACM serial port, claims it with a
 * lock file, identifies it and supervises the link. While output runs it computes
 * every sample on the host (40000 samples/s: a main-channel value and a DC/pacing
 * value) and streams them in batches of 700 whenever the device asks.
 *
 * This header is the manual: every export says its arguments with units and
 * ranges, its results, who owns what, and whether it waits for the output pump.
 * `make docs` turns it into an HTML reference; docs/guide.md tells the concepts
 * and gives recipes in C and in Python.
 *
 * @par Units
 * Voltages are millivolts (mV), durations milliseconds (ms), frequencies hertz
 * (Hz; for the ECG functions the heart rate: 1 Hz = 60 beats/min), rates pulses
 * per minute. Ranges are inclusive at both ends; a NaN is outside every range.
 *
 * @par Results
 * The int setters and controls return ::ORVO_OK (0) or a negative ::OrvoResult;
 * the recording loaders a sample count or a negative ::OrvoResult (ORVO_LOAD_...);
 * the dumps ::ORVO_OK or ORVO_DUMP_...; the maintenance calls 1 (done) or 0. A
 * call that fails stores nothing. The same number means different things in
 * different calls (-1 is "not ready" for a setter but "lead out of range" for
 * SetANE20000Lead()): read a result with the names listed at the call.
 *
 * @par The library lock and the pump wait
 * One recursive library lock serialises every exchange with the device and every
 * change of output state. The poll thread holds it while it builds and sends one
 * batch. While output runs, a setter first waits, without the lock, up to 3000 ms
 * for the device's next data request; each request admits the calls that were
 * already waiting for it. When no request comes the call returns
 * ::ORVO_ERR_NOT_READY (or the value its entry names). Each entry says whether the
 * call waits.
 * The pump gives the calls a request admitted 4 ms to take the lock before it
 * builds the batch that answers the request:
 * - A call that talks to the device makes its exchange after the request and
 *   before that batch. One that has not taken the lock by then waits for the
 *   next request.
 * - A setter that only stores values (ORVOSetAmplitude(), ORVOSetFrequency(),
 *   the ECG shape, pulse-width and pacing-timing setters, ORVOSetDynamicRangeTest())
 *   takes effect from the first sample of that batch (a change applied at the
 *   end of a period: from the period end that batch or a later one reaches).
 *   One that has not taken the lock by then stores after that batch, and its
 *   value takes effect from the batch that answers the next request.
 *
 * Taking the lock can itself block for as long as another thread holds it: the
 * pump building a batch, an admitted call making its exchange,
 * ORVOSaveToStandaloneMode() (up to about 20 s). The lock inherits priority: a
 * host thread holding it runs at the pump's real-time priority while the pump
 * waits for it.
 *
 * @par Threads
 * Host threads may call every export, from any thread. The library runs three
 * threads of its own: the connection thread (from ORVOInit() or ORVOConnect() to
 * ORVOFree()), one poll thread per connection (the pump; real-time where the
 * system allows, see ORVOSetRealtimePriority()), and the device monitor (from
 * library load to unload; it calls no callback).
 *
 * @par Callbacks
 * Callbacks are plain function pointers without a user-data argument; a null
 * pointer unregisters. Register them before starting output.
 * - ConnectionCallback: on the connection thread, without the library lock.
 * - SignalOutputCallback, PacingOutputCallback, SyncDCOffsetCallback: on the poll
 *   thread with the lock held, except during the first batch of each start: that
 *   batch is built inside the host call that started the output (for instance
 *   ORVOSetOutputFunction()), so its callbacks run on that host thread, also with
 *   the lock held.
 * - FrequencyCallback: once per batch during a frequency scan and at its end, on
 *   the poll thread (a first batch: as above); when the engine caps the
 *   frequency, on the thread that applied the change (a host thread inside a
 *   setter, or the poll thread when a deferred change is applied at the end of a
 *   period); inside SetBaselineResetTest() on its caller's thread. Always with
 *   the lock held.
 * - OutputFunctionCallback, BaselineResetCallback: on the thread whose call made
 *   the change (a host thread), or on the poll thread when the engine itself ends
 *   a scan or stops the output; with the lock held.
 *
 * What a callback may call, as the library stands:
 * - The getters and setters, the controls, the loaders, the recording and dump
 *   calls and the registrations: the lock is recursive, and a callback that runs
 *   with it held (every callback but the connection callback) has the request in
 *   hand or runs before output starts, so a call that waits for the pump does not
 *   wait. On the poll thread every such call delays the batch being built: the
 *   device needs the next batch within one batch time (17.5 ms), while
 *   ORVOSetOutputFunction() sleeps 100 ms on the calling thread and
 *   ORVOOutputSignal() and ORVOSaveToStandaloneMode() upload a whole period.
 * - ORVOFree(): allowed from every callback. Called on one of the library's own
 *   threads (the connection callback, a callback on the poll thread) or while
 *   the lock is held (every callback but the connection callback), it switches
 *   the output off, asks the connection thread to stop and returns without
 *   waiting for it: the thread cleans up (port and lock file released) once the
 *   callback has returned. An ORVOInit() or ORVOConnect() made before that end
 *   waits for it (up to 10 s) and starts a fresh connection thread; made from a
 *   callback, it returns false instead.
 * - ORVOConnect(): refused from every callback (returns false at once): it
 *   would wait for a connection that the callback itself holds up.
 * - ORVOSetOutputFunction(0): allowed from every callback; on the poll thread it
 *   takes the request in hand, and the output stops from the next request on.
 * - ORVOInit() returns at once (the connection thread runs already), but it
 *   switches the connection manager to scanning every port and replaces the
 *   connection callback.
 *
 * Waits for the library's own threads are bounded: a connection or poll thread
 * that does not end within 10 s (held up in a host callback) is left to end by
 * itself.
 *
 * The header compiles as C99 and as C++. The few exports with C++ signatures are
 * declared at the end, inside the __cplusplus section.
 */
#ifndef ORVO_H
#define ORVO_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(ORVO_BUILDING_LIBRARY)
#define ORVO_API __attribute__((visibility("default")))
#else
/** Marks an export of the library (default visibility while it is built). */
#define ORVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup results Result codes
 * @brief Named results; each entry of a call lists the names it returns.
 * @{
 */

/** Named results of the int calls: the setters, controls and output calls, the
 *  recording loaders and the dumps. Several names share a value: a value means
 *  what the name listed at the call that returned it says. */
typedef enum OrvoResult {
    ORVO_OK = 0,                            /**< success */
    ORVO_ERR_NOT_READY = -1,                /**< no device is open, or output runs and the pump did not
                                                 become ready within 3000 ms */
    ORVO_ERR_RANGE = -2,                    /**< the (first) argument checked, or the channel, is
                                                 outside its range */
    ORVO_ERR_DEVICE_REFUSED = -2,           /**< ORVOSetOutputLead(), ORVOOutputSignal(): the device did not
                                                 take the command */
    ORVO_ERR_AMPLITUDE_BASELINE_RESET = -3, /**< ORVOSetAmplitude(): the baseline-reset test holds the
                                                 amplitude */
    ORVO_ERR_FREQUENCY_SCAN_RUNNING = -3,   /**< ORVOSetFrequency(): a frequency scan drives the frequency */
    ORVO_ERR_FREQUENCY_BASELINE_RESET = -4, /**< ORVOSetFrequency(): the baseline-reset test holds the
                                                 frequency */
    ORVO_ERR_TEST_FREQUENCY_RANGE = -3,     /**< ORVOSetDynamicRangeTest(): frequency outside 1..60 Hz */
    ORVO_ERR_SCAN_START_RANGE = -2,         /**< ORVOSetFrequencyScan(): start outside 0.67..500 Hz */
    ORVO_ERR_SCAN_STOP_RANGE = -3,          /**< ORVOSetFrequencyScan(): stop outside 0.67..500 Hz */
    ORVO_ERR_SCAN_DURATION_RANGE = -4,      /**< ORVOSetFrequencyScan(): duration outside 10..180 s */
    ORVO_ERR_LEAD_RANGE = -1,               /**< SetANE20000Lead(): lead outside 0..8 */
    ORVO_ERR_NOT_SUPPORTED = -1,            /**< ORVOUpdateFwLoadFirmwareFile(): no firmware loader */

    /* Recording loaders (success is the sample count, 0 or more); each loader
     * lists the codes it returns. */
    ORVO_LOAD_ERR_OPEN = -1,         /**< file loaders: the file does not open (or its path is too long) */
    ORVO_LOAD_ERR_INPUT = -1,        /**< ORVOLoadRawData(): a null pointer, a count below 1, or no memory */
    ORVO_LOAD_ERR_RATE = -2,         /**< the sample rate is missing, 0 or outside the loader's range */
    ORVO_LOAD_ERR_COUNT = -3,        /**< the sample count is missing, 0 or outside the loader's range */
    ORVO_LOAD_ERR_CHANNELS = -4,     /**< multi-channel text: the number of channels (line 3) is missing
                                          or 0 */
    ORVO_LOAD_ERR_MEMORY = -4,       /**< single-channel text, binary: no memory for the samples */
    ORVO_LOAD_ERR_NAMES = -5,        /**< multi-channel text: the channel names (line 4) are missing */
    ORVO_LOAD_ERR_MULTI_MEMORY = -6, /**< LoadECGtxt(path, channel): no memory for the samples */
    ORVO_LOAD_ERR_CHANNEL = -7,      /**< LoadECGtxt(path, channel): the channel is not below the number of
                                          channels, or a data line has too few fields */

    /* Text dumps (success is ORVO_OK). */
    ORVO_DUMP_ERR_OPEN = -3, /**< the file cannot be created (or its path is too long) */
    ORVO_DUMP_ERR_WRITE = -6 /**< a write failed (the file stays partly written), or data is null
                                  with a positive count */
} OrvoResult;

/** @} */

/**
 * @defgroup types Types and records
 * @brief Output functions, enumerations, records and callback types.
 * @{
 */

/** Output-function codes (ORVOSetOutputFunction()). */
typedef enum OutputFunction {
    FUNC_OFF = 0,             /**< no output; selecting it stops streaming */
    FUNC_SINE = 1,            /**< sine, amplitude peak-to-peak */
    FUNC_TRIANGLE = 2,        /**< triangle */
    FUNC_SQUARE = 3,          /**< square */
    FUNC_PULSE = 4,           /**< rectangular pulse of the pulse width, at most 5 Hz */
    FUNC_TRIANGLE_PULSE = 5,  /**< triangular pulse of the pulse width, at most 5 Hz */
    FUNC_EXP_DECAY = 6,       /**< exponential decay, at most 5 Hz */
    FUNC_ECG_QRS_T = 7,       /**< synthetic ECG without P wave, at most 6 Hz (360 beats/min) */
    FUNC_ECG_PQRST = 8,       /**< synthetic ECG with P wave, at most 6 Hz */
    FUNC_IEC227 = 9,          /**< IEC 60601-2-27 test waveform (SetSpecialWave227()) */
    FUNC_IEC251 = 10,         /**< IEC 60601-2-51 test waveform (SetSpecialWave251()) */
    FUNC_QRS_NOTCHED = 11,    /**< notched QRS complex */
    FUNC_QRS_SINGLE = 12,     /**< single QRS complex */
    FUNC_BIPOLAR_EXP = 13,    /**< bipolar exponential: applied at once, sets 1 Hz and 50 ms */
    FUNC_FILE = 14,           /**< the loaded recording */
    FUNC_DC_RANGE_SWEEP = 15, /**< the DC-offset range sweep (SyncDCOffsetCallback) */
    FUNC_IEC247 = 16,         /**< IEC 60601-2-47 pattern (SetSpecialWave247()) */
    FUNC_ANE20000 = 17,       /**< ANE20000 test ECG, lead of SetANE20000Lead() */
    FUNC_FILE_WITH_DC = 18    /**< the loaded recording with its DC-channel data (ORVOLoadRawData()) */
} OutputFunction;

/** Lead state of an output channel. 0 is the default state; any non-zero value is
 *  the other one. Passed as a 32-bit integer. */
typedef enum OutputLead {
    OUTPUT_LEAD_DEFAULT = 0,  /**< the default lead state */
    OUTPUT_LEAD_ALTERNATE = 1 /**< the other lead state */
} OutputLead;

/** Patterns of the IEC 60601-2-47 test. */
typedef enum IEC247_PATTERN {
    IEC247_PATTERN_0 = 0, /**< triangle train, one 100 ms triangle per second, 60 s */
    IEC247_PATTERN_1 = 1, /**< beats at 0.8 s mean RR with heart-rate variability, 60 s */
    IEC247_PATTERN_2 = 2, /**< beats at 1.0 s mean RR, 60 s */
    IEC247_PATTERN_3 = 3, /**< beats at 3.0 s mean RR, 60 s */
    IEC247_PATTERN_4 = 4  /**< beats at 1.5 s mean RR, one hour (3600000 samples) */
} IEC247_PATTERN;

/** Identity of the connected device (12 bytes). The serial number text is
 *  "Z%c%c%02X%02X-%02d%04d" of ModelCode[0], ModelCode[1], HexCode[0], HexCode[1],
 *  SerialPrefix, SerialNumber. */
typedef struct MODEL_INFORMATION {
    char ModelCode[2];     /**< second and third signature letters ("RN") */
    uint8_t HexCode[2];    /**< two code bytes */
    uint32_t SerialNumber; /**< 0..65535 */
    uint32_t SerialPrefix; /**< 0..255 */
} MODEL_INFORMATION;

/** Hardware information of the connected device (20 bytes, one byte value each). */
typedef struct HW_INFORMATION {
    uint32_t HwInfo0; /**< identity page byte 26 */
    uint32_t HwInfo1; /**< identity page byte 27 */
    uint32_t HwInfo2; /**< byte 3 of the reply to the 0xAA 0x03 query */
    uint32_t HwInfo3; /**< identity page byte 24 (ORVOSetHWInformation()) */
    uint32_t HwInfo4; /**< identity page byte 25 (ORVOSetHWInformation()) */
} HW_INFORMATION;

/** Standalone-playback control record, 64 bytes exactly as sent to the device. */
typedef struct _DEVICE_CONTROL_SETTING {
    uint8_t bytes[64]; /**< the record; byte 4 is the run flag */
} _DEVICE_CONTROL_SETTING;

/** A recording handed over in host memory (ORVOLoadRawData()). The host owns the
 *  arrays; the library copies them. */
typedef struct RAW_ECG_DATA {
    double sampleRate; /**< samples per second, 100..40000 */
    int32_t count;     /**< samples in each array, at least 1 */
    double* mainData;  /**< count main-channel samples, mV (limited to -5..5) */
    double* dcData;    /**< count DC-channel samples, mV (limited to -1000..1000) */
} RAW_ECG_DATA;

/** Connection changes (ORVOInit()): true once a device is found and prepared,
 *  false after the clean-up that follows its loss. Runs on the connection thread,
 *  without the library lock. ORVOFree() sends no final false.
 *  @param connected the new state */
typedef void (*ConnectionCallback)(bool connected);
/** Graph samples (ORVORegisterSignalOutputCallback()): one in ten streamed samples
 *  (4000 per second), and (-1.0, 0.0) when a non-repeating recording or table
 *  ends. Runs with the library lock held, on the poll thread (the first batch of a
 *  start: on the host thread that started the output).
 *  @param time graph time, s, from 0 at the start of the playback
 *  @param value main-channel value, mV */
typedef void (*SignalOutputCallback)(double time, double value);
/** Pacing marks (ORVORegisterPacingOutputCallback()): four points per pulse, (t, 0),
 *  (t, A), (t + w, A), (t + w, 0), with A the pacing amplitude and w its width.
 *  Same thread and lock as SignalOutputCallback.
 *  @param time graph time of the point, s
 *  @param value pacing amplitude at that point, mV */
typedef void (*PacingOutputCallback)(double time, double value);
/** Output-function changes the library makes itself: 1 when a sine scan starts,
 *  7 when an ECG scan starts, 0 when either ends.
 *  @param outputFunction the new ::OutputFunction code */
typedef void (*OutputFunctionCallback)(int outputFunction);
/** Frequency changes the library makes itself: once per batch during a scan, -1.0
 *  at the end of a scan, the capped frequency when the engine lowers it, and the
 *  test frequency when the baseline-reset test sets it.
 *  @param frequency the frequency in force, Hz, or -1.0 */
typedef void (*FrequencyCallback)(double frequency);
/** Baseline-reset test changes (SetBaselineResetTest()), only when the state differs.
 *  @param state the new setting, 0..4 */
typedef void (*BaselineResetCallback)(int state);
/** DC offset of the DC-range sweep (::FUNC_DC_RANGE_SWEEP): -300 before and after
 *  the sweep, then the new value at each step. Same thread and lock as
 *  SignalOutputCallback.
 *  @param offset the DC offset, whole mV */
typedef void (*SyncDCOffsetCallback)(int offset);

/** @} */

/**
 * @defgroup lifecycle Lifecycle and connection
 * @brief Starting and stopping the connection manager; where ports and lock files are.
 * @{
 */

/**
 * @brief Starts the connection manager scanning every port.
 *
 * The connection thread searches all ports of the device path format (about one
 * attempt per second), claims the first simulator that answers, prepares it and
 * reports it through callback; after a loss it cleans up, reports false and
 * searches again. Calling it again while the thread runs replaces the callback and
 * switches to scanning. Does not wait for a device.
 * @param callback connection callback, or null; runs on the connection thread
 *        without the library lock (see ConnectionCallback)
 * @return false when the connection thread cannot be created, or when a stop
 *         under way has not ended (within 10 s, or at once from a callback);
 *         else true
 * @par Waits
 * No, unless an ORVOFree() is still stopping the connection thread: then until
 * that thread has ended (normally a few tens of ms, at most 10 s).
 */
ORVO_API bool ORVOInit(ConnectionCallback callback);

/**
 * @brief Connects to one port number and waits for the connection.
 *
 * On time-out the connection manager is stopped (ORVOFree()) and false returned.
 * The host's connection callback is not used on this path. A manager that was
 * already connected sends no new connection event: the call then waits out its
 * time-out and stops the manager. From a callback it returns false at once.
 * @param port port number put into the device path format (ORVOSetDevicePathFormat());
 *        -1 takes the first port that answers
 * @param timeout longest wait for the connection, ms (0: one look)
 * @return true once the device is connected and prepared, false otherwise
 *         (ORVOGetPortReport() then says why the port was refused)
 * @par Waits
 * Up to timeout ms for the connection, then, on time-out, as ORVOFree().
 */
ORVO_API bool ORVOConnect(int port, unsigned int timeout);

/**
 * @brief Stops output, ends the connection manager and releases port and lock file.
 *
 * Switches the output off (ORVOSetOutputFunction(0)), asks the connection thread
 * to stop and waits for it: it finishes its supervision pass, resets the
 * variable-DC mode and DC offset of channels 0..3 on the device, closes the port
 * and removes the lock file. No final disconnect notification is sent. Safe to
 * call when nothing runs, again afterwards, on two threads at once, and from a
 * callback: there it only asks for the stop and returns (see the file overview).
 * A stop request ends supervision without a last watchdog exchange; a device
 * that stopped asking for samples is switched off by the clean-up.
 * @par Waits
 * Up to 250 ms for the pump to take the stop of the output (then 100 ms), and up
 * to 10 s for the connection thread to clean up (normally a few tens of ms).
 */
ORVO_API void ORVOFree(void);

/**
 * @brief Whether a serial port is open.
 * @return true while a port is open, also during the probe of a candidate port
 *         that is later rejected
 * @par Waits
 * No; no lock.
 */
ORVO_API bool ORVOIsConnected(void);

/**
 * @brief Whether samples are streamed to the device.
 * @return true from the start of a stream until it stops
 * @par Waits
 * No; no lock.
 */
ORVO_API bool ORVOIsPlaying(void);

/** What the poll thread saw of the device's data requests (ORVOGetStreamStatus()). */
typedef struct ORVOStreamStatus {
    int64_t requests;     /**< requests answered since the output last started */
    int64_t lateRequests; /**< of them, those that came more than one batch time (17.5 ms) later
                               than the device asks while it plays: it may have run out of samples */
    double longestGapMs;  /**< the longest time between two requests while the output ran, ms */
    int64_t reserved;     /**< 0 */
} ORVOStreamStatus;

/**
 * @brief What the library saw of the stream since the output last started.
 *
 * The device asks for a batch once per batch time while it plays; a request
 * that comes later than two batch times after the one before means the device
 * may have played its buffer out (an underrun the device itself counts). The
 * requests carry no sequence number, so a request lost on the line shows only
 * as such a gap. The counts start again with the first request of each start
 * and keep their values after the output stops.
 * @param status filled on success
 * @retval ORVO_OK filled
 * @retval ORVO_ERR_RANGE status is null
 * @par Waits
 * No; no lock.
 */
ORVO_API int ORVOGetStreamStatus(ORVOStreamStatus* status);

/**
 * @brief Sets the device path format used to find ports.
 *
 * The scan and the presence test use it; the presence test lists
 * "<text before %d>*". Lets a host or a test use the virtual simulator's ports.
 * A path of the format that is not a terminal (a file, a FIFO, a folder, another
 * device, also behind a link) is opened without creating, truncating or waiting
 * and refused before a byte is written; a link to a terminal (the virtual
 * simulator's link to its pty) is used. The port is opened exclusively where the
 * system allows it: while the library holds it, other programs that open it
 * fail at once ("port in use"; root is not kept off).
 * @param format printf format with exactly one %d for the port number, for
 *        instance "/tmp/orvo/ttyACM%d"; NULL or "" restores the platform default
 *        ("/dev/ttyACM%d", macOS "/dev/cu.usbmodem%d"). A format with another
 *        conversion, without exactly one %d, or too long for the 512-byte path
 *        buffer is refused and the previous one stays. The text is copied.
 * @par Waits
 * No; takes a short internal lock.
 */
ORVO_API void ORVOSetDevicePathFormat(const char* format);

/**
 * @brief Sets the directory of the "korvalin.ACM%d.lock" files.
 * The directory must be safe from other users: when it, a folder on the way to
 * it, or a link on the way belongs to someone other than root or this user, or
 * a folder on the way is writable by others without the sticky bit, the library
 * claims no port and ORVOGetPortReport() says why (Debian's /var/lock, a link of
 * root's to the sticky /run/lock, passes). A lock file of another process is
 * respected while that process holds it (flock); one that nobody holds is
 * stale, whatever process id it names, and is taken over. A lock file that is
 * not a regular file (a FIFO, a folder, a link) is refused, never waited on.
 * @param directory the directory, created when missing; NULL or "" restores the
 *        platform default ("/var/lock", macOS "/private/var/korvalin/lock"). A
 *        directory too long for the 128-byte lock-file path is refused. The text is copied.
 * @par Waits
 * No; takes a short internal lock.
 */
ORVO_API void ORVOSetLockDirectory(const char* directory);

/**
 * @brief Says what would keep the library off a port, without claiming it.
 *
 * Looks at what a probe looks at before it sends a byte: the device path (it
 * must name a character device), the lock folder (safe, see
 * ORVOSetLockDirectory()) and the port's lock file (a regular file that no
 * other process holds). The port itself is not opened, so a port that another
 * program holds through flock or opened exclusively shows only in
 * ORVOGetPortReport() after a probe.
 * @param port port number put into the device path format
 * @param text receives the reason when the port is refused ("no such port", "a
 *        regular file, not a terminal", "in use by process 1234 (lock file
 *        /var/lock/korvalin.ACM0.lock)", "the lock folder ... is not safe: ...",
 *        "the lock file ... is a FIFO, not a regular file ..."), or a note ("the
 *        lock file ... of process 1234 is stale ...") or "" when it is not;
 *        NUL-terminated and cut to size. May be NULL when size is 0.
 * @param size bytes in text
 * @return true when nothing found stands in the way, false otherwise
 * @par Waits
 * No: the lock file is opened without waiting and only looked at. May create
 * the lock directory (as a probe does).
 */
ORVO_API bool ORVOCheckPort(int port, char* text, size_t size);

/**
 * @brief What the last probe of a port found: why it refused the port, or whose
 *        stale lock file it took over.
 *
 * The connection manager (ORVOInit(), ORVOConnect()) tells the host about a
 * port only by connecting to it; this says why the most recent probe did not,
 * as ORVOCheckPort() words it, plus what shows only when the port is opened:
 * "port in use (another program opened it exclusively)", "port in use (another
 * program holds a lock on it)", "a FIFO, not a terminal" (the device path is
 * never written unless it is a terminal), "no simulator answers". After a probe
 * that claimed its port the text is "" or, when a stale lock file was taken
 * over, "took over the lock file PATH of process 1234, which did not hold the
 * port". A scan reports its last port.
 * @param port receives the port number the text is about (-1 before the first
 *        probe); may be NULL
 * @param text receives the text, NUL-terminated and cut to size; may be NULL
 *        when size is 0
 * @param size bytes in text
 * @return the length of the whole text
 * @par Waits
 * No; takes a short internal lock.
 */
ORVO_API int ORVOGetPortReport(int* port, char* text, size_t size);

/** @} */

/**
 * @defgroup callbacks Callback registration
 * @brief Host callbacks; a null pointer unregisters. See the file overview for threads.
 * @{
 */

/**
 * @brief Registers the graph callback (one in ten streamed samples, and the end of playback).
 * @param callback the callback, or null; runs on the poll thread with the library
 *        lock held, the first batch of each start on the host thread that started
 *        the output
 * @par Waits
 * No; no lock.
 */
ORVO_API void ORVORegisterSignalOutputCallback(SignalOutputCallback callback);

/**
 * @brief Registers the pacing-mark callback (four points per pacing pulse).
 * @param callback the callback, or null; same thread and lock as the graph callback
 * @par Waits
 * No; no lock.
 */
ORVO_API void ORVORegisterPacingOutputCallback(PacingOutputCallback callback);

/**
 * @brief Registers the callback for output-function changes the library makes itself.
 * @param callback the callback, or null; runs on the host thread inside
 *        ORVOSetFrequencyScan() or SetFreqScanECG(), or on the poll thread when a
 *        scan ends; with the library lock held
 * @par Waits
 * No; no lock.
 */
ORVO_API void ORVORegisterOutputFunctionCallback(OutputFunctionCallback callback);

/**
 * @brief Registers the frequency callback (scan progress, scan end, capped frequency).
 * @param callback the callback, or null; runs on the poll thread during a scan, or
 *        on the thread that applied a capped frequency; with the library lock held
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API void ORVORegisterFrequencyCallback(FrequencyCallback callback);

/**
 * @brief Registers the baseline-reset callback.
 * @param callback the callback, or null; runs inside SetBaselineResetTest() on the
 *        calling thread, or on the thread that stops the output while the test is
 *        on; with the library lock held
 * @par Waits
 * No; no lock.
 */
ORVO_API void RegisterBaselineResetCB(BaselineResetCallback callback);

/**
 * @brief Registers the DC-range sweep callback.
 * @param callback the callback, or null; same thread and lock as the graph callback
 * @par Waits
 * No; no lock.
 */
ORVO_API void RegisterSyncDCOffsetCB(SyncDCOffsetCallback callback);

/** @} */

/**
 * @defgroup events Callbacks as a queue (extension)
 * @brief Graph, pacing, frequency and output-function events read by a thread
 *        of the host's instead of running host code on the library's threads.
 *
 * The callbacks above run on the poll thread, which must answer the device
 * within one batch time. A host that cannot promise short callbacks (an
 * interpreter with a global lock, say) starts the queue instead: the library's
 * own callbacks, registered in the host's place, put each event into a ring of
 * 16384 events (4 s of graph events) without allocating, locking or waiting,
 * and one thread of the host's takes them out with ORVOEventQueueRead(). An
 * event that finds the ring full is dropped and counted
 * (ORVOEventQueueDropped()). A registration made after the start replaces the
 * queue for that kind.
 * @{
 */

/** Kinds of ::ORVOEvent; a set of kinds is a mask of (1 << kind). */
#define ORVO_EVENT_GRAPH 1     /**< SignalOutputCallback: time, value */
#define ORVO_EVENT_PACING 2    /**< PacingOutputCallback: time, value */
#define ORVO_EVENT_FREQUENCY 3 /**< FrequencyCallback: value (Hz, or -1.0) */
#define ORVO_EVENT_FUNCTION 4  /**< OutputFunctionCallback: code */

/** One callback's call, as the queue holds it. */
typedef struct ORVOEvent {
    int32_t kind; /**< ORVO_EVENT_GRAPH .. ORVO_EVENT_FUNCTION */
    int32_t code; /**< the output function of ORVO_EVENT_FUNCTION, else 0 */
    double time;  /**< the time argument of graph and pacing events, s; else 0 */
    double value; /**< the value argument of graph, pacing and frequency events; else 0 */
} ORVOEvent;

/**
 * @brief Registers the queue as the callbacks of the given kinds.
 *
 * The kinds taken before and not now are unregistered (their callbacks set to
 * null); the events already queued stay. Call it while no thread reads.
 * @param kinds mask of (1 << ORVO_EVENT_...) kinds; 0 stops the queue
 * @retval ORVO_OK registered
 * @retval ORVO_ERR_RANGE a bit that names no kind
 * @retval ORVO_ERR_NOT_READY no memory for the ring (at the first start)
 * @par Waits
 * No; takes the library lock (the frequency registration).
 */
ORVO_API int ORVOEventQueueStart(int32_t kinds);

/**
 * @brief Takes queued events out, oldest first; one thread at a time.
 * @param events receives them
 * @param count room in events
 * @param timeoutMs how long to wait for a first event (0: not at all)
 * @return the number taken, 0 when none came in time; ::ORVO_ERR_RANGE for a
 *         null array or a negative count or time
 * @par Waits
 * Up to timeoutMs, looking every 2 ms; no lock.
 */
ORVO_API int32_t ORVOEventQueueRead(ORVOEvent* events, int32_t count, int32_t timeoutMs);

/** @brief Events dropped because the ring was full, since the library was loaded.
 *  @return the count
 *  @par Waits
 *  No; no lock. */
ORVO_API int64_t ORVOEventQueueDropped(void);

/** @} */

/**
 * @defgroup output Output
 * @brief Selecting the output function, looping, standalone playback.
 * @{
 */

/**
 * @brief Selects the output function; a non-zero code starts streaming, 0 stops it.
 *
 * Sets the sample rate to 40000/s and tells the output stage. While streaming, a
 * new code takes over at the end of the current period (::FUNC_BIPOLAR_EXP at
 * once). Starting builds and sends the first batch inside this call, so the first
 * batch's graph callbacks run on the calling thread. Stopping also ends a
 * baseline-reset test, frequency scans and respiration.
 * @param function ::OutputFunction code, not validated (unknown codes play 0 mV)
 * @retval ORVO_OK selected (also when the device did not answer the output-stage command)
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @par Waits
 * Up to 3000 ms for the pump while output runs; after a success it
 * sleeps 100 ms (without the lock) before it returns. Selecting ::FUNC_IEC247
 * first builds the selected pattern on the calling thread when it is not built
 * yet (3.6 million samples for pattern 4).
 */
ORVO_API int ORVOSetOutputFunction(int function);

/**
 * @brief The selected output function.
 * @return the ::OutputFunction code last selected (by a setter or by the library)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int ORVOGetOutputFunction(void);

/**
 * @brief Repeats loaded recordings (::FUNC_FILE, ::FUNC_FILE_WITH_DC) or plays them once.
 *
 * Played once, a recording ends with output switched off and the graph callback
 * receiving (-1.0, 0.0). ORVOReset() does not change it; it starts true.
 * @param enable true repeats, false plays once
 * @par Waits
 * No; no lock.
 */
ORVO_API void ORVOEnableLoop(bool enable);

/**
 * @brief Real-time scheduling of the poll thread that answers the device's data requests.
 *
 * With it on (the default) the thread runs at SCHED_FIFO priority 10, so that a
 * busy host does not delay a batch. Where the system refuses it (no CAP_SYS_NICE
 * and an RLIMIT_RTPRIO of 0, as for most unprivileged users) the thread runs at
 * normal priority and nothing is reported. The graph, pacing and per-batch
 * frequency callbacks run on that thread: with real-time scheduling they must stay
 * short. The choice applies from the thread's next turn (within one batch time)
 * and to later connections.
 * @param enable true real-time where allowed, false normal priority
 * @par Waits
 * No; no lock. Any thread.
 */
ORVO_API void ORVOSetRealtimePriority(bool enable);

/**
 * @brief Standalone playback of functions 1..8 from the device's memory.
 *
 * One period of the function is generated with the current parameters, uploaded
 * and started on the device; 0 or a code above 8 stops standalone playback. Use it
 * while streaming is off.
 * @param outputFunction ::OutputFunction code 1..8 to play; 0 or above 8 stops
 * @retval ORVO_OK started or stopped
 * @retval ORVO_ERR_NOT_READY no device, or output runs and the pump did not
 *         become ready
 * @retval ORVO_ERR_DEVICE_REFUSED the device did not take a step (waveform
 *         information, upload, start, or the stop)
 * @par Waits
 * Up to 3000 ms for the pump while output runs; holds the library lock
 * through the upload.
 */
ORVO_API int ORVOOutputSignal(int outputFunction);

/** @} */

/**
 * @defgroup setters Waveform parameters
 * @brief Setters and getters of the synthesis parameters.
 *
 * Every setter waits, while output runs, up to 3000 ms for the pump's next
 * request (see the file overview), takes the library lock, and then needs an
 * open device. Its results:
 * ::ORVO_OK; ::ORVO_ERR_NOT_READY (no device, or the pump did not become ready);
 * ::ORVO_ERR_RANGE when the (first) argument or the channel is outside the range
 * shown; further codes where named. Nothing is stored on failure. Channels are
 * 0..3.
 *
 * While output runs, a change of the ECG shape (QRS, T wave, P duration, PR, QT,
 * P wave, ST deviation) applies at once; every other change applies at the end of
 * the waveform period being played (below 0.15 Hz: at once). Getters return the
 * stored value; they take the library lock but never wait for the pump (except
 * the two that ask the device).
 * @{
 */

/**
 * @brief Sets the lead state of one channel (sent to the device at once).
 * @param channel output channel, 0..3
 * @param lead ::OutputLead; 0 the default state, any other value the other one
 * @retval ORVO_OK the device confirmed the lead
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE channel outside 0..3
 * @retval ORVO_ERR_DEVICE_REFUSED the device did not confirm the lead
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetOutputLead(int channel, OutputLead lead);

/**
 * @brief Sets the DC offset (one value for all channels) and sends it for one channel.
 *
 * +300 and -300 mV select the device's fixed offsets; the channel's variable-DC
 * mode selects variable DC. The device's answer is not examined.
 * @param channel output channel, 0..3
 * @param offsetMv offset, mV, -1000..1000
 * @retval ORVO_OK stored and sent
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE offset outside -1000..1000, or channel outside 0..3
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetDCOffset(int channel, int offsetMv);

/**
 * @brief The DC offset last set, for any channel.
 * @return the offset, mV (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int ORVOGetDCOffset(void);

/**
 * @brief Switches variable-DC mode of one channel (sent to the device at once).
 * @param channel output channel, 0..3
 * @param on true selects variable DC (needed by pacing pulses)
 * @retval ORVO_OK stored and sent
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE channel outside 0..3
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetDCOffsetVariableMode(int channel, bool on);

/**
 * @brief The variable-DC mode last set, for any channel.
 * @return the mode last set (true at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API bool ORVOGetDCOffsetVariableMode(void);

/**
 * @brief Selects the input-impedance network of one channel (sent to the device at once).
 * @param channel output channel, 0..3
 * @param mode 0 none, 1..3 the network switched in
 * @retval ORVO_OK sent (the device's answer is not examined)
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE mode outside 0..3, or channel outside 0..3
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetInputImpedanceMode(int channel, int mode);

/**
 * @brief Asks the device for the input-impedance mode of one channel.
 * @param channel output channel, 0..3
 * @return the mode 0..3; 0 when the query fails (also without a device);
 *         ::ORVO_ERR_NOT_READY (-1) when the pump did not become ready;
 *         ::ORVO_ERR_RANGE (-2) for a channel outside 0..3
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOGetInputImpedanceMode(int channel);

/**
 * @brief Ties or frees the signal ground of one channel to the GND ground (sent at once).
 * @param channel output channel, 0..3
 * @param on true ties it
 * @retval ORVO_OK sent (the device's answer is not examined)
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE channel outside 0..3
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetSignalGroundToGNDGround(int channel, bool on);

/**
 * @brief Asks the device whether the signal ground of one channel is tied.
 * @param channel output channel, 0..3
 * @return 1 tied, 0 not tied (or the query failed); 1 also without a device or when
 *         the pump did not become ready; ::ORVO_ERR_RANGE (-2) for a channel
 *         outside 0..3
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOGetSignalGroundToGNDGround(int channel);

/**
 * @brief Sets the signal amplitude.
 * @param amplitudeMv amplitude, mV, -10..10 (peak-to-peak for the basic functions;
 *        the ECG functions limit it to -5..5)
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside -10..10
 * @retval ORVO_ERR_AMPLITUDE_BASELINE_RESET the baseline-reset test runs
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetAmplitude(double amplitudeMv);

/**
 * @brief The signal amplitude.
 * @return amplitude, mV (1.0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetAmplitude(void);

/**
 * @brief Sets the signal frequency (for the ECG functions the heart rate: bpm / 60).
 *
 * The engine caps it when it applies the change: 5 Hz for the pulses and the
 * exponential (4, 5, 6), 6 Hz for the ECG (7, 8); a capped value is stored and
 * reported through the frequency callback.
 * @param frequencyHz frequency, Hz, 0.017..500
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 0.017..500, or above 5 while ::FUNC_PULSE or
 *         ::FUNC_TRIANGLE_PULSE is selected
 * @retval ORVO_ERR_FREQUENCY_SCAN_RUNNING a frequency scan runs
 * @retval ORVO_ERR_FREQUENCY_BASELINE_RESET the baseline-reset test runs
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetFrequency(double frequencyHz);

/**
 * @brief The signal frequency (changes by itself during a scan).
 * @return frequency, Hz (1.0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetFrequency(void);

/**
 * @brief Sets the pulse width of the pulse functions (4, 5).
 * @param widthMs width, ms, 1..300
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 1..300
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPulseWidth(double widthMs);

/**
 * @brief The pulse width.
 * @return width, ms (100 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetPulseWidth(void);

/**
 * @brief Sets the QRS duration of the ECG.
 * @param durationMs duration, ms, 5..200
 * @retval ORVO_OK stored and applied at once
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 5..200
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetQRSDuration(double durationMs);

/**
 * @brief The QRS duration.
 * @return duration, ms (100 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetQRSDuration(void);

/**
 * @brief Sets the T-wave amplitude of the ECG.
 * @param amplitudeMv amplitude, mV, 0..5
 * @retval ORVO_OK stored and applied at once
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 0..5
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetTWave(double amplitudeMv);

/**
 * @brief The T-wave amplitude.
 * @return amplitude, mV (0.2 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetTWave(void);

/**
 * @brief Sets the P-wave duration of the ECG.
 * @param durationMs duration, ms, 50..100
 * @retval ORVO_OK stored and applied at once
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 50..100
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPDuration(double durationMs);

/**
 * @brief The P-wave duration (below 50 only after a PR interval below 50).
 * @return duration, ms (100 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetPDuration(void);

/**
 * @brief Sets the PR interval of the ECG.
 *
 * A PR interval below 50 ms also sets the P duration to it; otherwise a P duration
 * below 50 ms is raised to 50 ms.
 * @param intervalMs interval, ms, 0..200
 * @retval ORVO_OK stored and applied at once
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 0..200
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPRInterval(double intervalMs);

/**
 * @brief The PR interval.
 * @return interval, ms (160 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetPRInterval(void);

/**
 * @brief Sets the QT interval of the ECG (not checked against the QRS duration).
 * @param intervalMs interval, ms, 100..900
 * @retval ORVO_OK stored and applied at once
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 100..900
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetQTInterval(double intervalMs);

/**
 * @brief The QT interval.
 * @return interval, ms (350 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetQTInterval(void);

/**
 * @brief Sets the P-wave amplitude of the ECG.
 * @param amplitudeMv amplitude, mV, 0..2
 * @retval ORVO_OK stored and applied at once
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 0..2
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPWave(double amplitudeMv);

/**
 * @brief The P-wave amplitude.
 * @return amplitude, mV (0.2 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetPWave(void);

/**
 * @brief Sets the ST deviation (ST level) of the ECG.
 * @param levelMv level, mV, -2..2
 * @retval ORVO_OK stored and applied at once
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside -2..2
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetSTDeviation(double levelMv);

/**
 * @brief The ST deviation.
 * @return level, mV (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetSTDeviation(void);

/**
 * @brief Sets the ST-segment weight: QT minus QRS is shared between ST and T in the
 *        ratio ST segment : T duration.
 * @param durationMs weight, ms, 100..900
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 100..900
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetSTSegment(double durationMs);

/**
 * @brief The ST-segment weight.
 * @return weight, ms (70 at load, below the setter's lower bound)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetSTSegment(void);

/**
 * @brief Sets the T-duration weight (see ORVOSetSTSegment()).
 * @param durationMs weight, ms, 100..900
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 100..900
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetTDuration(double durationMs);

/**
 * @brief The T-duration weight.
 * @return weight, ms (180 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetTDuration(void);

/**
 * @brief Sets the pacing pulse amplitude (pulses on the DC channel).
 *
 * A non-zero value also switches variable-DC mode on for every channel (two device
 * commands per channel); 0 does not switch it off.
 * @param amplitudeMv amplitude, mV, -700..700; 0 = no pacing
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside -700..700
 * @par Waits
 * Up to 3000 ms for the pump while output runs, and again for each
 * channel's variable-DC command.
 */
ORVO_API int ORVOSetPacingAmplitude(double amplitudeMv);

/**
 * @brief The pacing pulse amplitude.
 * @return amplitude, mV (0 at load: no pacing)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetPacingAmplitude(void);

/**
 * @brief Sets the pacing pulse width.
 * @param durationMs width, ms, 0.1..3
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 0.1..3
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPacingDuration(double durationMs);

/**
 * @brief The pacing pulse width.
 * @return width, ms (2 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetPacingDuration(void);

/**
 * @brief Sets a fixed pacing rate; also ends the synchronisation with the waveform period.
 * @param pulsesPerMinute rate, pulses per minute, 10..360
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE outside 10..360
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPacingRate(unsigned int pulsesPerMinute);

/**
 * @brief The fixed pacing rate.
 * @return rate, pulses per minute (60 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API unsigned int ORVOGetPacingRate(void);

/**
 * @brief Paces once per waveform period instead of at the fixed rate.
 *
 * Takes effect at the next applied change; it starts synchronised.
 * @retval ORVO_OK synchronised
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE 60 x the frequency lies outside 10..360
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPacingRateSynchronized(void);

/**
 * @brief Sets the pacing pulse mode.
 * @param mode 0 one pulse per pacing period; 1 and 2 a second pulse 150 or 250 ms
 *        before it; not validated (other values act like 0)
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetPacingPulseMode(int mode);

/**
 * @brief The pacing pulse mode.
 * @return the mode last set (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int ORVOGetPacingPulseMode(void);

/**
 * @brief Sets the time constant of the pacing overshoot on the main channel.
 * @param timeConstantMs time constant, ms, 0..100; 0 = no overshoot
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE above 100
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetOvershootTimeConstant(unsigned int timeConstantMs);

/**
 * @brief The overshoot time constant.
 * @return time constant, ms (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API unsigned int ORVOGetOvershootTimeConstant(void);

/**
 * @brief Sets the pacing overshoot amplitude, stored as a magnitude.
 * @param amplitudeMv amplitude, mV, magnitude 0..5 (-3 stores 3)
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE magnitude above 5
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetOvershootAmplitude(double amplitudeMv);

/**
 * @brief The overshoot amplitude.
 * @return magnitude, mV (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double ORVOGetOvershootAmplitude(void);

/**
 * @brief Dynamic-range test: a sine on top of a triangle or square.
 *
 * On selects ::FUNC_TRIANGLE (or ::FUNC_SQUARE) directly, without the
 * output-function callback; off selects ::FUNC_OFF, which stops the output. The
 * carrier amplitude is lowered so the sum stays within 5 mV.
 * @param on true starts the test, false ends it
 * @param triangle true a triangle carrier, false a square
 * @param amplitudeMv sine amplitude peak-to-peak, mV, 0..10
 * @param frequencyHz sine frequency, Hz, 1..60
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_RANGE amplitude outside 0..10
 * @retval ORVO_ERR_TEST_FREQUENCY_RANGE frequency outside 1..60
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetDynamicRangeTest(bool on, bool triangle, double amplitudeMv, double frequencyHz);

/**
 * @brief Whether the dynamic-range test is on.
 * @return true while on
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API bool ORVOGetDynamicRangeTest(void);

/**
 * @brief Sine frequency scan from startHz to stopHz over seconds.
 *
 * The sine is selected first in every case, also when the call then fails or
 * switches the scan off (that selection sleeps 100 ms). The frequency callback
 * receives the frequency after every batch and -1.0 at the end; the
 * output-function callback receives 1 at the start and 0 at the end. Only a stop
 * above the start sweeps.
 * @param on true starts a scan; false switches the output off (unless already off)
 * @param seconds duration, s, 10..180
 * @param startHz start frequency, Hz, 0.67..500
 * @param stopHz stop frequency, Hz, 0.67..500
 * @retval ORVO_OK started (or stopped)
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @retval ORVO_ERR_SCAN_START_RANGE start outside 0.67..500
 * @retval ORVO_ERR_SCAN_STOP_RANGE stop outside 0.67..500
 * @retval ORVO_ERR_SCAN_DURATION_RANGE seconds outside 10..180
 * @par Waits
 * Up to 3000 ms for the pump while output runs, then as
 * ORVOSetOutputFunction() (100 ms).
 */
ORVO_API int ORVOSetFrequencyScan(bool on, int seconds, double startHz, double stopHz);

/**
 * @brief Whether a sine frequency scan is selected.
 * @return true while the sine scan is on
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API bool ORVOGetFrequencyScan(void);

/**
 * @brief Returns every parameter to its default.
 *
 * Each step goes through the public setter, so each is skipped without a device.
 * Stops the output. Leaves the output leads, signal grounds, overshoot amplitude,
 * ST-segment and T-duration weights, baseline-reset test, special-waveform
 * selection, ANE20000 lead, respiration settings and the file-loop flag as they are.
 * @par Waits
 * Each setter may wait up to 3000 ms for the pump.
 */
ORVO_API void ORVOReset(void);

/** @} */

/**
 * @defgroup tables Parameters and output functions as data
 * @brief The library's own table of the parameters its setters take and of its
 *        output functions, for clients that show, check or set them by name.
 *
 * A command line, a companion library or a language binding takes names, units,
 * ranges, defaults and caps from here rather than writing them again, so that
 * what it checks is what the setters accept. The records have a fixed layout;
 * their strings are NUL-terminated and cut to fit.
 * @{
 */

/** Samples per second that the library streams while output runs (one main and
 *  one DC value each); it also bounds the rate of a loaded recording. */
#define ORVO_STREAM_SAMPLES_PER_S 40000

/** One value that an exported setter checks against a range. */
typedef struct ORVOParameterInfo {
    char name[32];       /**< "amplitude_mv": lower case, the unit last (the Python package's name) */
    char unit[16];       /**< "mV", "ms", "Hz", "s", "pulses/min", or "" */
    char setter[48];     /**< the export that sets it, "ORVOSetAmplitude" */
    char getter[48];     /**< the export that reads it back, "ORVOGetAmplitude" */
    double minimum;      /**< the lowest value the setter accepts */
    double maximum;      /**< the highest value the setter accepts (the range is inclusive) */
    double initial;      /**< the value at load; ORVOReset() restores it where it resets the parameter */
    int32_t argument;    /**< which argument of the setter carries it, 1 for the first */
    int32_t rangeResult; /**< what the setter returns for a value outside the range */
    int32_t immediate;   /**< 1: a change takes effect at once; 0: while output runs, at the
                              end of the waveform period being played */
    int32_t whole;       /**< 1: the setter takes a whole number */
    int32_t magnitude;   /**< 1: the range applies to the value's magnitude (the sign is dropped) */
    int32_t reserved;    /**< 0 */
} ORVOParameterInfo;

/**
 * @brief Describes one parameter of the setters' table.
 *
 * The table holds every parameter whose setter checks a range: the signal, the
 * ECG shape, pacing, the output stage, the ANE20000 lead and the test overlays.
 * Its order is fixed; clients look a parameter up by its name.
 * @param index 0 up to the first index that returns ::ORVO_ERR_RANGE
 * @param info filled on success
 * @retval ORVO_OK info holds the parameter
 * @retval ORVO_ERR_RANGE index past the table, or info is null
 * @par Waits
 * No; takes no lock.
 */
ORVO_API int ORVOGetParameterInfo(int index, ORVOParameterInfo* info);

/** One output function (::OutputFunction). */
typedef struct ORVOFunctionInfo {
    int32_t code;          /**< the ::OutputFunction code */
    int32_t heartRate;     /**< 1 for the ECG functions: their frequency is the heart rate (1 Hz = 60 beats/min) */
    int32_t waveformCount; /**< waveforms of its table to choose from (SetSpecialWave227(), SetSpecialWave251(),
                                SetSpecialWave247(), SetANE20000Lead()); 0: no table */
    int32_t standalone;    /**< 1: ORVOOutputSignal() can upload one period of it */
    char name[32];         /**< "ecg-no-p": the name orvoctl and the Python package use */
    double maxFrequencyHz; /**< the highest frequency it plays: applying the function lowers a higher
                                one to this (::FUNC_BIPOLAR_EXP always plays 1 Hz; 0 for ::FUNC_OFF) */
    double maxAmplitudeMv; /**< the largest amplitude it plays (magnitude): the ECG functions limit
                                the amplitude to it; 0 where the amplitude plays no part */
} ORVOFunctionInfo;

/**
 * @brief Describes one output function.
 * @param code ::OutputFunction code, ::FUNC_OFF to ::FUNC_FILE_WITH_DC
 * @param info filled on success
 * @retval ORVO_OK info holds the function
 * @retval ORVO_ERR_RANGE code outside 0..18, or info is null
 * @par Waits
 * No; takes no lock.
 */
ORVO_API int ORVOGetFunctionInfo(int code, ORVOFunctionInfo* info);

/**
 * @brief How long one beat of an ECG function lasts with these intervals.
 *
 * The synthetic beat is not fitted to its period: what lies beyond the period
 * is cut off. A heart rate above 60 / this many seconds per minute therefore
 * plays a cut beat (::FUNC_ECG_PQRST loses its T wave, then its QRS). For
 * ::FUNC_ECG_PQRST the beat runs from the P wave to the end of the T wave, PR
 * interval plus QT interval (plus the QRS where the QT is shorter); for
 * ::FUNC_ECG_QRS_T, which drops its ST segment and shortens its T wave by
 * itself, it is the shortest beat that keeps a T wave: 10 ms, the QRS and 160 ms.
 * @param function ::FUNC_ECG_QRS_T or ::FUNC_ECG_PQRST
 * @param pDurationMs P-wave duration, ms (the value ORVOGetPDuration() reports)
 * @param prIntervalMs PR interval, ms
 * @param qrsDurationMs QRS duration, ms
 * @param qtIntervalMs QT interval, ms
 * @return seconds; 0 for any other function or a non-finite interval
 * @par Waits
 * No; takes no lock.
 */
ORVO_API double ORVOGetECGBeatSeconds(int function, double pDurationMs, double prIntervalMs, double qrsDurationMs,
                                      double qtIntervalMs);

/** @} */

/**
 * @defgroup respiration Respiration
 * @brief The device's respiration impedance and the host-side modulation of the ECG.
 * @{
 */

/**
 * @brief Sends the respiration settings to the device (low 8 bits of each code).
 * @param variation impedance-variation code
 * @param frequency respiration rate code
 * @param ratio inhale/exhale ratio code
 * @param baseline baseline impedance index 0..4 (500 x (index + 1) ohm)
 * @param apneaTime apnea seconds at the end of every minute (0 = none)
 * @return true when the device accepted them (they are then stored); false without
 *         a device, when the pump did not become ready, or when the device refused
 * @par Waits
 * Up to 3000 ms for the pump while output runs; 5 ms for the reply.
 */
ORVO_API bool SetRespiration(int variation, int frequency, int ratio, int baseline, int apneaTime);

/**
 * @brief Switches respiration simulation on or off on the host side.
 *
 * Off clears every respiration value at once, also when the call then fails.
 * While on, the main channel is scaled for the attenuation of the baseline
 * impedance. Stopping the output switches it off.
 * @param on true on, false off
 * @return true when applied; false without a device or when the pump did not become ready
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API bool EnableRespiration(bool on);

/**
 * @brief Host-side respiration modulation of the ECG functions (7, 8).
 *
 * The percentages relate to the amplitude and frequency in force at the call; the
 * values act from the next sample.
 * @param respRate breaths per minute, at least 1
 * @param ieRatio exhalation time over inhalation time, at least 1
 * @param apneaSeconds apnea seconds at the end of every minute (negative = 0)
 * @param baselinePercent baseline wander, % of the amplitude
 * @param amplitudePercent amplitude modulation depth, % of the amplitude
 * @param frequencyPercent heart-rate modulation depth, % of the frequency (0 = off)
 * @return 1, or 0 (nothing stored) without a device or when respRate or ieRatio is
 *         below 1
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetRespireAlgorithmParam(int respRate, int ieRatio, int apneaSeconds, int baselinePercent,
                                      int amplitudePercent, int frequencyPercent);

/**
 * @brief Records the use of an external respiration module and re-sends the output stage.
 * @param on true when an external module is used
 * @return 0 on success; 1 without a device or when the pump did not become ready
 *         (note the inverted sense)
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int EnableExternalRespireModule(bool on);

/** @} */

/**
 * @defgroup controls Multi-channel and special-waveform controls
 * @brief Channel masks, standard-waveform selection and the test overlays.
 *
 * The int results follow the setters: ::ORVO_OK, ::ORVO_ERR_NOT_READY (no device;
 * for the calls that wait, also the pump), ::ORVO_ERR_RANGE.
 * @{
 */

/**
 * @brief Stores the DC-offset common-mode flag and re-sends the output stage.
 * @param on the flag
 * @retval ORVO_OK stored
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int SetDCOffsetCommonMode(bool on);

/**
 * @brief The DC-offset common-mode flag.
 * @return the flag (false at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API bool GetDCOffsetCommonMode(void);

/**
 * @brief Re-sends the output-stage state.
 * @param state ignored: it does not change what is sent
 * @retval ORVO_OK sent
 * @retval ORVO_ERR_NOT_READY no device, or the pump did not become ready
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int SetAllOutputState(unsigned int state);

/**
 * @brief Enables or disables channels in the device's channel-enable mask.
 *
 * Reads the masks and writes them back with the given bits set (enable) or
 * cleared (disable); the lead mask is kept.
 * @param channels mask, one bit per channel (bit 0 = channel 0)
 * @param enable true sets the bits, false clears them
 * @return true when the device accepted both the read and the write; false
 *         without a device, when the pump did not become ready, or on a refusal
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API bool SetSelectedChannelEnabled(unsigned char channels, bool enable);

/**
 * @brief Writes the enable mask = channels and sets or clears their lead-mask bits.
 * @param channels mask, one bit per channel
 * @param lead non-zero sets the channels' bits in the lead mask, 0 clears them
 * @return true when the device accepted both the read and the write; false
 *         otherwise (as SetSelectedChannelEnabled())
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API bool SetSelectedChannelLeads(unsigned char channels, OutputLead lead);

/**
 * @brief Selects the IEC 60601-2-27 waveform; one index is shared with the -2-51
 *        and -2-47 selections. Applied at once.
 * @param index waveform 0..9 (an index outside the table that plays gives 0 mV)
 * @return ::ORVO_OK, always (no device needed)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetSpecialWave227(int index);

/**
 * @brief Selects the IEC 60601-2-51 waveform (the shared index, see SetSpecialWave227()).
 * @param index waveform 0..15 (outside the table: 0 mV)
 * @return ::ORVO_OK, always
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetSpecialWave251(int index);

/**
 * @brief Selects the IEC 60601-2-47 pattern (the shared index, see SetSpecialWave227()).
 * @param index ::IEC247_PATTERN 0..4 (outside: 0 mV)
 * @return ::ORVO_OK, always
 * @par Waits
 * No pump wait; takes the library lock. First builds the pattern on the calling
 * thread when it is not built yet (3.6 million samples for pattern 4); so do
 * SetSpecialWave227() and SetSpecialWave251() while ::FUNC_IEC247 is selected.
 */
ORVO_API int SetSpecialWave247(int index);

/**
 * @brief The shared standard-waveform index.
 * @return the index (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int GetSpecialWave227(void);

/**
 * @brief The shared standard-waveform index (same as GetSpecialWave227()).
 * @return the index
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int GetSpecialWave251(void);

/**
 * @brief The shared standard-waveform index (same as GetSpecialWave227()).
 * @return the index
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int GetSpecialWave247(void);

/**
 * @brief Whether this build's recorded standard tables are stand-ins.
 *
 * The IEC 60601-2-27, IEC 60601-2-51 and ANE20000 tables of a build made without
 * the published data (the default) hold stand-ins with the published layout,
 * lengths and telling extremes, not the standards' waveforms: what plays or is
 * dumped from them must not be used to certify equipment. The IEC 60601-2-47
 * patterns and the synthetic functions are computed and are never stand-ins.
 * @return 1: stand-ins; 0: the published data
 * @par Waits
 * No; no lock.
 */
ORVO_API int ORVOGetStandardTablesStandIn(void);

/**
 * @brief One IEC 60601-2-27 waveform: samples in µV at 720 per second.
 * @param index waveform 0..9
 * @param count receives the number of samples (0 for an index outside 0..9); may be null
 * @param rate receives 720; may be null
 * @return the first sample, or null for an index outside 0..9. The table belongs to
 *         the library and stays valid while it is loaded; do not free it.
 * @par Waits
 * No; no lock.
 */
ORVO_API const int* GetSpecialWave227Array(int index, int* count, int* rate);

/**
 * @brief One IEC 60601-2-51 waveform: 1000 samples in µV at 1000 per second.
 * @param index waveform 0..15
 * @param count receives 1000 (0 for an index outside 0..15); may be null
 * @param rate receives 1000; may be null
 * @return the first sample, or null for an index outside 0..15; owned by the library
 * @par Waits
 * No; no lock.
 */
ORVO_API const int* GetSpecialWave251Array(int index, int* count, int* rate);

/**
 * @brief One lead of the ANE20000 table: 1000 samples in µV at 1000 per second.
 * @param lead lead 0..8
 * @param count receives 1000 (0 for a lead outside 0..8); may be null
 * @param rate receives 1000; may be null
 * @return the first sample, or null for a lead outside 0..8; owned by the library
 * @par Waits
 * No; no lock.
 */
ORVO_API const int* GetANE20000Array(int lead, int* count, int* rate);

/**
 * @brief One IEC 60601-2-47 pattern in mV at 1000 per second, built on first use.
 * @param pattern ::IEC247_PATTERN 0..4
 * @param count receives 3600000 for pattern 4, 60000 otherwise (also outside 0..4);
 *        may be null
 * @param rate receives 1000; may be null
 * @return the first sample, or null outside 0..4; owned by the library, never freed
 * @par Waits
 * No pump wait; the first call for a pattern builds it (3.6 million samples for
 * pattern 4).
 */
ORVO_API const double* GetSpecialWave247Array(IEC247_PATTERN pattern, int* count, int* rate);

/**
 * @brief Selects the lead of the ANE20000 ECG that ::FUNC_ANE20000 plays; applied at once.
 * @param lead lead 0..8
 * @retval ORVO_OK stored (no device needed)
 * @retval ORVO_ERR_LEAD_RANGE lead outside 0..8
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetANE20000Lead(int lead);

/**
 * @brief The ANE20000 lead.
 * @return lead 0..8 (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int GetANE20000Lead(void);

/**
 * @brief Baseline-reset test: a 1000 mV peak-to-peak sine moved to the DC channel.
 *
 * 1..4 select the sine at 50, 60, 80 or 100 Hz (saving the amplitude and
 * frequency); 0 ends the test and restores them. The baseline-reset callback is
 * called when the setting changes. While on, ORVOSetAmplitude() and
 * ORVOSetFrequency() refuse changes; stopping the output ends it.
 * @param setting 0..4 (other values: no frequency is set)
 * @retval ORVO_OK applied
 * @retval ORVO_ERR_NOT_READY no device
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetBaselineResetTest(int setting);

/**
 * @brief The baseline-reset test setting.
 * @return 0..4 (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int GetBaselineResetTest(void);

/**
 * @brief Mains noise on the ECG functions.
 * @param type 0 none, 1 50 Hz sine, 3 random, any other non-zero value 60 Hz sine
 * @param amplitudeMv amplitude peak-to-peak, mV, 0.01..5
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device
 * @retval ORVO_ERR_RANGE amplitude outside 0.01..5
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetECG2_27_Noise(int type, double amplitudeMv);

/**
 * @brief The mains-noise type.
 * @return the type (0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int GetECG2_27_NoiseFreq(void);

/**
 * @brief The mains-noise amplitude.
 * @return amplitude peak-to-peak, mV (0.1 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double GetECG2_27_NoiseAmp(void);

/**
 * @brief Switches the baseline drift test on or off.
 * @param on true on
 * @retval ORVO_OK stored; applied at the end of the current period
 * @retval ORVO_ERR_NOT_READY no device
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetECG2_27_AAMIDriftTest(bool on);

/**
 * @brief Whether the drift test is on.
 * @return true while on (false at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API bool GetECG2_27_AAMIDriftTest(void);

/**
 * @brief Sets the drift amplitude (and the slope, 2 x amplitude / period).
 * @param amplitudeMv amplitude peak-to-peak, mV, 1..8
 * @retval ORVO_OK stored; applied at the end of the period while the test is on
 * @retval ORVO_ERR_NOT_READY no device
 * @retval ORVO_ERR_RANGE outside 1..8
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetECG2_27_AAMIDriftTestAmp(double amplitudeMv);

/**
 * @brief The drift amplitude.
 * @return amplitude peak-to-peak, mV (4.0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double GetECG2_27_AAMIDriftTestAmp(void);

/**
 * @brief Sets the drift frequency (period 1 / f, and the slope).
 * @param frequencyHz frequency, Hz, 0.05..2
 * @retval ORVO_OK stored; applied at the end of the period while the test is on
 * @retval ORVO_ERR_NOT_READY no device
 * @retval ORVO_ERR_RANGE outside 0.05..2
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetECG2_27_AAMIDriftTestFreq(double frequencyHz);

/**
 * @brief The drift frequency, 1 / the stored period.
 * @return frequency, Hz (0.1 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double GetECG2_27_AAMIDriftTestFreq(void);

/**
 * @brief The dynamic-range test's sine amplitude (ORVOSetDynamicRangeTest()).
 * @return amplitude peak-to-peak, mV (1.0 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double GetDynamicRangeTestAmp(void);

/**
 * @brief The dynamic-range test's sine frequency.
 * @return frequency, Hz (40 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double GetDynamicRangeTestFreq(void);

/**
 * @brief The frequency scan's start (sine scan, or 0.05 after an ECG scan).
 * @return frequency, Hz (0.67 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double GetFreqScanSineStartFreq(void);

/**
 * @brief The frequency scan's stop (sine scan, or 0.5 after an ECG scan).
 * @return frequency, Hz (150 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API double GetFreqScanSineStopFreq(void);

/**
 * @brief The sine scan's duration.
 * @return duration, s (30 at load)
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int GetFreqScanSineDuration(void);

/**
 * @brief ECG frequency scan: ::FUNC_ECG_QRS_T from 0.05 to 0.5 Hz over 30 s.
 *
 * On selects function 7 and calls the output-function callback with 7; off
 * selects ::FUNC_OFF and calls it with 0. The engine ends the scan at 0.5 Hz.
 * @param on true starts the scan, false switches the output off
 * @retval ORVO_OK applied
 * @retval ORVO_ERR_NOT_READY no device
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API int SetFreqScanECG(bool on);

/**
 * @brief Whether a frequency scan (sine or ECG) runs.
 * @return true while a scan runs
 * @par Waits
 * No; takes the library lock.
 */
ORVO_API bool GetFreqScanECG(void);

/** @} */

/**
 * @defgroup maintenance Device information, calibration and maintenance
 * @brief Identity, version, calibration and standalone storage.
 *
 * Results are 1 (true, done) and 0 (false). Where a call that waits for the pump
 * finds no request it returns 1 having done nothing, as noted: the result alone
 * does not tell that case from success.
 * @{
 */

/**
 * @brief Copies the connected device's identity.
 * @param info receives the 12-byte record; owned by the host
 * @return true when copied; false without a device or for a null info (info untouched)
 * @par Waits
 * No; no lock.
 */
ORVO_API bool ORVOGetDeviceInformation(MODEL_INFORMATION* info);

/**
 * @brief Serial number text of the connected device, for instance "ZRN0A3F-070042".
 * @return pointer to one static 32-character buffer of the library, rewritten by
 *         every call (not safe against concurrent calls; do not free). Reads "Z"
 *         without a device.
 * @par Waits
 * No; no lock.
 */
ORVO_API const char* ORVOGetSerialNumber(void);

/**
 * @brief Copies the connected device's hardware information.
 * @param info receives the 20-byte record; owned by the host
 * @return true when copied; false without a device or for a null info
 * @par Waits
 * No; no lock.
 */
ORVO_API bool ORVOGetHWInformation(HW_INFORMATION* info);

/**
 * @brief The library version "1.0.5.2" packed as bytes 1, 0, 5, 2.
 * @return 16778498
 * @par Waits
 * No; no lock.
 */
ORVO_API int ORVOGetVersion(void);

/**
 * @brief The open port's file descriptor.
 * @return the descriptor, or -1 when no port is open. The library owns it: do not
 *         close it or do I/O on it.
 * @par Waits
 * No pump wait; takes the library lock.
 */
ORVO_API long ORVOGetDeviceHandle(void);

/**
 * @brief Writes the model record into the device's identity page.
 * @param info the record to write; owned by the host
 * @return 1 on success, 0 on failure or for a null info; 1 when no device is open or
 *         the pump did not become ready (nothing done)
 * @par Waits
 * Up to 3000 ms for the pump while output runs; about 0.2 s for the
 * page exchanges.
 */
ORVO_API int ORVOSetDeviceInformation(MODEL_INFORMATION* info);

/**
 * @brief Writes hardware information bytes 3 and 4 (identity page bytes 24, 25).
 * @param first value of HwInfo3 (low 8 bits are written)
 * @param second value of HwInfo4 (low 8 bits are written)
 * @return 1 on success, 0 on failure; 0 without a device; 1 when the pump did not
 *         become ready (nothing done)
 * @par Waits
 * Up to 3000 ms for the pump while output runs; about 0.2 s for the
 * page exchanges.
 */
ORVO_API int ORVOSetHWInformation(int first, int second);

/**
 * @brief Writes a channel's variable-DC calibration word.
 * @param channel output channel, 0..3
 * @param value the calibration word
 * @return 1 on success, 0 on failure (the EEPROM access has no transport in this
 *         library: 0 whenever a device is open); 0 without a device; 1 when the
 *         pump did not become ready (nothing done)
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOWriteDCCalibrationData(int channel, unsigned short value);

/**
 * @brief Reads up to 64 bytes of manufacturing information.
 * @param buffer receives the bytes; the host provides room for length bytes
 * @param length bytes to read, at most 64 are read
 * @return 1 on success, 0 on failure (no transport in this library: always 0)
 * @par Waits
 * No pump wait; takes the library lock.
 */
ORVO_API int ORVOReadMfgInfo(unsigned char* buffer, unsigned long length);

/**
 * @brief Writes up to 64 bytes of manufacturing information.
 * @param buffer the bytes; owned by the host
 * @param length bytes to write, at most 64 are written
 * @return 1 on success, 0 on failure (no transport in this library: always 0)
 * @par Waits
 * No pump wait; takes the library lock.
 */
ORVO_API int ORVOWriteMfgInfo(const unsigned char* buffer, unsigned long length);

/**
 * @brief DC-offset calibration entry point; does nothing in this library.
 * @param first calibration index (low 8 bits)
 * @param second calibration value
 * @return 0, always
 * @par Waits
 * No pump wait; takes the library lock.
 */
ORVO_API int ORVOSetDCOffsetCalibrationData(int first, int second);

/**
 * @brief Switches the device's calibration mode on or off.
 * @param on true on, false off
 * @return 1 when the device accepted it, 0 otherwise (also without a device or
 *         when the pump did not become ready)
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetCalibrationMode(bool on);

/**
 * @brief Sets the two output DACs directly.
 * @param first first DAC code (low 16 bits)
 * @param second second DAC code (low 16 bits)
 * @return 1 when the device accepted it, 0 otherwise (also without a device or
 *         when the pump did not become ready)
 * @par Waits
 * Up to 3000 ms for the pump while output runs.
 */
ORVO_API int ORVOSetOutputDac(int first, int second);

/**
 * @brief Stores one period of an output function in ROM slot 1 for standalone use.
 *
 * Generates the period with the current parameters, uploads it, writes the control
 * record with run flag 0 and stores the slot. Leaves the output function at
 * ::FUNC_OFF (after a failed upload: at function).
 * @param function ::OutputFunction code, not validated
 * @return 1 once the device confirms the slot; 0 on any failure or without a
 *         device; 1 when the pump did not become ready (nothing done)
 * @par Waits
 * Up to 3000 ms for the pump while output runs; holds the library lock
 * through the upload and the slot poll (up to 16 s).
 */
ORVO_API int ORVOSaveToStandaloneMode(int function);

/**
 * @brief Resets the parameters and stores the default ECG (function 7, 1 Hz, 2 mV) in ROM slot 1.
 * @return true, always (the results of the steps are not reported)
 * @par Waits
 * As ORVOReset() and ORVOSaveToStandaloneMode().
 */
ORVO_API bool ORVOSaveDefaultWaveform(void);

/**
 * @brief Firmware loading entry point; there is no firmware loader in this library.
 * @param path ignored (may be null)
 * @param a not written (may be null)
 * @param b not written (may be null)
 * @param c not written (may be null)
 * @return ::ORVO_ERR_NOT_SUPPORTED (-1), always
 * @par Waits
 * No; no lock.
 */
ORVO_API int ORVOUpdateFwLoadFirmwareFile(const char* path, int* a, int* b, int* c);

/**
 * @brief Firmware burning entry point; does nothing.
 * @param callback never called (may be null)
 * @par Waits
 * No; no lock.
 */
ORVO_API void ORVOUpdateFwBurnBinFile(void (*callback)(int, unsigned int, unsigned int));

/**
 * @brief Fixed-DC entry point; does nothing.
 * @param value ignored
 * @return 0, always
 * @par Waits
 * No; no lock.
 */
ORVO_API int ORVOSetFixedDCByDAC(int value);

/**
 * @brief Fills the library's variable-DC calibration table with its default values.
 * @par Waits
 * No; no lock (no device traffic).
 */
ORVO_API void SetDefaultECGDCVariableCalibrationData(void);

/** Clip limit of the ECG functions without variable DC or pacing, mV (5.0). */
ORVO_API extern const double g_RangeV4Ch2Off;
/** Clip limit of the ECG functions with variable DC or pacing, mV (5.0). */
ORVO_API extern const double g_RangeV4Ch2On;

/** @} */

/**
 * @defgroup recordings Recordings, capture and dumps
 * @brief Loading recordings, recording the stream into host buffers, text dumps.
 *
 * One recording is loaded at a time; a successful load replaces it (the library
 * owns and frees the arrays). Loading does not start output: select ::FUNC_FILE
 * or ::FUNC_FILE_WITH_DC. Paths are narrowed to the low 8 bits of each character
 * and may be at most 511 bytes; a longer path counts as a file that does not open.
 * The file loaders parse into a private array and replace the recording (under
 * the library lock, briefly) only at the end. A failure before the samples are
 * allocated leaves the previous recording and its rate loaded; a failure from
 * then on leaves none (a DC array of ORVOLoadRawData() stays).
 * @{
 */

/**
 * @brief Loads a recording from host memory (main- and DC-channel arrays).
 *
 * The arrays are copied (the host keeps and frees its own); main samples are
 * limited to -5..5 mV, DC samples to -1000..1000 mV. A non-zero DC sample marks the
 * DC data as variable; otherwise variable-DC mode is cleared. Then the output stage
 * is re-sent.
 * @param raw the recording; the rate should be 100..40000 samples/s
 * @return the sample count on success;
 *         ::ORVO_LOAD_ERR_INPUT (-1) for a null raw or array, a count below 1, or
 *         no memory (the previous recording is then dropped);
 *         ::ORVO_LOAD_ERR_RATE (-2) for a rate outside 100..40000: the data stay
 *         loaded nonetheless (a rate that is not a positive number plays the first
 *         sample only)
 * @par Waits
 * Up to 3000 ms for the pump while output runs, before the output-stage
 * command (when none comes, the data are loaded without it).
 */
ORVO_API int ORVOLoadRawData(const RAW_ECG_DATA* raw);

/**
 * @brief Reads the header of a multi-channel text file and its channel names.
 *
 * Call it with names null to learn the number of channels, then with an array of
 * that many pointers.
 * @param path wide-character path (see the group notes)
 * @param names null, or an array of at least as many pointers as the file has
 *        channels; entry i receives a 128-character buffer allocated with C++
 *        new[] holding name i unchanged (the last keeps the line end). Only as many
 *        entries as line 4 has fields are set. The caller owns the buffers and
 *        frees each with delete[].
 * @return the number of channels (line 3) on success;
 *         ::ORVO_LOAD_ERR_OPEN (-1); ::ORVO_LOAD_ERR_RATE (-2, line 1 missing or 0);
 *         ::ORVO_LOAD_ERR_COUNT (-3, line 2 missing or 0);
 *         ::ORVO_LOAD_ERR_CHANNELS (-4, line 3 missing or 0);
 *         ::ORVO_LOAD_ERR_NAMES (-5, line 4 missing)
 * @par Waits
 * No; no lock.
 */
ORVO_API int CheckECGTxtChannel(const wchar_t* path, char** names);

/**
 * @brief Loads a binary recording (big-endian: 16-bit rate, 32-bit count, 16-bit µV samples).
 *
 * Samples are converted to mV and limited to -2.5..2.5. A file shorter than its
 * count loads the samples present.
 * @param path wide-character path (see the group notes)
 * @return the number of samples loaded on success;
 *         ::ORVO_LOAD_ERR_OPEN (-1);
 *         ::ORVO_LOAD_ERR_RATE (-2, rate missing, 0 or outside 30..5000);
 *         ::ORVO_LOAD_ERR_COUNT (-3, count missing, or outside 1..20000000);
 *         ::ORVO_LOAD_ERR_MEMORY (-4, no recording is left loaded)
 * @par Waits
 * No pump wait; takes the library lock briefly to replace the recording.
 */
ORVO_API int LoadECGBin(const wchar_t* path);

/**
 * @brief Lends two buffers to which the pump copies every streamed sample.
 *
 * The pump stores, per sample, the main-channel value in DAC codes before
 * truncation (mV x 6400 / respiration attenuation, limited to -32768..32767) and
 * the DC-channel value in mV, until length samples are stored; then recording
 * stops silently and stays on until DisableRecordRaw().
 * @param acBuffer host buffer of length doubles for the main channel; the host
 *        owns it and may free it only after DisableRecordRaw() has returned
 * @param dcBuffer host buffer of length doubles for the DC channel; likewise
 * @param length capacity of each buffer, samples
 * @return true when recording starts; false, with nothing changed, when it is
 *         already on
 * @par Waits
 * No pump wait; takes the library lock (at most one batch build).
 */
ORVO_API bool EnableRecordRaw(double* acBuffer, double* dcBuffer, int length);

/**
 * @brief Stops recording and forgets the buffers; once it returns the pump no longer touches them.
 * @par Waits
 * No pump wait; takes the library lock (at most one batch build).
 */
ORVO_API void DisableRecordRaw(void);

/**
 * @brief Writes count values, one "%.3f" line each, to a text file (created or emptied).
 * @param data count values; owned by the host
 * @param count number of values (0 or less writes an empty file)
 * @param path wide-character path (see the group notes)
 * @return ::ORVO_OK; ::ORVO_DUMP_ERR_OPEN (-3); ::ORVO_DUMP_ERR_WRITE (-6)
 * @par Waits
 * No; no lock.
 */
ORVO_API int DumpRawData(const double* data, int count, const wchar_t* path);

/**
 * @brief Writes a one-channel multi-channel text file that LoadECGtxt() reads back.
 *
 * Lines: rate, count, 1, label, then count "%.3f" lines of the values.
 * @param rate sample rate, samples per second
 * @param count number of values
 * @param data count values, mV; owned by the host
 * @param label channel name (null writes an empty line)
 * @param path wide-character path (see the group notes)
 * @return ::ORVO_OK; ::ORVO_DUMP_ERR_OPEN (-3); ::ORVO_DUMP_ERR_WRITE (-6)
 * @par Waits
 * No; no lock.
 */
ORVO_API int OutputRaw(int rate, int count, const double* data, const char* label, const wchar_t* path);

/**
 * @brief Writes a standard-table waveform (µV) as a one-channel text file in mV.
 *
 * As OutputRaw(), each value divided by 1000.
 * @param data count samples, µV (as GetSpecialWave227Array() returns)
 * @param count number of samples
 * @param rate sample rate, samples per second
 * @param label channel name (null writes an empty line)
 * @param path wide-character path (see the group notes)
 * @return ::ORVO_OK; ::ORVO_DUMP_ERR_OPEN (-3); ::ORVO_DUMP_ERR_WRITE (-6)
 * @par Waits
 * No; no lock.
 */
ORVO_API int DumpStandardWaveform(int* data, int count, int rate, const char* label, const wchar_t* path);

/** @} */

/**
 * @defgroup rings Recordings of any length: sample rings (extension)
 * @brief A recording streamed to the pump from a thread of the host's, and the
 *        stream handed to a thread of the host's as it is built.
 *
 * A loaded recording is held whole (ORVOLoadRawData() copies it: 16 bytes a
 * sample), so its length is bounded by memory. A ring holds a few seconds of
 * samples at the stream rate (::ORVO_STREAM_SAMPLES_PER_S), one main and one DC
 * value each, between exactly two threads: one puts samples in, the other takes
 * them out, and neither waits for the other. Real-time audio players work so
 * (a disk thread filling the ring that the sound card's thread empties).
 *
 * - Played (ORVOPlayFromRing()): the host's feeder thread writes samples ahead
 *   of the pump (ORVOSampleRingWrite()); while the ring is attached,
 *   ::FUNC_FILE and ::FUNC_FILE_WITH_DC play one ring sample per output sample
 *   instead of the loaded arrays, the main value on the main channel and, for
 *   ::FUNC_FILE_WITH_DC, the DC value on the DC channel. When the feeder falls
 *   behind and the ring runs dry, the pump plays the last sample again and
 *   counts it (ORVOSampleRingStatus::missed): a gap is never hidden. After
 *   ORVOSampleRingEnd() and its last sample, the output ends as a recording
 *   played once ends (output switched off at the next request, the graph
 *   callback receives (-1.0, 0.0)); ORVOEnableLoop() plays no part, the feeder
 *   repeats what it wants repeated. Any recording load (ORVOLoadRawData(),
 *   LoadECGtxt(), LoadECGBin()) detaches the ring.
 * - Captured (ORVOCaptureToRing()): the pump puts every streamed sample in, as
 *   EnableRecordRaw() records it (main channel in DAC codes before truncation,
 *   DC channel in mV); the host's writer thread takes them out
 *   (ORVOSampleRingRead()). A sample that finds the ring full is dropped and
 *   counted (ORVOSampleRingStatus::missed).
 *
 * On the pump's side a ring costs a few loads and stores per sample: no
 * allocation, no lock, no wait, no file.
 * @{
 */

/** A ring of samples (opaque). */
typedef struct ORVOSampleRing ORVOSampleRing;

/** What a ring has carried. */
typedef struct ORVOSampleRingStatus {
    int64_t written;    /**< samples put in since it was made */
    int64_t taken;      /**< samples taken out since it was made (written - taken wait in it) */
    int64_t missed;     /**< played: output samples for which the ring was dry (the last sample was
                             played again); captured: streamed samples dropped because it was full */
    int64_t missedRuns; /**< runs of missed samples: how often it ran dry, or was found full */
    int32_t capacity;   /**< samples it holds */
    int32_t ended;      /**< 1 after ORVOSampleRingEnd() */
    int32_t exhausted;  /**< 1 once the pump played past the last sample of an ended ring */
    int32_t attached;   /**< 1 played (ORVOPlayFromRing()), 2 captured (ORVOCaptureToRing()), 0 neither */
} ORVOSampleRingStatus;

/**
 * @brief Makes a ring.
 * @param capacity samples it holds, 1..16777216 (40000 are one second of stream:
 *        640 kB)
 * @return the ring, owned by the host (ORVOSampleRingFree()); NULL for a
 *         capacity out of range or no memory
 * @par Waits
 * No; no lock.
 */
ORVO_API ORVOSampleRing* ORVOSampleRingCreate(int32_t capacity);

/**
 * @brief Detaches a ring wherever it is attached and frees it.
 *
 * Once it returns the pump no longer touches the ring. The host's threads must
 * have finished with it. NULL is ignored.
 * @param ring the ring
 * @par Waits
 * No pump wait; takes the library lock (at most one batch build).
 */
ORVO_API void ORVOSampleRingFree(ORVOSampleRing* ring);

/**
 * @brief Producer of a played ring: copies up to count samples into it.
 *
 * One thread at a time may write a ring. Takes as many as there is room for.
 * @param ring the ring
 * @param mainMv count main-channel values, mV (the output limits them to the
 *        device's range, as it limits every function)
 * @param dcMv count DC-channel values, mV (played by ::FUNC_FILE_WITH_DC)
 * @param count samples offered, 0 or more
 * @return the number taken (0 when the ring is full);
 *         ::ORVO_ERR_RANGE (nothing taken) for a NULL ring or array, a negative
 *         count, or a value that is not a finite number
 * @par Waits
 * No; no lock.
 */
ORVO_API int32_t ORVOSampleRingWrite(ORVOSampleRing* ring, const double* mainMv, const double* dcMv, int32_t count);

/**
 * @brief Consumer of a captured ring: copies up to count samples out of it.
 *
 * One thread at a time may read a ring.
 * @param ring the ring
 * @param mainCode receives the main-channel values, DAC codes before truncation
 *        (mV x 6400 / respiration attenuation, as EnableRecordRaw() records them)
 * @param dcMv receives the DC-channel values, mV
 * @param count room in each array
 * @return the number copied (0 when the ring is empty); ::ORVO_ERR_RANGE for a
 *         NULL ring or array or a negative count
 * @par Waits
 * No; no lock.
 */
ORVO_API int32_t ORVOSampleRingRead(ORVOSampleRing* ring, double* mainCode, double* dcMv, int32_t count);

/**
 * @brief Producer of a played ring: no more samples will come.
 *
 * Once the pump has played the samples in the ring, the output ends (see the
 * group's notes). NULL is ignored.
 * @param ring the ring
 * @par Waits
 * No; no lock.
 */
ORVO_API void ORVOSampleRingEnd(ORVOSampleRing* ring);

/**
 * @brief What a ring has carried: counts, misses, whether it ended.
 * @param ring the ring
 * @param status filled on success
 * @retval ORVO_OK filled
 * @retval ORVO_ERR_RANGE ring or status is NULL
 * @par Waits
 * No; no lock. Any thread.
 */
ORVO_API int ORVOSampleRingGetStatus(const ORVOSampleRing* ring, ORVOSampleRingStatus* status);

/**
 * @brief Plays a ring as the loaded recording of ::FUNC_FILE and ::FUNC_FILE_WITH_DC.
 *
 * Replaces the ring played before (which stays the host's). While it is
 * attached the file functions have no period: a change waiting for the end of
 * one is applied at once. Fill the ring before selecting the function: its
 * first batch is built at once.
 * @param ring the ring; NULL detaches the one played, and the loaded arrays play
 *        again
 * @retval ORVO_OK attached (or detached)
 * @retval ORVO_ERR_RANGE the ring is the captured one
 * @par Waits
 * No pump wait; takes the library lock (at most one batch build).
 */
ORVO_API int ORVOPlayFromRing(ORVOSampleRing* ring);

/**
 * @brief Puts every streamed sample into a ring from the next one built on.
 *
 * Replaces the ring captured before. Works beside EnableRecordRaw().
 * @param ring the ring; NULL detaches the one captured
 * @retval ORVO_OK attached (or detached)
 * @retval ORVO_ERR_RANGE the ring is the played one
 * @par Waits
 * No pump wait; takes the library lock (at most one batch build).
 */
ORVO_API int ORVOCaptureToRing(ORVOSampleRing* ring);

/** @} */

/**
 * @defgroup utilities Text, date and version utilities
 * @brief Helpers exported beside the device API; none takes a lock or waits.
 * @{
 */

/**
 * @brief Cuts the whitespace (isspace) at the end of s, in place.
 * @param s text to trim; null does nothing
 */
ORVO_API void StringTrimRight(char* s);

/**
 * @brief Moves s left over its leading whitespace, in place.
 * @param s text to trim; null does nothing
 */
ORVO_API void StringTrimLeft(char* s);

/**
 * @brief StringTrimRight(), then StringTrimLeft().
 * @param s text to trim; null does nothing
 */
ORVO_API void StringTrim(char* s);

/**
 * @brief Splits text in place at spaces, tabs, line feeds and carriage returns.
 * @param text text to split (terminators are written into it); null gives 0
 * @param tokens receives pointers into text; room for maxTokens pointers
 * @param maxTokens most tokens stored
 * @return the number of tokens stored
 */
ORVO_API int parseBySpace(char* text, char** tokens, int maxTokens);

/**
 * @brief Parses a date written "dd-MMM-yyyy" (month name in any case) or "dd.MM.yy".
 *
 * Writes terminators into text, also when it then fails. A "dd.MM.yy" year up to
 * 80 is 20yy, 81..99 is 19yy.
 * @param text the date text
 * @param format "dd-MMM-yyyy" or "dd.MM.yy"
 * @return yyyymmdd, or 20110101 when it cannot be parsed
 */
ORVO_API int parseDate(char* text, const char* format);

/**
 * @brief Parses a time written "H.mm.ss" or "HH.mm.ss"; writes terminators into text.
 * @param text the time text
 * @param format "H.mm.ss" or "HH.mm.ss"
 * @return hhmmss, or 0 when it cannot be parsed
 */
ORVO_API int parseTime(char* text, const char* format);

/**
 * @brief Decodes one UTF-8 character (one to three bytes).
 * @param s the bytes
 * @param length receives the byte length, 0 when undecodable; may be null
 * @return the character, or U+22E0 for a null s, a four-byte or broken sequence
 */
ORVO_API wchar_t UTF8ToUnicodeChar(const char* s, int* length);

/**
 * @brief Decodes a UTF-8 string into wide characters, ending at the first undecodable one.
 * @param s the string; null gives an empty out
 * @param out receives the characters and a terminator: room for strlen(s) + 1 wide
 *        characters
 */
ORVO_API void UTF8ToUnicodeBuf(const char* s, wchar_t* out);

/**
 * @brief Prints prompt and reads standard input until y/Y (true) or n/N (false).
 * @param prompt text printed unchanged; may be null
 * @return true for yes; false for no or at the end of input
 */
ORVO_API bool PressYesNoToContinue(const char* prompt);

/** @brief Console entry point; does nothing on these platforms. */
ORVO_API void con_init(void);

/**
 * @brief Console entry point; does nothing on these platforms.
 * @param a ignored
 * @param b ignored
 * @param c ignored
 * @param d ignored
 * @param e ignored
 */
ORVO_API void con_clear_screen(int a, int b, int c, int d, int e);

/**
 * @brief Console entry point; does nothing on these platforms.
 * @param x ignored
 * @param y ignored
 */
ORVO_API void con_set_cursor_position(int x, int y);

/**
 * @brief Console entry point; does nothing on these platforms.
 * @param x ignored
 * @param y ignored
 * @param text ignored
 * @param attribute ignored
 */
ORVO_API void con_display_string(int x, int y, const char* text, int attribute);

/** @brief Console entry point; does nothing on these platforms. */
ORVO_API void con_hide_cursor(void);

/** @} */

#ifdef __cplusplus
} /* extern "C" */

#include <string>
#include <vector>

/* Exports with C++ signatures. */

/**
 * @addtogroup recordings
 * @{
 */

/**
 * @brief Loads one column of a multi-channel text file (C++ linkage).
 *
 * Lines: rate, samples per channel, number of channels, channel names, then one
 * comma-separated line per instant, values in mV (limited to -2.5..2.5).
 * @param path UTF-8 path (see the group notes)
 * @param channel column to load, 0-based
 * @return the number of samples loaded on success;
 *         ::ORVO_LOAD_ERR_OPEN (-1);
 *         ::ORVO_LOAD_ERR_RATE (-2, line 1 missing, 0 or outside 100..40000);
 *         ::ORVO_LOAD_ERR_COUNT (-3, line 2 missing or 0);
 *         ::ORVO_LOAD_ERR_CHANNELS (-4, line 3 missing or 0);
 *         ::ORVO_LOAD_ERR_NAMES (-5, line 4 missing);
 *         ::ORVO_LOAD_ERR_MULTI_MEMORY (-6, no recording is left loaded);
 *         ::ORVO_LOAD_ERR_CHANNEL (-7, channel not below the number of channels:
 *         the previous recording stays; or a data line with too few fields: no
 *         recording is left loaded)
 * @par Waits
 * No pump wait; takes the library lock briefly to replace the recording.
 */
ORVO_API int LoadECGtxt(char* path, int channel);

/**
 * @brief Loads a single-channel text file: rate, count, then one value in mV per line (C++ linkage).
 * @param path UTF-8 path (see the group notes)
 * @return the number of samples loaded on success;
 *         ::ORVO_LOAD_ERR_OPEN (-1);
 *         ::ORVO_LOAD_ERR_RATE (-2, line 1 missing or 0; no range check);
 *         ::ORVO_LOAD_ERR_COUNT (-3, line 2 missing or 0);
 *         ::ORVO_LOAD_ERR_MEMORY (-4, no recording is left loaded)
 * @par Waits
 * No pump wait; takes the library lock briefly to replace the recording.
 */
ORVO_API int LoadECGtxt(char* path);

/** @} */

/**
 * @addtogroup utilities
 * @{
 */

/**
 * @brief printf-style formatting into a string.
 * @param format printf format; empty gives an empty string
 * @param ... the values
 * @return the formatted text (empty when formatting fails)
 */
ORVO_API std::string StringFormat(std::string format, ...);

/**
 * @brief Appends the tokens of text (strtok rules: runs of delimiters separate) to out.
 * @param text the text (not changed); null appends nothing
 * @param delimiters delimiter characters; null counts as none
 * @param out receives the tokens
 */
ORVO_API void StringToken(const char* text, const char* delimiters, std::vector<std::string>& out);

/**
 * @brief Compares dotted version texts part by part as integers.
 * @param a first version, for instance "1.0.5.2"
 * @param b second version
 * @return 0 equal, -1 a is older, 1 a is newer, -2 different numbers of parts
 */
ORVO_API int CheckVersion(std::string a, std::string b);

/**
 * @brief Directory for temporary files.
 * @param name ignored
 * @return "./" for every name
 */
ORVO_API std::string GenerateTempFilePath(const char* name);

/** @} */
#endif

#endif /* ORVO_H */
