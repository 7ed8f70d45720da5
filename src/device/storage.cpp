/*
 * Calibration and manufacturing-info storage calls are routed to an access layer that can be
 * replaced. Until one is set, every call reports failure without device traffic. The device's
 * identity page is rewritten by reading it, erasing it, changing it and writing it back; the
 * matching global is updated only once the device acknowledges the write. Storing a waveform to a
 * ROM slot sends the store command, then polls the slot's status until it confirms, the port dies
 * or the polls run out.
 */
#include "device/storage.h"
#include "device/exchange.h"
#include "device/link.h"
#include "device/protocol.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unistd.h>

namespace {

// One bank holds both the manufacturing info, from address 0, and the DC calibration words, from
// CALIBRATION_ADDRESS.
constexpr unsigned char CALIBRATION_BANK = 17;
constexpr unsigned int CALIBRATION_ADDRESS = 32;
constexpr int MFG_INFO_MAX = 64;
// At most 80 polls 200 ms apart, so a store is confirmed or given up after roughly 16 s plus the
// time the queries take.
constexpr int ROM_POLL_ATTEMPTS = 80;
constexpr unsigned int ROM_POLL_PAUSE_MS = 200;

// The access layer has no transport in this system: every operation reports
// failure at once, without device traffic.
const StorageAccessLayer NO_TRANSPORT = {
    [](unsigned char, unsigned int) { return false; },
    [](unsigned int, unsigned char, unsigned short*, unsigned long) { return 0; },
    [](unsigned int, unsigned char, unsigned char*, unsigned long) { return 0; },
    [](unsigned int, unsigned char, unsigned short*, unsigned long) { return 0; },
    [](unsigned int, unsigned char, unsigned char*, unsigned long) { return 0; },
};
// Atomic, so a layer swapped in on one thread is seen whole by calls on another. Each call loads
// it once.
std::atomic<const StorageAccessLayer*> s_accessLayer{&NO_TRANSPORT};

// Reads the identity page with the 64-byte page read.
bool ReadIdentityPage(unsigned char* page)
{
    unsigned char request[REPORT_SIZE] = {};
    PutPageHeader(request, PAGE_DIRECTION_READ, IDENTITY_PAGE, PAGE_LENGTH_PAGE_READ);
    if (!SendCommand(request, REPORT_SIZE))
        return false;
    usleep(PAGE_SETTLE_US);
    return ReadReply(request, REPORT_SIZE, page, REPORT_SIZE);
}

// Writes the page back; true when the device acknowledged it (0xFF in byte 4).
bool WritePageBack(unsigned char* page, bool settleAfter)
{
    // The page just read is reused as the write request by flipping only its direction byte.
    page[PAGE_DIRECTION_INDEX] = PAGE_DIRECTION_WRITE;
    if (!SendCommand(page, REPORT_SIZE))
        return false;
    usleep(PAGE_SETTLE_US);
    unsigned char acknowledgement[REPORT_SIZE];
    if (!ReadReply(page, REPORT_SIZE, acknowledgement, REPORT_SIZE))
        return false;
    if (settleAfter)
        usleep(PAGE_SETTLE_US);
    return acknowledgement[PAGE_STATUS_INDEX] == FLAG_SET;
}

}  // namespace

void SetStorageAccessLayer(const StorageAccessLayer* layer)
{
    // A null layer restores the no-transport layer, so the pointer is never null when it is
    // loaded.
    s_accessLayer = layer != nullptr ? layer : &NO_TRANSPORT;
}

bool FlashErase(unsigned char bank, unsigned int mode)
{
    return s_accessLayer.load()->flashErase(bank, mode);
}

int DoReadEEPROM(unsigned int address, unsigned char bank, unsigned short* words, unsigned long count)
{
    return s_accessLayer.load()->readWords(address, bank, words, count);
}

int DoReadEEPROM(unsigned int address, unsigned char bank, unsigned char* bytes, unsigned long count)
{
    return s_accessLayer.load()->readBytes(address, bank, bytes, count);
}

int DoWriteEEPROM(unsigned int address, unsigned char bank, unsigned short* words, unsigned long count)
{
    return s_accessLayer.load()->writeWords(address, bank, words, count);
}

int DoWriteEEPROM(unsigned int address, unsigned char bank, unsigned char* bytes, unsigned long count)
{
    return s_accessLayer.load()->writeBytes(address, bank, bytes, count);
}

// This overload ignores its arguments and writes nothing.
int DoWriteEEPROM(unsigned int, unsigned short*)
{
    return 0;
}

int ReadDCVariableCalibrationData(unsigned short* words)
{
    return DoReadEEPROM(CALIBRATION_ADDRESS, CALIBRATION_BANK, words, 4);
}

int WriteDCVariableCalibrationData(int channel, unsigned short value)
{
    unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value & 0xFF)};
    // Channel c is written at address (c + 16) x 2, so channel 0 is at 32 and channel 1 at 34.
    // These are the word slots that ReadDCVariableCalibrationData reads from address 32. The value
    // goes high byte first: 0x1234 is stored as 0x12, 0x34.
    return DoWriteEEPROM(static_cast<unsigned int>((channel + 16) * 2), CALIBRATION_BANK, bytes, 2);
}

int ReadECGMfgInfo(unsigned char* buffer, int length)
{
    // A negative length (a huge one from the exported call) reads nothing.
    const int count = std::max(0, std::min(length, MFG_INFO_MAX));
    // The count is clamped to 0..64, so a length of 100 reads 64 bytes.
    return DoReadEEPROM(0, CALIBRATION_BANK, buffer, static_cast<unsigned long>(count));
}

