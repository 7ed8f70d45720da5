// panel [--listen ADDR:PORT] [--no-open] [--recordings DIR] [--sequences DIR]:
// connects as play does and serves the control panel until Ctrl-C or SIGTERM.
#include "orvoctl/panel/panel_command.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvoctl/connection.h"
#include "orvoctl/errors.h"
#include "orvoctl/interrupts.h"
#include "orvoctl/option_parser.h"
#include "orvoctl/panel/catalog.h"
#include "orvoctl/panel/output_control.h"
#include "orvoctl/panel/panel_server.h"
#include "orvoctl/panel/sequence_job.h"
#include "orvoctl/panel/strip_stream.h"
#include "orvoctl/picture_converter.h"

// Passed to posix_spawnp so the browser opener inherits this process's environment, including the
// display variables that HasDisplay checked.
extern char** environ;

namespace orvoctl {

namespace {

using namespace panel;

// How often the main loop of RunPanel wakes to call output.Watch while it waits for a stop.
constexpr auto kWatchInterval = std::chrono::milliseconds(100);

// The defaults named in these help texts are not set here; RunPanel applies them when an option is
// absent.
const std::vector<OptionRule> kPanelOptions = {
    {"--listen",
     ValueKind::Text,
     "ADDR:PORT",
     "",
     0,
     0,
     {},
     "the address to serve on (default 127.0.0.1:0, a free port of this machine only)"},
    {"--no-open", ValueKind::Flag, "", "", 0, 0, {}, "do not open the page in the default browser"},
    {"--recordings",
     ValueKind::Text,
     "DIR",
     "",
     0,
     0,
     {},
     "the folder whose recordings (WFDB, EDF/EDF+/BDF, CSV) the page offers"},
    {"--sequences",
     ValueKind::Text,
     "DIR",
     "",
     0,
     0,
     {},
     "the folder of the sequences the page offers (default: the shipped ones)"},
};

// The shipped sequences: installed beside orvoctl, else those of the source tree it was built from.
std::string DefaultSequences()
{
    // readlink does not add a terminator, so one byte is held back and the returned length builds
    // the string.
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    // A failed call (-1) or an empty result skips straight to the build-time folder.
    if (length > 0) {
        std::string path(self, static_cast<size_t>(length));
        // Example: /usr/local/bin/orvoctl gives /usr/local/bin/../share/orvo/sequences, which
        // resolves to /usr/local/share/orvo/sequences.
        path = path.substr(0, path.rfind('/')) + "/../share/orvo/sequences";
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return path;
    }
    // Returned without checking that the folder exists.
    return ORVOCTL_SOURCE_SEQUENCES;
}

// A folder of this process's own for the reports, removed with the panel.
class PrivateFolder {
public:
    // mkdtemp swaps the XXXXXX for a unique suffix and creates the folder with owner-only
    // permission; an empty TMPDIR is treated like an unset one.
    PrivateFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/orvo-panel-XXXXXX";
        // mkdtemp edits the string in place, so afterwards pattern holds the real path.
        if (mkdtemp(&pattern[0]) == nullptr)
            throw DeviceError("cannot make a folder for the reports in " + pattern);
        path_ = pattern;
    }
    // A nonzero return from std::remove ends the nftw walk, so one entry that cannot be removed
    // leaves the rest in place; the error is not reported. At most 16 descriptors are held open
    // during the walk.
    ~PrivateFolder()
    {
        // Depth first, links removed as links: only what the runs wrote goes.
        nftw(
            path_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// On macOS a display is always assumed; elsewhere a nonempty X11 or Wayland display variable
// counts as one.
bool HasDisplay()
{
#ifdef __APPLE__
    return true;
#else
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
#endif
}

// Best effort only: with no display or no opener on PATH it does nothing, and the spawn's result
// is not checked. The child's stdout and stderr go to /dev/null so they don't mix with the printed
// address.
void OpenInBrowser(const std::string& address)
{
#ifdef __APPLE__
    const char* opener = "open";
#else
    const char* opener = "xdg-open";
#endif
    if (!HasDisplay() || FindOnPath(opener).empty())
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp takes non-const argument strings, so the texts are copied into writable strings
    // first.
    std::string program = opener;
    std::string argument = address;
    char* argv[] = {&program[0], &argument[0], nullptr};
    pid_t child = 0;
    posix_spawnp(&child, opener, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

std::string PanelHelp(const std::vector<std::string>&)
{
    return "usage: orvoctl panel [--listen ADDR:PORT] [--no-open] [--recordings DIR] [--sequences DIR]\n\n"
           "Connects to the simulator as play does and serves a control panel to the browser:\n"
           "the device, every output function with its options, rhythms, standard waveforms and\n"
           "recordings, the live strip chart, and test sequences with their reports. It prints\n"
           "the page's address with its access token, opens it unless --no-open (or there is no\n"
           "display), and runs until Ctrl-C or SIGTERM, stopping the output on the way out.\n"
           "Only this machine can reach it unless --listen names another address.\n\noptions:\n" +
           OptionHelp(kPanelOptions) + "\nexample:\n  orvoctl panel --recordings ~/records\n";
}

// The order matters: Bind comes before the address is printed so it has the real port, Start comes
// before the browser is opened, and the job is stopped before the server. Each failure before the
// loop throws out of RunPanel.
int RunPanel(const GlobalOptions& options)
{
    const ParsedOptions parsed = ParseOptions(options.args, kPanelOptions, "panel");
    if (!parsed.words().empty())
        throw UsageError("unexpected '" + parsed.words()[0] + "' (see orvoctl panel --help)");
    // Port 0 makes Bind pick a free port, so the address is printed only after Bind.
    const ListenAddress listen =
        ParseListenAddress(parsed.has("--listen") ? parsed.text("--listen") : std::string("127.0.0.1:0"));
    const std::string recordings = parsed.has("--recordings") ? parsed.text("--recordings") : "";
    const std::string sequences = parsed.has("--sequences") ? parsed.text("--sequences") : DefaultSequences();
    // Declared before everything that writes or serves the reports, so its destructor removes the
    // folder only after the server, job and session are gone.
    const PrivateFolder reports;

    Session session(options);
    session.Connect();
    StripStream strip;
    OutputControl output(session, strip, recordings);
    SequenceJob job(output, sequences, reports.path());
    // The catalog is built and serialized once here, so files added to the folders later are not
    // listed.
    PanelServer server({output, job, strip, MakeCatalog(recordings, sequences).dump()}, listen);
    server.Bind();
    if (!IsLoopback(listen.host))
        std::fprintf(stderr,
                     "orvoctl: warning: the panel listens on %s: anyone who reaches this address and has the "
                     "token can drive the simulator\n",
                     HostPort(listen.host, server.port()).c_str());
    // Flushed at once so a pipe or log reading stdout gets the address with its token before the
    // panel waits.
    std::printf("panel: %s\n", server.Address().c_str());
    std::fflush(stdout);
    server.Start();
    if (!parsed.has("--no-open"))
        OpenInBrowser(server.Address());

    // Until WaitForStop reports a stop, output.Watch runs on this thread every kWatchInterval.
    while (!WaitForStop(kWatchInterval))
        output.Watch();
    // Stopping the job first ends any run still driving the device; server.Stop then closes the
    // strip stream and joins the listener thread.
    job.Stop();
    server.Stop();
    return StopCode();
}

}  // namespace orvoctl
