// The wire protocol as the library speaks it: command bytes, lengths, byte
// positions, acknowledgements, the streaming packets and the device timings,
// all in one place. Sizes are bytes and positions byte offsets unless a name
// says otherwise; multi-byte fields are big-endian.
#pragma once

#include <cstddef>

#include "orvo.h"

// ---- Common -----------------------------------------------------------------
constexpr int REPORT_SIZE = 64;  // every reply unless a command says otherwise
constexpr unsigned char FLAG_SET = 0xFF;
constexpr unsigned char FLAG_CLEAR = 0x00;
// The byte of a 0xCC, 0xEA or respiration reply that is FLAG_SET when the
// device took the command.
constexpr size_t ACK_INDEX = 3;

// ---- Identity query and watchdog: 0x55 0x00 0x00 -> 12 bytes ---------------
constexpr unsigned char IDENTITY_QUERY[3] = {0x55, 0x00, 0x00};
constexpr int IDENTITY_REPLY_SIZE = 12;
constexpr char DEVICE_SIGNATURE[3] = {'Z', 'R', 'N'};
constexpr size_t SIGNATURE_OFFSET = 4;     // in the identity reply
constexpr size_t IDENTITY_MODEL_CODE = 5;  // two bytes
constexpr size_t IDENTITY_HEX_CODE = 7;    // two bytes
constexpr size_t IDENTITY_SERIAL_PREFIX = 9;
constexpr size_t IDENTITY_SERIAL_NUMBER = 10;  // two bytes
constexpr unsigned int WATCHDOG_TIMEOUT_MS = 2000;

// ---- Flash pages: 0x12 0x55 0xAA, direction, status, page, 0, length ------
constexpr unsigned char PAGE_COMMAND[3] = {0x12, 0x55, 0xAA};
constexpr size_t PAGE_DIRECTION_INDEX = 3;
constexpr size_t PAGE_STATUS_INDEX = 4;  // FLAG_SET in the acknowledgement of a write-back
constexpr size_t PAGE_NUMBER_INDEX = 5;
constexpr size_t PAGE_LENGTH_INDEX = 7;
constexpr unsigned char PAGE_DIRECTION_READ = 0x00;
constexpr unsigned char PAGE_DIRECTION_WRITE = 0xFF;
constexpr unsigned char IDENTITY_PAGE = 1;
constexpr int PAGE_SHORT_READ_SIZE = 12;
constexpr unsigned char PAGE_LENGTH_SHORT_READ = 0x20;  // 12-byte read of the identity page
constexpr unsigned char PAGE_LENGTH_PAGE_READ = 0x0C;   // 64-byte page reads
constexpr unsigned int PAGE_SHORT_READ_SETTLE_US = 20000;
constexpr unsigned int PAGE_SETTLE_US = 40000;  // after a 64-byte page read or write

// Identity page byte positions
constexpr size_t PAGE_MAKER = 16;
constexpr unsigned char MAKER_LETTER = 'Z';
constexpr size_t PAGE_MODEL_CODE = 17;
constexpr size_t PAGE_HEX_CODE = 19;
constexpr size_t PAGE_SERIAL_PREFIX = 21;
constexpr size_t PAGE_SERIAL_NUMBER = 22;
constexpr size_t PAGE_HW_INFO3 = 24;
constexpr size_t PAGE_HW_INFO4 = 25;
constexpr size_t PAGE_HW_INFO0 = 26;
constexpr size_t PAGE_HW_INFO1 = 27;

// ---- Hardware-information query: 0xAA 0x03 -> 5 bytes ----------------------
constexpr unsigned char HWINFO_QUERY[2] = {0xAA, 0x03};
constexpr int HWINFO_QUERY_REPLY_SIZE = 5;
constexpr size_t HWINFO_QUERY_VALUE = 3;
constexpr unsigned int HWINFO_QUERY_SETTLE_US = 40000;

// ---- Output-stage block: 64 bytes beginning 0x00 (all zero: a query) --------
constexpr size_t STAGE_WRITE_MARKER = 1;  // FLAG_SET in a write-back
constexpr size_t STAGE_OUTPUT_MODE = 2;
constexpr size_t STAGE_SAMPLE_RATE = 5;  // two bytes, samples/s
constexpr size_t STAGE_CHANNEL_BLOCKS = 32;
constexpr size_t CHANNEL_BLOCK_SIZE = 8;
constexpr unsigned char OUTPUT_MODE_PLAYING = 0x01;
constexpr unsigned char OUTPUT_MODE_OFF = 0x08;