int WriteECGMfgInfo(const unsigned char* buffer, int length)
{
    // The bank is erased before the write; if the erase fails, 0 is returned and nothing is
    // written.
    if (!FlashErase(CALIBRATION_BANK, 0))
        return 0;
    // Bytes past count stay zero. With a null buffer, count zero bytes are written.
    unsigned char copy[MFG_INFO_MAX] = {};
    const int count = std::max(0, std::min(length, MFG_INFO_MAX));
    if (buffer != nullptr)
        std::memcpy(copy, buffer, static_cast<size_t>(count));
    return DoWriteEEPROM(0, CALIBRATION_BANK, copy, static_cast<unsigned long>(count));
}

int SetDcOffsetCalibration(unsigned char, int)
{
    return 0;
}
int getFileSize(const char*)
{
    return -1;
}

bool SetHWInfo(int first, int second)
{
    unsigned char page[REPORT_SIZE];
    if (!ReadIdentityPage(page))
        return false;
    usleep(PAGE_SETTLE_US);
    if (!FlashErase(IDENTITY_PAGE, 0))
        return false;
    page[PAGE_HW_INFO3] = static_cast<unsigned char>(first & 0xFF);
    page[PAGE_HW_INFO4] = static_cast<unsigned char>(second & 0xFF);
    if (!WritePageBack(page, true))
        return false;
    // The globals keep the full ints, while the page keeps only the low bytes. For first = 0x1FF
    // the page holds 0xFF and HwInfo3 holds 511.
    g_ModuleHWInfo.HwInfo3 = static_cast<uint32_t>(first);
    g_ModuleHWInfo.HwInfo4 = static_cast<uint32_t>(second);
    return true;
}

bool SetModelInfo(const MODEL_INFORMATION* model)
{
    unsigned char page[REPORT_SIZE];
    if (!ReadIdentityPage(page))
        return false;
    if (!FlashErase(IDENTITY_PAGE, 0))
        return false;
    page[PAGE_MAKER] = MAKER_LETTER;
    page[PAGE_MODEL_CODE] = static_cast<unsigned char>(model->ModelCode[0]);
    page[PAGE_MODEL_CODE + 1] = static_cast<unsigned char>(model->ModelCode[1]);
    page[PAGE_HEX_CODE] = model->HexCode[0];
    page[PAGE_HEX_CODE + 1] = model->HexCode[1];
    page[PAGE_SERIAL_PREFIX] = static_cast<unsigned char>(model->SerialPrefix & 0xFF);
    PutBigEndian16(page + PAGE_SERIAL_NUMBER, model->SerialNumber & 0xFFFF);
    // The status byte is cleared before the write-back, and WritePageBack then checks the
    // acknowledgement in the reply's byte at that index.
    page[PAGE_STATUS_INDEX] = 0x00;
    if (!WritePageBack(page, false))
        return false;
    // model is dereferenced throughout, so it must not be null; the whole struct is copied only
    // after the device acknowledges the page.
    std::memcpy(&g_ModelInfo, model, sizeof g_ModelInfo);
    return true;
}

namespace {

// The slot status query; sent tells whether the query went out at all.
bool QueryRomSlot(int slot, unsigned char* status, bool* sent)
{
    unsigned char query[ROM_STATUS_QUERY_SIZE] = {EA_COMMAND, EA_READ, EA_ROM};
    query[ROM_SLOT_INDEX] = static_cast<unsigned char>(slot & 0xFF);
    *sent = SendCommand(query, sizeof query);
    unsigned char reply[REPORT_SIZE];
    // status is written only after a full report arrives, even when the checks below then fail.
    if (!*sent || ReadData(reply, REPORT_SIZE) != REPORT_SIZE)
        return false;
    *status = reply[ROM_STATE_INDEX];
    return ReplyMatches(query, sizeof query, reply, REPORT_SIZE) && reply[0] == EA_COMMAND &&
           reply[ACK_INDEX] == FLAG_SET;
}

// A port that is closed, hung up or takes no command will not confirm a store.
bool PortIsDead(bool querySent)
{
    return !querySent || !DeviceIsConnected() || DevicePortHungUp();
}

}  // namespace

bool DoReadFromROM(int slot, unsigned char* status)
{
    bool sent = false;
    // Whether the query was sent is discarded; a false return covers both a failed send and an
    // unconfirmed slot.
    return QueryRomSlot(slot, status, &sent);
}

// A store that no status query confirms within the 80 polls is reported as a
// failure: the waveform may not be in the slot.
bool WriteToROM(int slot)
{
    unsigned char store[ROM_STORE_SIZE] = {EA_COMMAND, EA_WRITE, EA_ROM};
    store[ROM_SLOT_INDEX] = static_cast<unsigned char>(slot & 0xFF);
    unsigned char reply[REPORT_SIZE];
    // If the store exchange itself fails, no polling is done.
    if (!Exchange(store, sizeof store, reply, REPORT_SIZE))
        return false;
    for (int attempt = 0; attempt < ROM_POLL_ATTEMPTS; ++attempt) {
        unsigned char status = 0;
        bool sent = false;
        if (QueryRomSlot(slot, &status, &sent))
            return true;
        // A poll that fails on a live port is retried after the pause. A dead port ends polling at
        // once, because it cannot confirm the store.
        if (PortIsDead(sent))
            return false;
        SleepEx(ROM_POLL_PAUSE_MS);
    }
    return false;
}
