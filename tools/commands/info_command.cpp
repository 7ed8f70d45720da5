// info and version: what the device and the library say about themselves.
#include <cstdio>

#include "orvo.h"
#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/stand_in_tables.h"

namespace orvoctl {

namespace {

void PrintVersion()
{
    const int v = ORVOGetVersion();
    std::printf("%d.%d.%d.%d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void PrintHardwareByte(int number, uint32_t value, const char* source)
{
    std::printf("hardware info %d  %3u (0x%02X)  %s\n", number, value, value, source);
}

}  // namespace

void ExpectNoArguments(const GlobalOptions& options)
{
    if (!options.args.empty())
        throw UsageError("orvoctl " + options.command + " takes no arguments, not '" + options.args[0] +
                         "' (see orvoctl " + options.command + " --help)");
}

int RunVersion(const GlobalOptions& options)
{
    ExpectNoArguments(options);
    std::printf("liborvo ");
    PrintVersion();
    std::printf("\nstandard tables: %s\n", StandardTablesText().c_str());
    return kExitOk;
}

int RunInfo(const GlobalOptions& options)
{
    ExpectNoArguments(options);
    Session session(options);
    session.Connect();
    MODEL_INFORMATION model{};
    HW_INFORMATION hardware{};
    if (!ORVOGetDeviceInformation(&model) || !ORVOGetHWInformation(&hardware))
        throw DeviceError("the library lost " + DeviceName() + " while reading its identity");
    std::printf("port             %s\n", session.devicePath().c_str());
    std::printf("serial number    %s\n", ORVOGetSerialNumber());
    std::printf("model            %c%c\n", model.ModelCode[0], model.ModelCode[1]);
    std::printf("hex code         %02X %02X\n", model.HexCode[0], model.HexCode[1]);
    std::printf("serial prefix    %u\n", model.SerialPrefix);
    std::printf("serial           %u\n", model.SerialNumber);
    PrintHardwareByte(0, hardware.HwInfo0, "identity page byte 26");
    PrintHardwareByte(1, hardware.HwInfo1, "identity page byte 27");
    PrintHardwareByte(2, hardware.HwInfo2, "hardware query reply byte 3");
    PrintHardwareByte(3, hardware.HwInfo3, "identity page byte 24");
    PrintHardwareByte(4, hardware.HwInfo4, "identity page byte 25");
    std::printf("library version  ");
    PrintVersion();
    std::printf("\nstandard tables  %s\n", StandardTablesText().c_str());
    session.Release();
    return kExitOk;
}

}  // namespace orvoctl
