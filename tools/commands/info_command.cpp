// info and version: what the device and the library say about themselves.
#include <cstdio>
#include <string>

#include "orvo.h"
#include "orvoctl/commands.h"
#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/json_output.h"
#include "orvoctl/stand_in_tables.h"

namespace orvoctl {

namespace {

// The library packs its version into one int, a byte per field from the most significant down, so
// 0x01020304 prints as 1.2.3.4.
std::string VersionText()
{
    const int v = ORVOGetVersion();
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return text;
}

// One hardware-information value, paired with a description of where it comes from, printed beside
// it.
struct HardwareByte {
    uint32_t value;
    const char* source;
};

using HardwareBytes = HardwareByte[5];

// Port path and serial number come from the session and the library. The model is printed as two
// characters and the hex code as two hex bytes.
void PrintInfo(const Session& session, const MODEL_INFORMATION& model, const HardwareBytes& hardware)
{
    std::printf("port             %s\n", session.devicePath().c_str());
    std::printf("serial number    %s\n", ORVOGetSerialNumber());
    std::printf("model            %c%c\n", model.ModelCode[0], model.ModelCode[1]);
    std::printf("hex code         %02X %02X\n", model.HexCode[0], model.HexCode[1]);
    std::printf("serial prefix    %u\n", model.SerialPrefix);
    std::printf("serial           %u\n", model.SerialNumber);
    for (int i = 0; i < 5; ++i)
        std::printf("hardware info %d  %3u (0x%02X)  %s\n", i, hardware[i].value, hardware[i].value,
                    hardware[i].source);
    std::printf("library version  %s\n", VersionText().c_str());
    std::printf("standard tables  %s\n", StandardTablesText().c_str());
}

// Carries the same facts as PrintInfo plus the numeric port. hex_code joins the two bytes without
// a space, so 0A and 1F give "0A1F".
void PrintInfoJson(const Session& session, const MODEL_INFORMATION& model, const HardwareBytes& hardware)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X", model.HexCode[0], model.HexCode[1]);
    Json bytes = Json::array();
    for (const auto& byte : hardware)
        bytes.push_back({{"value", byte.value}, {"source", byte.source}});
    PrintJson({{"port", session.port()},
               {"path", session.devicePath()},
               {"serial_number", ORVOGetSerialNumber()},
               {"model", std::string{model.ModelCode[0], model.ModelCode[1]}},
               {"hex_code", hex},
               {"serial_prefix", model.SerialPrefix},
               {"serial", model.SerialNumber},
               {"hardware_info", bytes},
               {"library_version", VersionText()},
               {"standard_tables_stand_in", ORVOGetStandardTablesStandIn() != 0}});
}

}  // namespace

// Rejects any positional argument, naming the first one in the message.
void ExpectNoArguments(const GlobalOptions& options)
{
    if (!options.args.empty())
        throw UsageError("orvoctl " + options.command + " takes no arguments, not '" + options.args[0] +
                         "' (see orvoctl " + options.command + " --help)");
}

// Needs no device connection: it reports only the library version and the standard-tables text.
int RunVersion(const GlobalOptions& options)
{
    ExpectNoArguments(options);
    std::printf("liborvo %s\nstandard tables: %s\n", VersionText().c_str(), StandardTablesText().c_str());
    return kExitOk;
}

// The --json flag is taken before connecting. The session must be connected before the library is
// asked for the device's identity.
int RunInfo(const GlobalOptions& options)
{
    const bool json = TakeJsonFlag(options);
    Session session(options);
    session.Connect();
    MODEL_INFORMATION model{};
    HW_INFORMATION hardware{};
    // Both queries must report success. The short-circuit skips the hardware query when the model
    // query fails.
    if (!ORVOGetDeviceInformation(&model) || !ORVOGetHWInformation(&hardware))
        throw DeviceError("the library lost " + DeviceName() + " while reading its identity");
    // Maps HwInfo0..HwInfo4 in order to the source text shown beside each value.
    const HardwareBytes bytes = {{hardware.HwInfo0, "identity page byte 26"},
                                 {hardware.HwInfo1, "identity page byte 27"},
                                 {hardware.HwInfo2, "hardware query reply byte 3"},
                                 {hardware.HwInfo3, "identity page byte 24"},
                                 {hardware.HwInfo4, "identity page byte 25"}};
    if (json)
        PrintInfoJson(session, model, bytes);
    else
        PrintInfo(session, model, bytes);
    // Released only after the output is printed.
    session.Release();
    return kExitOk;
}

}  // namespace orvoctl
