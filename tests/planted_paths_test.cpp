// Ports, lock folders and lock files that another local user may have planted:
// a port path that is no terminal is refused before a byte is written, a lock
// folder that someone else could replace is refused, a lock file that is no
// regular file is refused without waiting on it, and a claimed port is opened
// exclusively. The cases that need a second user run as root (the other user
// is "nobody") and are skipped otherwise.
#include "orvoctl_runner.h"
#include "sim_fixture.h"
#include "test_helpers.h"

#include "device/link.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using orvo::sim::Simulator;
using orvo::sim::SimulatorConfig;
using orvo::test::BecomeNobody;
using orvo::test::ChildResult;
using orvo::test::FileExists;
using orvo::test::NobodyId;
using orvo::test::PointLibraryAt;
using orvo::test::ReadFile;
using orvo::test::RunInChild;
using orvo::test::TempDir;

// "port: text" of ORVOGetPortReport().
std::string PortReport()
{
    int port = -2;
    char text[1024];
    ORVOGetPortReport(&port, text, sizeof text);
    return std::to_string(port) + ": " + text;
}

std::string CheckPortText(int port, bool& free)
{
    char text[1024];
    free = ORVOCheckPort(port, text, sizeof text);
    return text;
}

std::string Expand(std::string text, const std::string& dir)
{
    for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
        text.replace(at, 5, dir);
    return text;
}

bool IsRoot()
{
    return geteuid() == 0;
}

// A probe of port 0 in a child: its result as the exit code, its report as text.
ChildResult ProbeInChild(bool asNobody = false)
{
    return RunInChild([asNobody](std::string& text) {
        if (asNobody && !BecomeNobody())
            return 99;
        const int found = DoFindDevice(0);
        text = PortReport();
        if (found == 1)
            DeviceClose();
        return found;
    });
}

class PlantedPaths : public ::testing::Test {
protected:
    void SetUp() override { PointLibraryAt(dir_); }
    void TearDown() override { DeviceClose(); }

    std::unique_ptr<Simulator> StartSimulator()
    {
        SimulatorConfig config;
        config.dir = dir_.path();
        config.fast = true;
        auto sim = std::make_unique<Simulator>(config);
        if (!sim->start())
            ADD_FAILURE() << "the virtual simulator did not start";
        return sim;
    }

    std::string LockFile() const { return dir_.file("lock/korvalin.ACM0.lock"); }

    TempDir dir_;
};

// What can be read at path without waiting (a FIFO, a folder: nothing).
std::string Leftover(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (descriptor < 0)
        return "";
    char buffer[64];
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    close(descriptor);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
}

struct DevicePathCase {
    const char* name;
    void (*plant)(const TempDir& dir);  // makes dir/ttyACM0
    const char* report;                 // ORVOGetPortReport() after the probe
    bool checkRefuses;                  // ORVOCheckPort() tells without opening it
    const char* leftover;               // what dir/ttyACM0 holds afterwards
};

const DevicePathCase kDevicePaths[] = {
    {"a link to another user's file",
     [](const TempDir& dir) { symlink(dir.file("victim").c_str(), dir.file("ttyACM0").c_str()); },
     "0: a regular file, not a terminal", true, "keep"},
    {"a regular file", [](const TempDir& dir) { std::ofstream(dir.file("ttyACM0")) << "keep"; },
     "0: a regular file, not a terminal", true, "keep"},
    {"a FIFO", [](const TempDir& dir) { mkfifo(dir.file("ttyACM0").c_str(), 0600); }, "0: a FIFO, not a terminal", true,
     ""},
    {"a link to a folder", [](const TempDir& dir) { symlink(dir.path().c_str(), dir.file("ttyACM0").c_str()); },
     "0: a folder, not a terminal", true, ""},
    {"a link to a device that is no terminal",
     [](const TempDir& dir) { symlink("/dev/null", dir.file("ttyACM0").c_str()); },
     "0: a character device, not a terminal", false, ""},
};

// The library opens a port without creating or truncating it and without
// waiting, and writes to it only when it is a terminal.
TEST_F(PlantedPaths, APortPathThatIsNoTerminalIsRefusedBeforeAByteIsWritten)
{
    for (const DevicePathCase& c : kDevicePaths) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_.file("victim")) << "keep";
        c.plant(dir_);

        const ChildResult probe = ProbeInChild();
        ASSERT_TRUE(probe.ended) << "the probe hung";
        EXPECT_EQ(probe.code, 0);
        EXPECT_EQ(probe.text, c.report);
        bool free = false;
        const std::string check = CheckPortText(0, free);
        EXPECT_EQ(free, !c.checkRefuses) << check;
        if (c.checkRefuses) {
            EXPECT_EQ("0: " + check, c.report);
        }

        EXPECT_EQ(ReadFile(dir_.file("victim")), "keep");
        EXPECT_EQ(Leftover(dir_.file("ttyACM0")), c.leftover);
        EXPECT_FALSE(FileExists(LockFile())) << "the refused port kept a lock file";
        unlink(dir_.file("ttyACM0").c_str());
    }
}

