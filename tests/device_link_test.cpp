// The serial link against the virtual simulator: the port scan, the lock file,
// rejected devices, time-limited reads, the configurable locations and the
// identity read at identification. Everything lives in temporary directories.
#include "sim_fixture.h"
#include "test_helpers.h"

#include "device/link.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using orvo::sim::Simulator;
using orvo::sim::SimulatorConfig;
using orvo::test::Clock;
using orvo::test::FileExists;
using orvo::test::MillisecondsSince;
using orvo::test::PointLibraryAt;
using orvo::test::TempDir;

// Reads the whole file as bytes. A file that is missing or unreadable gives an empty vector,
// because the failed stream ends the range at once.
std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates before writing, so shorter content fully replaces what was there before. An empty
// vector leaves a zero-length file, which the Empty lock case relies on.
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Returns the id as the raw bytes of a native int. This is the same layout the LiveProcess child
// writes and the one the lock-file checks compare against byte for byte.
std::vector<unsigned char> PidBytes(pid_t pid)
{
    const int value = static_cast<int>(pid);
    std::vector<unsigned char> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Copies the library's current device path into a fixed buffer. The tests expect it to come back
// empty once no port is open.
std::string CurrentDevicePath()
{
    char path[DEVICE_PATH_SIZE];
    CopyDevicePath(path, sizeof path);
    return path;
}

// Returns the number of commands the simulator logged. Zero proves the library never sent a byte
// to that port.
size_t CommandCount(const Simulator& sim)
{
    return orvo::test::Commands(sim.log()).size();
}

// A temporary directory with the library pointed at it; simulators publish
// their ports there. The port is closed after each test.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { PointLibraryAt(dir_); }
    // Closes the port after every test, so a test that fails part way does not leave a claimed
    // port or lock file for the next one.
    void TearDown() override { DeviceClose(); }

    // The directory, port and fast mode always overwrite the caller's config. A failed start is
    // only recorded, so the test still runs and fails on its own checks.
    std::unique_ptr<Simulator> StartSimulator(int port, SimulatorConfig config = SimulatorConfig())
    {
        config.dir = dir_.path();
        config.port = port;
        config.fast = true;
        auto sim = std::make_unique<Simulator>(config);
        if (!sim->start())
            ADD_FAILURE() << "the virtual simulator did not start";
        return sim;
    }

    // The lock file sits under "lock" in the temporary directory and is named after the port, e.g.
    // port 1 gives ".../lock/korvalin.ACM1.lock".
    std::string LockFile(int port) const { return dir_.file("lock/korvalin.ACM" + std::to_string(port) + ".lock"); }

    TempDir dir_;
};

TEST_F(LinkTest, ScanSkipsAForeignDeviceAndConnectsToTheGenuineOneBehindIt)
{
    // The foreign device takes port 0, so the scan meets and rejects it before it reaches the
    // genuine one on port 1.
    auto foreign = StartSimulator(0);
    foreign->setWrongSignature(true);
    auto genuine = StartSimulator(1);

    ASSERT_EQ(FindDevice(-1), 1);

    EXPECT_EQ(CurrentDevicePath(), genuine->path());
    // At least one logged command shows the foreign device was rejected after being asked, not
    // skipped blindly.
    EXPECT_GE(CommandCount(*foreign), 1u) << "the foreign device was never asked who it is";
    EXPECT_FALSE(FileExists(LockFile(0))) << "the rejected port kept its lock file";
    EXPECT_EQ(ReadFileBytes(LockFile(1)), PidBytes(getpid()));

    // Closing must remove the lock file and clear the stored path.
    DeviceClose();
    EXPECT_FALSE(FileExists(LockFile(1)));
    EXPECT_EQ(CurrentDevicePath(), "");
}

