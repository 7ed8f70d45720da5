// orvo-sim among other local users and clients: its control socket is its
// owner's alone, refuses numbers that are not finite or out of range, bounds
// a line, serves its clients side by side; SIGTERM ends it at once even in a
// long reply delay; a host that left the port exclusive keeps nobody off it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "orvo_sim.h"
#include "orvoctl_runner.h"
#include "sim_fixture.h"
#include "test_helpers.h"

namespace orvo::test {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef MSG_NOSIGNAL
constexpr int kNoSignal = MSG_NOSIGNAL;
#else
constexpr int kNoSignal = 0;  // macOS: SO_NOSIGPIPE on the socket instead
#endif

// One client of the control socket.
class ControlClient {
public:
    explicit ControlClient(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
#ifdef SO_NOSIGPIPE
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    }
    ~ControlClient()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool connected() const
    {
        return fd_ >= 0;
    }

    // Sends all of text; false when it could not within timeoutMs.
    bool Send(const std::string& text, int timeoutMs = 5000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (size_t sent = 0; sent < text.size();) {
            pollfd entry{fd_, POLLOUT, 0};
            if (Clock::now() > deadline || poll(&entry, 1, 100) < 0)
                return false;
            if (entry.revents & POLLOUT) {
                const ssize_t put = send(fd_, text.data() + sent, text.size() - sent, MSG_DONTWAIT | kNoSignal);
                if (put < 0 && errno != EAGAIN)
                    return false;
                sent += put > 0 ? static_cast<size_t>(put) : 0;
            }
        }
        return true;
    }

    // The next answer line ("" on time-out).
    std::string ReadLine(int timeoutMs = 5000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (buffered_.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, 50) <= 0)
                continue;
            char chunk[256];
            const ssize_t got = read(fd_, chunk, sizeof chunk);
            if (got <= 0)
                break;
            buffered_.append(chunk, static_cast<size_t>(got));
        }
        const size_t end = buffered_.find('\n');
        if (end == std::string::npos)
            return "";
        const std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 1);
        return line;
    }

    std::string Ask(const std::string& command)
    {
        return Send(command + "\n") ? ReadLine() : "";
    }

private:
    int fd_;
    std::string buffered_;
};