constexpr int OUTPUT_CHANNEL_COUNT = 4;
inline bool IsValidChannel(int channel)
{
    return channel >= 0 && channel < OUTPUT_CHANNEL_COUNT;
}

// Positions within one channel block
constexpr size_t CHANNEL_IMPEDANCE_1 = 0;
constexpr size_t CHANNEL_IMPEDANCE_2 = 1;
constexpr size_t CHANNEL_DC_SOURCE = 2;
constexpr size_t CHANNEL_LEAD = 3;
constexpr size_t CHANNEL_IMPEDANCE_3 = 4;
constexpr size_t CHANNEL_SIGNAL_GROUND = 5;

// DC-source codes of a channel block
constexpr unsigned char DC_SOURCE_NONE = 0x00;
constexpr unsigned char DC_SOURCE_PLUS_300 = 0x01;
constexpr unsigned char DC_SOURCE_MINUS_300 = 0x02;
constexpr unsigned char DC_SOURCE_VARIABLE = 0x10;

// ---- 0xCC group: 0xCC, read/write, sub-command ------------------------------
constexpr unsigned char CC_COMMAND = 0xCC;
constexpr unsigned char CC_READ = 0x00;
constexpr unsigned char CC_WRITE = 0xFF;
constexpr size_t CC_PAYLOAD = 4;
constexpr unsigned char CC_RESET = 0x0F;
constexpr unsigned char CC_CALIBRATION_MODE = 0x06;
constexpr unsigned char CC_OUTPUT_DAC = 0x07;
// The channel-state command is 6 bytes (the others 64): 0xCC, read/write,
// 0x0D, 0, enable mask, lead mask; one bit per channel.
constexpr unsigned char CC_CHANNEL_STATE = 0x0D;
constexpr int CHANNEL_STATE_COMMAND_SIZE = 6;
constexpr size_t CHANNEL_STATE_ENABLE_MASK = 4;
constexpr size_t CHANNEL_STATE_LEAD_MASK = 5;

// ---- 0xEA group: 0xEA, read/write, sub-command ------------------------------
constexpr unsigned char EA_COMMAND = 0xEA;
constexpr unsigned char EA_READ = 0x00;
constexpr unsigned char EA_WRITE = 0xFF;
constexpr unsigned char EA_CONTROL = 0x00;   // control record (64) or stop (5)
constexpr unsigned char EA_INFO = 0x01;      // waveform info (64) or respiration (19)
constexpr unsigned char EA_RAW_DATA = 0x04;  // 14 samples (64), echoed with ACK_INDEX set
constexpr unsigned char EA_ROM = 0x07;       // slot store (5, write) or status (6, read)

// Control record (64) and the stop command (its first 5 bytes, run flag 0)
constexpr int STOP_COMMAND_SIZE = 5;
constexpr size_t CONTROL_RUN_FLAG = 4;
constexpr size_t CONTROL_SAMPLE_RATE = 8;     // two bytes, samples/s
constexpr size_t CONTROL_RATE_FRACTION = 10;  // two bytes, 1/1000 sample
constexpr size_t CONTROL_MODE = 12;           // two bytes, little-endian
constexpr unsigned char CONTROL_MODE_VALUE = 4;

// Waveform info (64)
constexpr size_t INFO_SAMPLES = 6;    // two bytes, samples per period
constexpr size_t INFO_FREQUENCY = 8;  // two bytes, 0.01 Hz
constexpr size_t INFO_FUNCTION = 10;
constexpr size_t INFO_PULSE_WIDTH = 11;       // high byte of the width in ms
constexpr size_t INFO_NOISE_TYPE = 36;        // two bytes
constexpr size_t INFO_NOISE_AMPLITUDE = 38;   // two bytes, 0.01 mV
constexpr size_t INFO_PACING_AMPLITUDE = 40;  // two bytes, mV
constexpr size_t INFO_PACING_DURATION = 42;   // two bytes, ms
constexpr size_t INFO_PACING_RATE = 44;       // two bytes, pulses/min
constexpr double INFO_FREQUENCY_STEP_HZ = 0.01;
constexpr double INFO_NOISE_STEP_MV = 0.01;

