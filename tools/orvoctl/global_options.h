// The options every command shares: which port, where the ports and the lock
// files are. Each comes from the command line or else from the environment
// (ORVO_PORT, ORVO_SERIAL, ORVO_PATH_FORMAT, ORVO_LOCK_DIR).
#pragma once

#include <string>
#include <vector>

#include "orvoctl/device_paths.h"

namespace orvoctl {

enum class Verbosity {
    Quiet,    // results and errors only
    Normal,   // also notes, warnings and (on a terminal) progress
    Verbose,  // also each port tried and what the library reported
};

struct GlobalOptions {
    int port = -1;       // -1: scan every candidate
    std::string serial;  // "": any simulator; else only the one reporting this serial number
    Verbosity verbosity = Verbosity::Normal;
    bool strict = false;  // --strict: a stream with late device requests fails
    Locations locations;
    bool customPathFormat = false;
    bool customLockDir = false;
    bool help = false;     // --help before the command
    bool version = false;  // --version
    std::string command;
    std::vector<std::string> args;  // everything after the command but the global options
};

// Takes the global options out of argv, wherever they stand; checks them.
GlobalOptions ParseGlobalOptions(int argc, char** argv);

// Points the library at the configured locations.
void ApplyLocations(const GlobalOptions& options);

}  // namespace orvoctl