// orvo-sim with a control socket, in a temporary directory.
class SimulatorProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (OrvoSimPath().empty())
            GTEST_SKIP() << "this build has no orvo-sim";
    }

    void Start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--dir", dir_.path(), "--port", "0", "--control", Socket()};
        args.insert(args.end(), extra.begin(), extra.end());
        program_ = std::make_unique<ChildProcess>(OrvoSimPath(), args);
        ASSERT_TRUE(program_->WaitForOutput(dir_.file("ttyACM0"), 10000)) << "orvo-sim did not start";
    }

    std::string Socket() const { return dir_.file("control"); }

    TempDir dir_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(SimulatorProgram, TheControlSocketIsTheOwnersAloneWhateverTheUmask)
{
    const mode_t previous = umask(0);
    Start();
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat(Socket().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

struct CommandCase {
    const char* command;
    const char* answer;
};

const CommandCase kCommands[] = {
    {"late-replies 250", "ok"},
    {"late-replies 0", "ok"},
    {"late-replies 1e12", "error: late-replies: expected a whole number of ms 0..60000"},
    {"late-replies inf", "error: late-replies: expected a whole number of ms 0..60000"},
    {"late-replies nan", "error: late-replies: expected a whole number of ms 0..60000"},
    {"late-replies -5", "error: late-replies: expected a whole number of ms 0..60000"},
    {"late-replies 1.5", "error: late-replies: expected a whole number of ms 0..60000"},
    {"late-replies 10 20", "error: late-replies: expected a whole number of ms 0..60000"},
    {"extra-requests 57", "ok"},
    {"extra-requests 0", "ok"},
    {"extra-requests inf", "error: extra-requests: expected requests per second 0..10000"},
    {"extra-requests 1e300", "error: extra-requests: expected requests per second 0..10000"},
    {"fuzz 7 0.05", "ok"},
    {"fuzz 0 0", "ok"},
    {"fuzz 1 5", "error: fuzz: expected a seed 0..4294967295 and a rate 0..1"},
    {"fuzz 1 nan", "error: fuzz: expected a seed 0..4294967295 and a rate 0..1"},
    {"fuzz -1 0.5", "error: fuzz: expected a seed 0..4294967295 and a rate 0..1"},
    {"fuzz 4294967296 0.5", "error: fuzz: expected a seed 0..4294967295 and a rate 0..1"},
    {"fuzz 1 0.5 more", "error: fuzz: expected a seed 0..4294967295 and a rate 0..1"},
    {"silent on please", "error: unexpected words after the command: silent on please"},
    {"clear now", "error: unexpected words after the command: clear now"},
    {"raw-ack none x", "error: raw-ack: unexpected words after the setting"},
    {"raw-ack sometimes", "error: raw-ack: expected none, cleared or changed-index"},
    {"clear", "ok"},
};

// Numbers must be finite and in their range, and nothing may follow a
// command: "late-replies 1e12" once held every reply for 31 years.
TEST_F(SimulatorProgram, CommandsWithBadNumbersOrExtraWordsAreRefused)
{
    Start();
    ControlClient client(Socket());
    ASSERT_TRUE(client.connected());
    for (const CommandCase& c : kCommands)
        EXPECT_EQ(client.Ask(c.command), c.answer) << c.command;
}

#ifdef __linux__
// Peak resident memory of a process, kB (VmHWM), or -1.
long PeakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A line without end is answered once and dropped as it comes, not kept.
TEST_F(SimulatorProgram, AnEndlessLineIsRefusedAndDroppedAsItComes)
{
    Start();
    ControlClient client(Socket());
    ASSERT_TRUE(client.connected());
    ASSERT_EQ(client.Ask("clear"), "ok");
    const long before = PeakResidentKb(program_->pid());
    const std::string chunk(1 << 20, 'x');
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(30);
    for (int megabyte = 0; megabyte < 64; ++megabyte) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        ASSERT_TRUE(client.Send(chunk, static_cast<int>(std::max<long long>(left, 1))))
            << "orvo-sim took more than 30 s for " << megabyte + 1 << " MB";
    }
    EXPECT_EQ(client.ReadLine(), "error: line longer than 256 bytes");
    EXPECT_EQ(client.Ask("\nclear"), "ok");
    const long after = PeakResidentKb(program_->pid());
    std::printf("[ figures  ] 64 MB line: %.2f s, orvo-sim peak resident %ld -> %ld kB\n",
                std::chrono::duration<double>(Clock::now() - start).count(), before, after);
    EXPECT_LT(after - before, 8 * 1024) << "the line was kept";
}
#endif

// A client that sends half a line and waits keeps no other client waiting.
TEST_F(SimulatorProgram, ClientsAreServedSideBySide)
{
    Start();
    ControlClient idle(Socket());
    ASSERT_TRUE(idle.connected());
    ASSERT_TRUE(idle.Send("late-rep"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ControlClient other(Socket());
    ASSERT_TRUE(other.connected());
    EXPECT_EQ(other.Ask("clear"), "ok");
    EXPECT_EQ(idle.Ask("lies 5"), "ok");  // the first client's line, completed
}

// One identity exchange on a raw line: the simulator then knows a host is there.
bool Identify(int host)
{
    termios raw{};
    tcgetattr(host, &raw);
    cfmakeraw(&raw);
    tcsetattr(host, TCSANOW, &raw);
    const unsigned char identity[3] = {0x55, 0x00, 0x00};
    if (write(host, identity, sizeof identity) != 3)
        return false;
    size_t got = 0;
    unsigned char reply[12];
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (got < sizeof reply && Clock::now() < deadline) {
        pollfd entry{host, POLLIN, 0};
        if (poll(&entry, 1, 50) > 0) {
            const ssize_t n = read(host, reply + got, sizeof reply - got);
            got += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    return got == sizeof reply;
}

// SIGTERM ends orvo-sim at once, also while it holds a reply back.
TEST_F(SimulatorProgram, SigtermEndsItAtOnceDuringALongReplyDelay)
{
    Start({"--fault", "late-replies 60000"});
    const int host = open(dir_.file("ttyACM0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(host, 0);
    termios raw{};
    tcgetattr(host, &raw);
    cfmakeraw(&raw);
    tcsetattr(host, TCSANOW, &raw);
    const unsigned char identity[3] = {0x55, 0x00, 0x00};
    ASSERT_EQ(write(host, identity, sizeof identity), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the reply is held back now
    program_->Signal(SIGTERM);
    const ProcessResult result = program_->Wait(10000);
    close(host);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(program_->SecondsFromSignalToExit(), 2.0);
}

// orvo-sim publishing port 0 in dir, run as "nobody" when asked; its id.
pid_t StartSimulatorProgram(const std::string& dir, bool asNobody)
{
    std::vector<std::string> args = {OrvoSimPath(), "--dir", dir, "--port", "0"};
    std::vector<char*> argv;  // built before fork: the child only execs
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        if (!asNobody || BecomeNobody())
            execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// A host that ended without taking its exclusive mark off the port (killed,
// say): on a pty the mark outlives it and would keep every other user off.
// The simulator publishes a fresh pty instead. Simulator and hosts run as
// another user than root, whom the mark does not stop.
TEST_F(SimulatorProgram, AHostThatLeftThePortExclusiveKeepsNobodyOff)
{
    const bool asNobody = geteuid() == 0;
    if (asNobody) {
        ASSERT_EQ(chown(dir_.path().c_str(), NobodyId(), static_cast<gid_t>(-1)), 0);
    }
    const pid_t program = StartSimulatorProgram(dir_.path(), asNobody);
    ASSERT_GT(program, 0);
    const std::string port = dir_.file("ttyACM0");
    for (int wait = 0; wait < 500 && !FileExists(port); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(FileExists(port)) << "orvo-sim did not publish its port";

    const ChildResult result = RunInChild([&](std::string& text) {
        if (asNobody && !BecomeNobody())
            return 99;
        const int host = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (host < 0 || ioctl(host, TIOCEXCL) != 0 || !Identify(host))
            return 97;
        close(host);
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < deadline) {
            const int next = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (next >= 0) {
                close(next);
                return 0;
            }
            text = std::strerror(errno);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 1;
    });
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.code, 0) << "the next host could not open the port: " << result.text;
}

}  // namespace
}  // namespace orvo::test