// Raw-data upload (64): first sample index, then 14 samples
constexpr size_t RAW_DATA_INDEX = 6;  // two bytes
constexpr size_t RAW_DATA_SAMPLES = 8;

// Respiration packet (19 bytes; answered with 64)
constexpr int RESPIRATION_PACKET_SIZE = 19;
constexpr size_t RESPIRATION_RATE = 8;
constexpr size_t RESPIRATION_VARIATION = 9;
constexpr size_t RESPIRATION_RATIO = 10;
constexpr size_t RESPIRATION_BASELINE = 11;
constexpr size_t RESPIRATION_APNEA = 12;
constexpr unsigned int RESPIRATION_SETTLE_US = 5000;

// ROM slots: store 0xEA 0xFF 0x07 0 slot; status 0xEA 0x00 0x07 0 slot 0
constexpr int ROM_STORE_SIZE = 5;
constexpr int ROM_STATUS_QUERY_SIZE = 6;
constexpr size_t ROM_SLOT_INDEX = 4;
constexpr size_t ROM_STATE_INDEX = 5;

// ---- Streaming ---------------------------------------------------------------
// The device's data request: 64 bytes beginning 0x01 0x55.
constexpr unsigned char DATA_REQUEST[2] = {0x01, 0x55};
constexpr int REQUEST_SIZE = REPORT_SIZE;
// Packets of 14 samples, 50 to a batch.
constexpr int SAMPLES_PER_PACKET = 14;
constexpr int PACKETS_PER_BATCH = 50;
constexpr int PACKET_SIZE = 64;
constexpr int BATCH_SIZE = PACKETS_PER_BATCH * PACKET_SIZE;                // 3200
constexpr int SAMPLES_PER_BATCH = PACKETS_PER_BATCH * SAMPLES_PER_PACKET;  // 700
constexpr int SAMPLE_SIZE = 4;  // DC code, main code: two big-endian 16-bit words
constexpr int PACKET_SAMPLE_BYTES = SAMPLES_PER_PACKET * SAMPLE_SIZE;  // 56
// Packet header: 0x01 0x01 0 0 0 14, then the sequence number and the samples.
constexpr unsigned char PACKET_HEADER[6] = {0x01, 0x01, 0x00, 0x00, 0x00, SAMPLES_PER_PACKET};
constexpr size_t PACKET_SEQUENCE = 6;  // two bytes
constexpr size_t PACKET_SAMPLES = 8;
// A stop packet carries this sequence number and zero samples.
constexpr unsigned int STOP_PACKET_SEQUENCE = 0xFF00;
// Sample codes: the DC channel maps -1000..+1000 mV onto 0..65535; the main
// channel carries 6400 codes per mV (4 x 1600) at attenuation 1, limited to
// the signed 16-bit range.
constexpr unsigned int ZERO_DC_CODE = 0x8000;  // 0 mV on the DC channel
constexpr double DC_LIMIT_MV = 1000.0;
constexpr double DC_FULL_SCALE_CODE = 65535.0;
constexpr double MAIN_CODES_PER_MV = 4.0 * 1600.0;
constexpr double MAIN_CODE_MIN = -32768.0;
constexpr double MAIN_CODE_MAX = 32767.0;
constexpr int STREAM_SAMPLES_PER_S = ORVO_STREAM_SAMPLES_PER_S;

// One batch time, whole ms (17 at 40000 samples/s).
constexpr unsigned int BatchMilliseconds(unsigned int samplesPerSecond)
{
    return static_cast<unsigned int>(SAMPLES_PER_BATCH) * 1000u / samplesPerSecond;
}

// The header of a flash-page command; the bytes it leaves alone stay as they are.
inline void PutPageHeader(unsigned char* out, unsigned char direction, unsigned char page, unsigned char lengthCode)
{
    for (size_t i = 0; i < sizeof PAGE_COMMAND; ++i)
        out[i] = PAGE_COMMAND[i];
    out[PAGE_DIRECTION_INDEX] = direction;
    out[PAGE_NUMBER_INDEX] = page;
    out[PAGE_LENGTH_INDEX] = lengthCode;
}

inline void PutBigEndian16(unsigned char* out, unsigned int value)
{
    out[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[1] = static_cast<unsigned char>(value & 0xFF);
}