// A process that stays alive until the test ends. Given a lock file, it
// writes its id into it and holds flock on it, as an owner does.
class LiveProcess {
public:
    // The pipe acts as a readiness signal. The child writes its byte only after the lock file
    // holds its id and is flocked, so the constructor does not return before the lock is held.
    explicit LiveProcess(const std::string& lockFile = "")
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // With no lock file given, the child only stays alive. It then serves as a live
            // process that holds nothing.
            if (!lockFile.empty()) {
                const int descriptor = open(lockFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
                const int pid = static_cast<int>(getpid());
                if (descriptor < 0 || write(descriptor, &pid, sizeof pid) != sizeof pid ||
                    flock(descriptor, LOCK_EX) != 0)
                    _exit(1);
            }
            if (write(ready[1], "r", 1) != 1)
                _exit(1);
            // pause keeps the child, and with it the flock on its open descriptor, alive until the
            // destructor's SIGKILL.
            pause();
            _exit(0);
        }
        char byte;
        if (read(ready[0], &byte, 1) != 1)
            ADD_FAILURE() << "the live process did not start";
        close(ready[0]);
        close(ready[1]);
    }
    // Killing and reaping ends the flock together with the process and leaves no zombie behind.
    ~LiveProcess()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The child exits at once and is reaped, so the returned id names a process that no longer exists.
pid_t DeadProcessId()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// "port: text" of ORVOGetPortReport().
std::string PortReport()
{
    // The port starts at -2, so the report's prefix shows exactly what ORVOGetPortReport stored
    // there.
    int port = -2;
    char text[1024];
    ORVOGetPortReport(&port, text, sizeof text);
    return std::to_string(port) + ": " + text;
}

// Each value describes how the lock file for port 0 is prepared before a probe.
enum class LockOwner { HoldingOwner, LiveProcess, DeadProcess, Empty, Truncated };

struct LockFileCase {
    const char* name;
    LockOwner owner;
    bool claimed;        // the probe succeeds and the file then holds this process's id
    const char* report;  // ORVOGetPortReport(), "{lock}" for the lock file, "{pid}" for the id it held
};

// Only the file that is actually flocked blocks the probe. The truncated case writes two bytes,
// fewer than an int, so like the empty file it names no process.
const LockFileCase kLockFileCases[] = {
    {"held by its owner", LockOwner::HoldingOwner, false, "0: in use by process {pid} (lock file {lock})"},
    {"naming a live process that does not hold it", LockOwner::LiveProcess, true,
     "0: took over the lock file {lock} of process {pid}, which did not hold the port"},
    {"naming a dead process", LockOwner::DeadProcess, true,
     "0: took over the lock file {lock} of process {pid}, which did not hold the port"},
    {"empty", LockOwner::Empty, true, "0: took over the lock file {lock}, which named no process"},
    {"shorter than a process id", LockOwner::Truncated, true,
     "0: took over the lock file {lock}, which named no process"},
};

// Replaces every occurrence of each placeholder. For example, with pid 4242, "in use by process
// {pid}" becomes "in use by process 4242".
std::string Expand(std::string text, const std::string& lock, pid_t pid)
{
    const std::pair<std::string, std::string> replacements[] = {{"{lock}", lock}, {"{pid}", std::to_string(pid)}};
    for (const auto& [key, value] : replacements)
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    return text;
}

