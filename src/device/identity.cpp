// The exchanges every connection needs: identity query, watchdog and the
// hardware-information read.
#include "device/exchange.h"
#include "device/protocol.h"
#include "platform/platform.h"

#include <cstring>
#include <unistd.h>

namespace {

bool HasSignature(const unsigned char* reply)
{
    return std::memcmp(reply + SIGNATURE_OFFSET, DEVICE_SIGNATURE, sizeof DEVICE_SIGNATURE) == 0;
}

// Writes the identity query and reads its 12-byte reply.
bool QueryIdentity(unsigned char* reply, unsigned int timeout)
{
    if (!SendCommand(IDENTITY_QUERY, sizeof IDENTITY_QUERY))
        return false;
    std::memset(reply, 0, IDENTITY_REPLY_SIZE);
    // The buffer is zeroed first, so a short read leaves no earlier bytes in it. The full length
    // and the signature must both match.
    return ReadDataEx(reply, IDENTITY_REPLY_SIZE, timeout) == IDENTITY_REPLY_SIZE && HasSignature(reply);
}

}  // namespace

bool IsTargetDevice()
{
    unsigned char reply[IDENTITY_REPLY_SIZE];
    if (!QueryIdentity(reply, g_nDeviceReadTimeout))
        return false;
    g_ModelInfo.ModelCode[0] = static_cast<char>(reply[IDENTITY_MODEL_CODE]);
    g_ModelInfo.ModelCode[1] = static_cast<char>(reply[IDENTITY_MODEL_CODE + 1]);
    g_ModelInfo.HexCode[0] = reply[IDENTITY_HEX_CODE];
    g_ModelInfo.HexCode[1] = reply[IDENTITY_HEX_CODE + 1];
    g_ModelInfo.SerialPrefix = reply[IDENTITY_SERIAL_PREFIX];
    const unsigned char* serial = reply + IDENTITY_SERIAL_NUMBER;
    // The serial number is two bytes, high byte first: bytes 0x12 and 0x34 give 0x1234, which is
    // 4660.
    g_ModelInfo.SerialNumber = static_cast<uint32_t>(serial[0] << 8 | serial[1]);
    // A matching identity is not enough. The device counts as the target only if the
    // hardware-information read also succeeds, and the model fields above are already stored even
    // when it fails.
    return GetHWInfo();
}

bool WatchDog()
{
    unsigned char reply[IDENTITY_REPLY_SIZE];
    // Same query as identification, with WATCHDOG_TIMEOUT_MS in place of the default read
    // time-out; nothing from the reply is stored.
    return QueryIdentity(reply, WATCHDOG_TIMEOUT_MS);
}

bool GetHWInfo()
{
    unsigned char pageRead[PAGE_SHORT_READ_SIZE] = {};
    PutPageHeader(pageRead, PAGE_DIRECTION_READ, IDENTITY_PAGE, PAGE_LENGTH_SHORT_READ);
    if (!SendCommand(pageRead, sizeof pageRead))
        return false;
    usleep(PAGE_SHORT_READ_SETTLE_US);
    // ReadReply checks the page echo, so a reply for another page, or a data request, fails here
    // before any field is taken.
    if (!ReadReply(pageRead, sizeof pageRead, s_DeviceHWInfo, REPORT_SIZE))
        return false;
    g_ModuleHWInfo.HwInfo0 = s_DeviceHWInfo[PAGE_HW_INFO0];
    g_ModuleHWInfo.HwInfo1 = s_DeviceHWInfo[PAGE_HW_INFO1];
    g_ModuleHWInfo.HwInfo3 = s_DeviceHWInfo[PAGE_HW_INFO3];
    g_ModuleHWInfo.HwInfo4 = s_DeviceHWInfo[PAGE_HW_INFO4];

    // HwInfo2 comes from a separate query. Fields 0, 1, 3 and 4 stay stored even if this second
    // exchange fails.
    if (!SendCommand(HWINFO_QUERY, sizeof HWINFO_QUERY))
        return false;
    usleep(HWINFO_QUERY_SETTLE_US);
    unsigned char reply[HWINFO_QUERY_REPLY_SIZE] = {};
    if (!ReadReply(HWINFO_QUERY, sizeof HWINFO_QUERY, reply, HWINFO_QUERY_REPLY_SIZE))
        return false;
    g_ModuleHWInfo.HwInfo2 = reply[HWINFO_QUERY_VALUE];
    return true;
}