struct LockFolderCase {
    const char* name;
    bool needsRoot;                               // makes something another user's
    std::string (*make)(const std::string& dir);  // returns the lock folder
    const char* reason;                           // "" when the folder is safe
};

std::string MakeFolder(const std::string& path, mode_t mode)
{
    mkdir(path.c_str(), 0700);
    chmod(path.c_str(), mode);
    return path;
}

std::string GiveToNobody(const std::string& path)
{
    lchown(path.c_str(), NobodyId(), static_cast<gid_t>(-1));
    return path;
}

const LockFolderCase kLockFolders[] = {
    {"a folder of this user", false, [](const std::string& dir) { return MakeFolder(dir + "/mine", 0755); }, ""},
    {"a sticky folder anyone may write", false,
     [](const std::string& dir) { return MakeFolder(dir + "/sticky", 01777); }, ""},
    {"a link of this user to a safe folder", false,
     [](const std::string& dir) {
         symlink(MakeFolder(dir + "/target", 0755).c_str(), (dir + "/link").c_str());
         return dir + "/link";
     },
     ""},
    {"a relative link up and into a safe folder", false,
     [](const std::string& dir) {
         MakeFolder(dir + "/target", 0755);
         symlink("../target", (MakeFolder(dir + "/sub", 0755) + "/up").c_str());
         return dir + "/sub/up";
     },
     ""},
    {"a folder anyone may write, without the sticky bit", false,
     [](const std::string& dir) { return MakeFolder(dir + "/open", 0777); },
     "{dir}/open is writable by other users and has no sticky bit"},
    {"a folder its group may write", false, [](const std::string& dir) { return MakeFolder(dir + "/group", 0775); },
     "{dir}/group is writable by other users and has no sticky bit"},
    {"a safe folder inside one anyone may write", false,
     [](const std::string& dir) { return MakeFolder(MakeFolder(dir + "/open", 0777) + "/lock", 0755); },
     "{dir}/open is writable by other users and has no sticky bit"},
    {"a link to a folder anyone may write", false,
     [](const std::string& dir) {
         symlink(MakeFolder(dir + "/open", 0777).c_str(), (dir + "/link").c_str());
         return dir + "/link";
     },
     "{dir}/open is writable by other users and has no sticky bit"},
    {"a regular file", false,
     [](const std::string& dir) {
         std::ofstream(dir + "/file") << "";
         return dir + "/file";
     },
     "{dir}/file is a regular file, not a folder"},
    {"a folder of another user", true,
     [](const std::string& dir) { return GiveToNobody(MakeFolder(dir + "/theirs", 0755)); },
     "{dir}/theirs belongs to user {nobody}, who could replace it"},
    {"a safe folder inside one of another user", true,
     [](const std::string& dir) { return MakeFolder(GiveToNobody(MakeFolder(dir + "/theirs", 0755)) + "/lock", 0755); },
     "{dir}/theirs belongs to user {nobody}, who could replace it"},
    {"a link of another user to a safe folder", true,
     [](const std::string& dir) {
         symlink(MakeFolder(dir + "/target", 0755).c_str(), (dir + "/link").c_str());
         return GiveToNobody(dir + "/link");
     },
     "{dir}/link belongs to user {nobody}, who could replace it"},
};

// OpenSSH's rule for files that guard something: every folder on the way
// belongs to root or this user and nobody else may write it unless it is
// sticky; links on the way are followed and held to the same rule.
TEST_F(PlantedPaths, ALockFolderThatAnotherUserCouldReplaceIsRefused)
{
    auto sim = StartSimulator();
    int skipped = 0;
    for (const LockFolderCase& c : kLockFolders) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !IsRoot()) {
            ++skipped;
            continue;
        }
        TempDir cases;
        const std::string folder = c.make(cases.path());
        ORVOSetLockDirectory(folder.c_str());
        std::string reason = Expand(c.reason, cases.path());
        const size_t nobody = reason.find("{nobody}");
        if (nobody != std::string::npos)
            reason.replace(nobody, 8, std::to_string(NobodyId()));
        const std::string refusal = "the lock folder " + folder + " is not safe: " + reason;
        const bool safe = reason.empty();
        sim->clearLog();

        bool free = false;
        const std::string check = CheckPortText(0, free);
        EXPECT_EQ(free, safe) << check;
        EXPECT_EQ(DoFindDevice(0), safe ? 1 : 0);
        if (safe) {
            EXPECT_TRUE(FileExists(folder + "/korvalin.ACM0.lock"));
            DeviceClose();
            EXPECT_FALSE(FileExists(folder + "/korvalin.ACM0.lock"));
        } else {
            EXPECT_EQ(check, refusal);
            EXPECT_EQ(PortReport(), "0: " + refusal);
            EXPECT_TRUE(orvo::test::Commands(sim->log()).empty()) << "a refused port was talked to";
            EXPECT_FALSE(FileExists(folder + "/korvalin.ACM0.lock"));
        }
    }
    ORVOSetLockDirectory(dir_.file("lock").c_str());
    if (skipped > 0)
        std::printf("[ skipped  ] %d cases that need a second user (run as root)\n", skipped);
}