// The flock on the lock file is the claim: a file that nobody holds is stale,
// whatever it names, and is taken over with a word on whose it was.
TEST_F(LinkTest, AHeldLockFileBlocksTheProbeAndAnUnheldOneIsTakenOver)
{
    // One simulator serves every case. Each case must end with port 0 closed and its lock file
    // gone, so the next case starts from a clean state.
    auto sim = StartSimulator(0);
    for (const LockFileCase& c : kLockFileCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LiveProcess> owner;
        std::vector<unsigned char> content;
        // The id stays 0 for the Empty and Truncated cases, whose expected reports contain no
        // {pid}.
        pid_t named = 0;
        switch (c.owner) {
        case LockOwner::HoldingOwner:
            owner = std::make_unique<LiveProcess>(LockFile(0));
            named = owner->pid();
            content = PidBytes(named);
            break;
        case LockOwner::LiveProcess:
            owner = std::make_unique<LiveProcess>();
            named = owner->pid();
            content = PidBytes(named);
            break;
        case LockOwner::DeadProcess:
            named = DeadProcessId();
            content = PidBytes(named);
            break;
        case LockOwner::Empty:
            break;
        case LockOwner::Truncated:
            content = {0x01, 0x02};
            break;
        }
        if (c.owner != LockOwner::HoldingOwner)
            WriteFileBytes(LockFile(0), content);
        // Clears the log so that CommandCount counts only this case's probe.
        sim->clearLog();

        EXPECT_EQ(DoFindDevice(0), c.claimed ? 1 : 0);
        EXPECT_EQ(PortReport(), Expand(c.report, LockFile(0), named));

        // A claimed file is rewritten with this process's id, and closing the port removes it.
        if (c.claimed) {
            EXPECT_EQ(ReadFileBytes(LockFile(0)), PidBytes(getpid()));
            DeviceClose();
            EXPECT_FALSE(FileExists(LockFile(0)));
        } else {
            EXPECT_EQ(g_hDevice.load(), -1);
            EXPECT_EQ(CommandCount(*sim), 0u) << "a blocked port was talked to";
            ASSERT_TRUE(FileExists(LockFile(0))) << "another process's lock file was removed";
            EXPECT_EQ(ReadFileBytes(LockFile(0)), content);
            // The blocked case leaves the owner's file in place. The test removes it so the next
            // case does not see it.
            unlink(LockFile(0).c_str());
        }
    }
}

// Other serial tools keep off a port through flock on it: a port flocked by
// another holder is refused before a byte is sent, and the port this library
// claimed is flocked until it lets go.
TEST_F(LinkTest, APortFlockedElsewhereIsRefusedAndAClaimedPortIsFlocked)
{
    auto sim = StartSimulator(0);
    // Opens a separate descriptor on the port. flock conflicts between different open descriptions
    // even inside one process, so EWOULDBLOCK means the library's descriptor holds the lock.
    // O_NONBLOCK keeps the open from waiting on the serial line.
    auto flockedElsewhere = [&] {
        const int other = open(sim->path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(other, 0);
        const bool held = flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        close(other);
        return held;
    };

    const int other = open(sim->path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    sim->clearLog();
    EXPECT_EQ(DoFindDevice(0), 0);
    EXPECT_EQ(CommandCount(*sim), 0u) << "a port flocked elsewhere was talked to";
    EXPECT_FALSE(FileExists(LockFile(0))) << "the refused probe kept its lock file";
    close(other);

    // Once the flock is released, the same probe succeeds.
    ASSERT_EQ(DoFindDevice(0), 1);
    EXPECT_TRUE(flockedElsewhere()) << "the claimed port is not flocked";
    DeviceClose();
    EXPECT_FALSE(flockedElsewhere()) << "the released port is still flocked";
}

// Processes that claim one port at the same moment: exactly one wins, whether
// the port was free or held a stale lock file, and no loser removes the
// winner's file.
TEST_F(LinkTest, ProcessesRacingForOnePortLeaveExactlyOneOwner)
{
    constexpr int kRounds = 400;
    constexpr int kProcesses = 8;
    for (int round = 0; round < kRounds; ++round) {
        // Three rounds in four start with a stale lock file naming a reaped process. Rounds
        // divisible by 4 start with no file at all.
        const bool stale = round % 4 != 0;
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + (stale ? ", stale lock file" : ", free port"));
        if (stale)
            WriteFileBytes(LockFile(0), PidBytes(DeadProcessId()));
        // start works as a barrier that opens on EOF, report carries one byte per child, and stop
        // keeps the winner's claim alive until the parent has inspected the file.
        int start[2];
        int report[2];
        int stop[2];
        ASSERT_EQ(pipe(start), 0);
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(stop), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                // Each child closes its copies of the write ends. Otherwise it would itself hold a
                // writer, and the EOFs on start and stop would never arrive.
                close(start[1]);
                close(report[0]);
                close(stop[1]);
                char byte;
                while (read(start[0], &byte, 1) > 0) {}
                // Only the lock file is contended here. No serial traffic takes place.
                const bool claimed = LockDeviceFile(0);
                byte = claimed ? '1' : '0';
                if (write(report[1], &byte, 1) != 1)
                    _exit(2);
                // The winner keeps its claim until the parent closes stop.
                while (read(stop[0], &byte, 1) > 0) {}
                // Only the winner unlocks, so no loser can remove the winner's file.
                if (claimed)
                    UnlockDeviceFile();
                _exit(0);
            }
            children.push_back(child);
        }
        close(start[0]);
        close(report[1]);
        close(stop[0]);
        // Closing the last write end of start delivers EOF to all eight children at once.
        close(start[1]);  // all claim now

        std::string outcomes;
        char byte;
        // Stops after eight bytes, or earlier if every child has exited and report reaches EOF.
        while (outcomes.size() < kProcesses && read(report[0], &byte, 1) == 1)
            outcomes += byte;
        EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), '1'), 1) << "outcomes " << outcomes;
        const std::vector<unsigned char> owner = ReadFileBytes(LockFile(0));
        int ownerPid = 0;
        // A file that is not exactly one int long leaves ownerPid at 0, which matches no child, so
        // that check fails.
        if (owner.size() == sizeof ownerPid)
            std::memcpy(&ownerPid, owner.data(), sizeof ownerPid);
        EXPECT_NE(std::find(children.begin(), children.end(), ownerPid), children.end())
            << "the lock file does not name a racing process";

        // Closing stop releases the children, and reaping them ensures the winner has unlocked
        // before the file is checked.
        close(stop[1]);
        close(report[0]);
        for (pid_t child : children)
            waitpid(child, nullptr, 0);
        EXPECT_FALSE(FileExists(LockFile(0)));
        // Removes any leftover file, so a failure in one round does not carry into the next.
        unlink(LockFile(0).c_str());
    }
}

