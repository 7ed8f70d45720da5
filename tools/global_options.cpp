/*
 * Gathers orvoctl's global settings (port, serial filter, device path format, lock directory,
 * verbosity and strictness), first from the ORVO_ environment variables and then from the command
 * line, so a flag overrides its variable. It also splits off the command name and its arguments.
 * The path format and the lock directory are validated once at the end, whichever source set them.
 * ApplyLocations then passes to liborvo only the locations the user set.
 */
#include "orvoctl/global_options.h"

#include <cctype>
#include <cstdlib>

#include "orvo.h"
#include "orvoctl/errors.h"
#include "orvoctl/option_parser.h"

namespace orvoctl {

namespace {

int ParsePort(const std::string& text, const std::string& source)
{
    long port = 0;
    // Only 0..kMaxPort is accepted. Text that ParseWholeNumber rejects gets the same error as a
    // number out of range.
    if (!ParseWholeNumber(text, port) || port < 0 || port > kMaxPort)
        throw UsageError(source + " must be a port number 0.." + std::to_string(kMaxPort) + ", not '" + text + "'");
    return static_cast<int>(port);
}

const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so an empty ORVO_PORT does not fail as a bad port.
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// "ZRN0A3F-070042": what ORVOGetSerialNumber writes.
std::string CheckSerial(const std::string& text, const std::string& source)
{
    // Index 7 must be the dash, and the loop skips it. Every other character after the leading Z
    // must be a letter or a digit.
    bool valid = text.size() == 14 && text[0] == 'Z' && text[7] == '-';
    for (size_t i = 1; valid && i < text.size(); ++i)
        valid = i == 7 || std::isalnum(static_cast<unsigned char>(text[i])) != 0;
    if (!valid)
        throw UsageError(source + " must be a serial number such as ZRN0A3F-070042, not '" + text + "'");
    return text;
}

void ReadEnvironment(GlobalOptions& options)
{
    if (const char* port = Environment("ORVO_PORT"))
        options.port = ParsePort(port, "ORVO_PORT");
    if (const char* serial = Environment("ORVO_SERIAL"))
        options.serial = CheckSerial(serial, "ORVO_SERIAL");
    if (const char* format = Environment("ORVO_PATH_FORMAT")) {
        options.locations.pathFormat = format;
        options.customPathFormat = true;
    }
    if (const char* directory = Environment("ORVO_LOCK_DIR")) {
        options.locations.lockDir = directory;
        options.customLockDir = true;
    }
}

}  // namespace

GlobalOptions ParseGlobalOptions(int argc, char** argv)
{
    GlobalOptions options;
    options.locations = {DefaultPathFormat(), DefaultLockDir()};
    ReadEnvironment(options);
    // Global options are recognised at any position, even after the command, and the last one
    // given wins. --help, --version and unknown dashes are special only before the command; after
    // it, every other argument goes to the command.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Both --port=5 and --port 5 are accepted. name is the part before any '=', so both
        // spellings reach the same branch.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool global = name == "--port" || name == "--path-format" || name == "--lock-dir" || name == "--serial";
        // Flags are compared whole, so --quiet=1 is not taken as the quiet flag.
        if (arg == "--quiet" || arg == "-q") {
            options.verbosity = Verbosity::Quiet;
        } else if (arg == "--verbose" || arg == "-v") {
            options.verbosity = Verbosity::Verbose;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (global) {
            std::string value;
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                throw UsageError(name + " needs a value");
            if (name == "--port") {
                options.port = ParsePort(value, "--port");
            } else if (name == "--serial") {
                options.serial = CheckSerial(value, "--serial");
            } else if (name == "--path-format") {
                options.locations.pathFormat = value;
                options.customPathFormat = true;
            } else {
                options.locations.lockDir = value;
                options.customLockDir = true;
            }
        } else if (options.command.empty() && (arg == "--help" || arg == "-h")) {
            options.help = true;
        } else if (options.command.empty() && arg == "--version") {
            options.version = true;
        } else if (options.command.empty() && arg.rfind("-", 0) == 0) {
            throw UsageError("unknown option " + arg + " (see orvoctl --help)");
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.args.push_back(arg);
        }
    }
    // The checks run here rather than on assignment so that values from the environment are
    // validated too.
    CheckPathFormat(options.locations.pathFormat);
    CheckLockDir(options.locations.lockDir);
    return options;
}

void ApplyLocations(const GlobalOptions& options)
{
    // Without a custom value the library is not called, so the library's own default stays in
    // force.
    if (options.customPathFormat)
        ORVOSetDevicePathFormat(options.locations.pathFormat.c_str());
    if (options.customLockDir)
        ORVOSetLockDirectory(options.locations.lockDir.c_str());
}

}  // namespace orvoctl