struct LockFileCase {
    const char* name;
    void (*plant)(const std::string& lock, const TempDir& dir);
    const char* what;  // "is a FIFO, not a regular file", ...
    mode_t kind;       // what stays at the lock file's path
};

const LockFileCase kLockFiles[] = {
    {"a FIFO", [](const std::string& lock, const TempDir&) { mkfifo(lock.c_str(), 0600); },
     "is a FIFO, not a regular file", S_IFIFO},
    {"a folder", [](const std::string& lock, const TempDir&) { mkdir(lock.c_str(), 0700); },
     "is a folder, not a regular file", S_IFDIR},
    {"a link to a file elsewhere",
     [](const std::string& lock, const TempDir& dir) { symlink(dir.file("victim").c_str(), lock.c_str()); },
     "is a symbolic link", S_IFLNK},
    {"a dangling link",
     [](const std::string& lock, const TempDir& dir) { symlink(dir.file("nothing").c_str(), lock.c_str()); },
     "is a symbolic link", S_IFLNK},
};

// A lock file is opened without following a link and without waiting, and
// only a regular one is read: a FIFO planted in /var/lock once held every
// probe (and the library lock) for ever.
TEST_F(PlantedPaths, ALockFileThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    auto sim = StartSimulator();
    for (const LockFileCase& c : kLockFiles) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir_.file("victim")) << "keep";
        c.plant(LockFile(), dir_);
        sim->clearLog();
        const std::string refusal =
            "the lock file " + LockFile() + " " + c.what + " (remove it if no program uses the port)";

        const ChildResult probe = ProbeInChild();
        ASSERT_TRUE(probe.ended) << "the probe hung";
        EXPECT_EQ(probe.code, 0);
        EXPECT_EQ(probe.text, "0: " + refusal);
        bool free = true;
        EXPECT_EQ(CheckPortText(0, free), refusal);
        EXPECT_FALSE(free);

        EXPECT_TRUE(orvo::test::Commands(sim->log()).empty()) << "a refused port was talked to";
        struct stat info;
        ASSERT_EQ(lstat(LockFile().c_str(), &info), 0) << "the planted lock file was removed";
        EXPECT_EQ(info.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(ReadFile(dir_.file("victim")), "keep");
        EXPECT_FALSE(FileExists(dir_.file("nothing")));
        std::filesystem::remove(LockFile());
    }
}

// The connection manager neither hangs on a FIFO lock file nor keeps ORVOFree
// waiting; the host learns why the port was refused.
TEST_F(PlantedPaths, AFifoLockFileHoldsUpNeitherConnectNorFree)
{
    auto sim = StartSimulator();
    ASSERT_EQ(mkfifo(LockFile().c_str(), 0600), 0);
    auto connect = std::async(std::launch::async, [] {
        const bool connected = ORVOConnect(0, 1500);
        ORVOFree();
        return connected;
    });
    if (connect.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        ADD_FAILURE() << "ORVOConnect or ORVOFree hung on a FIFO lock file";
        std::fflush(stdout);
        std::_Exit(1);  // a library thread stuck in open() cannot be ended
    }
    EXPECT_FALSE(connect.get());
    EXPECT_EQ(PortReport(), "0: the lock file " + LockFile() +
                                " is a FIFO, not a regular file (remove it if no program uses the port)");
}

// Opened exclusively, as serial tools do: the next opener (root excepted)
// fails at once instead of taking replies meant for the library, until the
// library lets go.
TEST_F(PlantedPaths, AClaimedPortIsOpenedExclusivelyUntilItIsReleased)
{
    if (!IsRoot())
        GTEST_SKIP() << "needs root, to open the port as another user";
    auto sim = StartSimulator();
    char pty[PATH_MAX];
    ASSERT_NE(realpath(sim->path().c_str(), pty), nullptr);
    ASSERT_EQ(chmod(pty, 0666), 0);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);  // the other user reaches the port's link
    const std::string port = sim->path();
    auto openAsNobody = [&] {
        return RunInChild([&](std::string&) {
                   if (!BecomeNobody())
                       return 99;
                   const int descriptor = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                   const int error = errno;
                   if (descriptor >= 0)
                       close(descriptor);
                   return descriptor >= 0 ? 0 : error;
               })
            .code;
    };

    ASSERT_EQ(DoFindDevice(0), 1);
    EXPECT_EQ(openAsNobody(), EBUSY);
    const ChildResult probe = ProbeInChild(true);
    EXPECT_EQ(probe.code, 0);
    EXPECT_EQ(probe.text, "0: port in use (another program opened it exclusively)");

    DeviceClose();
    EXPECT_EQ(openAsNobody(), 0) << "the released port stayed exclusive";
}

}  // namespace