// configure changes the config before the simulator starts, and misbehave changes the running
// simulator. Either may be null.
struct RejectedDeviceCase {
    const char* name;
    void (*configure)(SimulatorConfig&);
    void (*misbehave)(Simulator&);
};

// Changing the second model letter to 'X' breaks the "RN" model code that identification expects.
const RejectedDeviceCase kRejectedDevices[] = {
    {"wrong signature", nullptr, [](Simulator& sim) { sim.setWrongSignature(true); }},
    {"other model letters", [](SimulatorConfig& config) { config.modelCode[1] = 'X'; }, nullptr},
    {"replies cut short", nullptr, [](Simulator& sim) { sim.setShortReplies(true); }},
    {"no answer", nullptr, [](Simulator& sim) { sim.setSilent(true); }},
};

TEST_F(LinkTest, ProbeRejectsADeviceThatDoesNotIdentifyAndReleasesEverything)
{
    for (const RejectedDeviceCase& c : kRejectedDevices) {
        SCOPED_TRACE(c.name);
        SimulatorConfig config;
        if (c.configure != nullptr)
            c.configure(config);
        // Each case gets a fresh simulator on port 0, destroyed at the end of its iteration.
        auto sim = StartSimulator(0, config);
        if (c.misbehave != nullptr)
            c.misbehave(*sim);

        EXPECT_EQ(DoFindDevice(0), 0);
        EXPECT_EQ(g_hDevice.load(), -1);
        EXPECT_FALSE(ORVOIsConnected());
        EXPECT_FALSE(FileExists(LockFile(0)));
        EXPECT_EQ(CurrentDevicePath(), "");
        // At least one logged command shows the device was rejected after the identity query, not
        // before it.
        EXPECT_GE(CommandCount(*sim), 1u) << "the identity query was never sent";
    }
}

struct ReadCase {
    const char* name;
    std::vector<unsigned char> command;  // sent first, so that a reply arrives
    int length;
    unsigned int timeoutMs;
    int result;
    bool waitsOutTheTimeout;
};

// Nothing arriving returns -1 after waiting the full 300 ms, and a partial reply returns its 5
// bytes, also after the timeout. A whole 12-byte reply returns well before 3000 ms, and length 0
// returns 0 at once.
const ReadCase kReadCases[] = {
    {"nothing arrives", {}, 12, 300, -1, true},
    {"5 of 12 bytes arrive", {0xAA, 0x03}, 12, 300, 5, true},
    {"the whole reply arrives", {0x55, 0x00, 0x00}, 12, 3000, 12, false},
    {"length 0", {}, 0, 3000, 0, false},
};

TEST_F(LinkTest, ReadReturnsWhatArrivedWithinTheTimeout)
{
    // One connection is shared by all cases. Each read consumes its whole reply, so nothing
    // carries into the next case.
    auto sim = StartSimulator(0);
    ASSERT_EQ(DoFindDevice(0), 1);
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        if (!c.command.empty()) {
            ASSERT_EQ(WriteData(c.command.data(), static_cast<int>(c.command.size()), 1),
                      static_cast<int>(c.command.size()));
        }
        // The buffer is larger than any requested length.
        unsigned char buffer[64] = {};
        const auto start = Clock::now();
        EXPECT_EQ(ReadDataEx(buffer, c.length, c.timeoutMs), c.result);
        const long long elapsed = MillisecondsSince(start);
        if (c.waitsOutTheTimeout) {
            // With a 300 ms timeout, the read must last at least 240 ms and less than 2300 ms. The
            // 2 s margin allows for scheduling.
            EXPECT_GE(elapsed, c.timeoutMs * 8 / 10);
            EXPECT_LT(elapsed, c.timeoutMs + 2000);
        } else {
            // With a 3000 ms timeout, this means returning in under 1500 ms.
            EXPECT_LT(elapsed, c.timeoutMs / 2) << "the read waited for nothing";
        }
    }
}

TEST_F(LinkTest, ClosedPortIsNeitherAliveNorUsable)
{
    auto sim = StartSimulator(0);
    ASSERT_EQ(DoFindDevice(0), 1);
    EXPECT_TRUE(DeviceIsAlive());

    DeviceClose();

    // The simulator is still present, yet a closed port must no longer count as alive.
    EXPECT_FALSE(DeviceIsAlive()) << "the simulator is still listed, but this process no longer has it";
    EXPECT_FALSE(DeviceIsConnected());
    EXPECT_FALSE(FileExists(LockFile(0)));
    const unsigned char query[3] = {0x55, 0x00, 0x00};
    EXPECT_EQ(WriteData(query, sizeof query, 1), 0);
    unsigned char buffer[12];
    const auto start = Clock::now();
    // Reading a closed port returns 0 well within half of the 3000 ms timeout, instead of waiting
    // it out.
    EXPECT_EQ(ReadDataEx(buffer, sizeof buffer, 3000), 0);
    EXPECT_LT(MillisecondsSince(start), 1500);
}

TEST_F(LinkTest, WriteWithNoPortOpenWritesNothing)
{
    const unsigned char query[3] = {0x55, 0x00, 0x00};
    EXPECT_EQ(WriteData(query, sizeof query, 1), 0);
}

TEST_F(LinkTest, OneConnectAttemptAgainstAnAbsentDeviceFailsAfterAboutOneSecond)
{
    const auto start = Clock::now();
    // With no simulator running, the single attempt must fail. It must take at least 900 ms but
    // return in under 5 s.
    EXPECT_EQ(DeviceConnect(0, 1), 0);
    const long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 5000);
    EXPECT_FALSE(DeviceIsConnected());
}

TEST_F(LinkTest, HungUpPortEndsAReadAtOnce)
{
    auto sim = StartSimulator(0);
    ASSERT_EQ(DoFindDevice(0), 1);
    // Unplugging hangs up the port under the open connection.
    sim->unplug();

    unsigned char buffer[12];
    const auto start = Clock::now();
    EXPECT_LE(ReadDataEx(buffer, sizeof buffer, 3000), 0);
    EXPECT_LT(MillisecondsSince(start), 1500) << "the read spun on the hung-up port until its timeout";
}

std::string FormattedDevicePath(int port)
{
    char path[DEVICE_PATH_SIZE];
    // The marker string makes a refused format show up clearly in the failure output.
    if (!FormatDevicePath(port, path, sizeof path))
        return "<does not fit>";
    return path;
}

TEST(DevicePathFormat, BadFormatIsRefusedAndTheLastGoodOneStays)
{
    // The first four refused formats have no %d, two %d, a %s and a %x. The last has one %d but is
    // over 600 characters long.
    const std::string tooLong = std::string(600, 'a') + "%d";
    const char* refused[] = {"/tmp/orvo/ttyACM", "/tmp/orvo%d/ttyACM%d", "/tmp/%s/ttyACM%d", "/tmp/orvo/ttyACM%x",
                             tooLong.c_str()};
    // Sets a known good format first, so each refused one can be seen to leave it in place: port 7
    // keeps giving "/tmp/orvo/ttyACM7".
    ORVOSetDevicePathFormat("/tmp/orvo/ttyACM%d");
    for (const char* format : refused) {
        SCOPED_TRACE(format);
        ORVOSetDevicePathFormat(format);
        EXPECT_EQ(FormattedDevicePath(7), "/tmp/orvo/ttyACM7");
    }
}

// The ports and lock directory of the system whose code paths the build takes.
#if defined(__APPLE__) || defined(ORVO_MACOS_CODE_PATHS)
constexpr const char* SYSTEM_PORT_3 = "/dev/cu.usbmodem3";
// The system locations used for the macOS code paths.
constexpr const char* SYSTEM_LOCK_DIRECTORY = "/private/var/korvalin/lock";
#else
// The system locations used for the other code paths.
constexpr const char* SYSTEM_PORT_3 = "/dev/ttyACM3";
constexpr const char* SYSTEM_LOCK_DIRECTORY = "/var/lock";
#endif

TEST(DevicePathFormat, NullOrEmptyRestoresTheSystemPorts)
{
    const char* restoring[] = {nullptr, ""};
    for (const char* format : restoring) {
        SCOPED_TRACE(format == nullptr ? "NULL" : "empty");
        ORVOSetDevicePathFormat("/tmp/orvo/ttyACM%d");
        ORVOSetDevicePathFormat(format);
        EXPECT_EQ(FormattedDevicePath(3), SYSTEM_PORT_3);
    }
}

std::string FormattedLockFilePath(int port)
{
    char path[LOCK_PATH_SIZE];
    // The marker string makes a refused or overlong lock path show up clearly in the failure
    // output.
    if (!FormatLockFilePath(port, path, sizeof path))
        return "<does not fit>";
    return path;
}

TEST(LockDirectory, TooLongDirectoryIsRefusedAndNullOrEmptyRestoresTheDefault)
{
    TempDir dir;
    // The directory plus 200 characters is refused, so the temporary directory stays set. Port 5
    // then gives its "korvalin.ACM5.lock" directly inside it.
    const std::string tooLong = dir.path() + "/" + std::string(200, 'l');
    ORVOSetLockDirectory(dir.path().c_str());
    ORVOSetLockDirectory(tooLong.c_str());
    EXPECT_EQ(FormattedLockFilePath(5), dir.file("korvalin.ACM5.lock"));

    // Reading the default path only looks at the system's lock directory when it exists.
    struct stat info;
    // The default is only compared when the system directory exists on this machine.
    const bool systemLockDirectoryExists = stat(SYSTEM_LOCK_DIRECTORY, &info) == 0;
    const char* restoring[] = {nullptr, ""};
    for (const char* directory : restoring) {
        SCOPED_TRACE(directory == nullptr ? "NULL" : "empty");
        ORVOSetLockDirectory(dir.path().c_str());
        ORVOSetLockDirectory(directory);
        if (systemLockDirectoryExists) {
            EXPECT_EQ(FormattedLockFilePath(5), std::string(SYSTEM_LOCK_DIRECTORY) + "/korvalin.ACM5.lock");
        }
    }
    // Leaves the lock directory pointing at the temporary directory again rather than at the
    // system one.
    ORVOSetLockDirectory(dir.path().c_str());
}

struct IdentityCase {
    const char* name;
    uint8_t hexCode[2];
    uint8_t serialPrefix;
    uint16_t serialNumber;
    uint8_t hwInfo[4];  // identity page bytes 24..27
    uint8_t hwInfo2;
    // The text puts "ZRN" first, then the two hex code bytes as four uppercase hex digits and "-",
    // then the prefix in decimal and the number padded to five digits. For example, B7 04, 93 and
    // 48879 give "ZRNB704-9348879", and zeros give "ZRN0000-000000".
    const char* serialText;
};

const IdentityCase kIdentities[] = {
    {"ordinary", {0xB7, 0x04}, 93, 48879, {0x11, 0x22, 0x33, 0x44}, 0x5A, "ZRNB704-9348879"},
    {"all zero", {0x00, 0x00}, 0, 0, {0x00, 0x00, 0x00, 0x00}, 0x00, "ZRN0000-000000"},
    {"largest", {0xFF, 0xFF}, 255, 65535, {0xFF, 0xFE, 0xFD, 0xFC}, 0xFB, "ZRNFFFF-25565535"},
};

TEST_F(LinkTest, IdentificationReadsTheDeviceIdentityAndHardwareInformation)
{
    for (const IdentityCase& c : kIdentities) {
        SCOPED_TRACE(c.name);
        SimulatorConfig config;
        std::memcpy(config.hexCode, c.hexCode, sizeof config.hexCode);
        config.serialPrefix = c.serialPrefix;
        config.serialNumber = c.serialNumber;
        std::memcpy(config.hwInfo, c.hwInfo, sizeof config.hwInfo);
        config.hwInfo2 = c.hwInfo2;
        // Each case starts its own simulator on port 0 with that case's identity.
        auto sim = StartSimulator(0, config);
        ASSERT_EQ(DoFindDevice(0), 1);

        MODEL_INFORMATION model;
        // Filling the struct with 0xEE beforehand means a field the library does not write cannot
        // match by chance, even in the all-zero case.
        std::memset(&model, 0xEE, sizeof model);
        ASSERT_TRUE(ORVOGetDeviceInformation(&model));
        // The model code is the simulator's default, "RN", in every case.
        EXPECT_EQ(model.ModelCode[0], 'R');
        EXPECT_EQ(model.ModelCode[1], 'N');
        EXPECT_EQ(model.HexCode[0], c.hexCode[0]);
        EXPECT_EQ(model.HexCode[1], c.hexCode[1]);
        EXPECT_EQ(model.SerialPrefix, c.serialPrefix);
        EXPECT_EQ(model.SerialNumber, c.serialNumber);
        EXPECT_STREQ(ORVOGetSerialNumber(), c.serialText);

        HW_INFORMATION hardware;
        std::memset(&hardware, 0xEE, sizeof hardware);
        ASSERT_TRUE(ORVOGetHWInformation(&hardware));
        // The bytes are reordered. HwInfo0 and HwInfo1 take page bytes 26 and 27, and HwInfo3 and
        // HwInfo4 take bytes 24 and 25. In the ordinary case that gives 0x33, 0x44, 0x5A, 0x11 and
        // 0x22.
        EXPECT_EQ(hardware.HwInfo0, c.hwInfo[2]);
        EXPECT_EQ(hardware.HwInfo1, c.hwInfo[3]);
        EXPECT_EQ(hardware.HwInfo2, c.hwInfo2);
        EXPECT_EQ(hardware.HwInfo3, c.hwInfo[0]);
        EXPECT_EQ(hardware.HwInfo4, c.hwInfo[1]);

        // After closing, both getters report failure instead of returning the last device's data.
        DeviceClose();
        EXPECT_FALSE(ORVOGetDeviceInformation(&model));
        EXPECT_FALSE(ORVOGetHWInformation(&hardware));
    }
}

}  // namespace
