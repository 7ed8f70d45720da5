// orvoctl without a device: help, usage and range errors found before
// connecting, the connection failures that name the port, and dump-table.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvo.h"
#include "orvoctl_runner.h"
#include "sim_fixture.h"

namespace orvo::test {
namespace {

struct CommandCase {
    std::vector<std::string> args;
    int exitCode;
    // Selects result.out when true and result.err otherwise.
    bool onStdout;         // where the text is expected
    std::string expected;  // "{dir}" stands for the test's directory, "{pid}" for this process
};

class OrvoctlCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, so no test runs an orvoctl that is not there.
        if (OrvoctlPath().empty())
            GTEST_SKIP() << "this build has no orvoctl";
        // Env points ORVO_LOCK_DIR here, so the folder must exist before any run.
        std::filesystem::create_directories(dir_.file("lock"));
    }

    std::map<std::string, std::string> Env() const
    {
        // The path format places every port under the test's own directory, so port 5 becomes
        // {dir}/ttyACM5 and no real device paths are probed.
        return {{"ORVO_PATH_FORMAT", dir_.file("ttyACM%d")}, {"ORVO_LOCK_DIR", dir_.file("lock")}};
    }

    std::string Expand(std::string text) const
    {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{dir}", dir_.path()}, {"{pid}", std::to_string(getpid())}}) {
            // Each search starts again from the beginning of the text, so every occurrence of the
            // key is replaced.
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
                text.replace(at, key.size(), value);
        }
        return text;
    }

    void Check(const std::vector<CommandCase>& cases, std::map<std::string, std::string> env = {})
    {
        // emplace does not overwrite an existing key, so a variable passed in by the test wins
        // over the default from Env.
        for (const auto& [name, value] : Env())
            env.emplace(name, value);
        for (const auto& c : cases) {
            // Plot cases are dropped when orvoctl was built without the recordings library.
            if (!ORVOCTL_WITH_RECORDINGS && !c.args.empty() && c.args.front() == "plot")
                continue;  // plot is liborvo_recordings' (its own test says so)
            std::string line;
            for (const auto& arg : c.args)
                line += arg + " ";
            SCOPED_TRACE("orvoctl " + line);
            const ProcessResult result = RunOrvoctl(c.args, env);
            EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
            const std::string& text = c.onStdout ? result.out : result.err;
            // A substring match: several cases can check different parts of one command's output,
            // and the expected text need not be the whole message.
            EXPECT_NE(text.find(Expand(c.expected)), std::string::npos)
                << "stdout: " << result.out << "\nstderr: " << result.err;
        }
    }

    void WriteLock(int port, const std::string& content)
    {
        std::ofstream(dir_.file("lock/korvalin.ACM" + std::to_string(port) + ".lock"), std::ios::binary) << content;
    }

    TempDir dir_;
};

TEST_F(OrvoctlCli, HelpIsPrintedWithExitCodeZero)
{
    // Each case checks one substring, so "--help" and "version" appear more than once to cover
    // several lines of the same output. Help goes to stdout with exit code 0; a help request that
    // names an unknown command exits with 2 on stderr.
    Check({
        {{"--help"}, 0, true, "usage: orvoctl [GLOBAL OPTIONS] COMMAND [OPTIONS]"},
        {{"--help"}, 0, true, "  --serial SERIAL         only the simulator with this serial number"},
        {{"help"}, 0, true, "usage: orvoctl [GLOBAL OPTIONS] COMMAND [OPTIONS]"},
        {{"help", "scan"}, 0, true, "--from HZ"},
        {{"help", "play", "ecg"}, 0, true, "--resp-rate BRPM"},
        {{"help", "frobnicate"}, 2, false, "unknown command 'frobnicate'"},
        {{"completion"}, 2, false, "completion needs the shell: bash or zsh"},
        {{"completion", "fish"}, 2, false, "completion takes bash or zsh, not 'fish'"},
        {{"--serial", "ZRN0A3F", "list"}, 2, false, "--serial must be a serial number such as ZRN0A3F-070042"},
        {{"functions", "--json"}, 0, true, "\"name\": \"iec247\""},
        {{"functions", "--xml"}, 2, false, "orvoctl functions takes no arguments, not '--xml'"},
        {{"list", "--json"}, 0, true, "\"ports\": []"},
        {{"-h"}, 0, true, "exit codes: 0 done; 1 the device"},
        {{"play", "--help"}, 0, true, "--pacing-amplitude MV"},
        {{"play", "ecg", "--help"}, 0, true, "--resp-rate BRPM"},
        {{"scan", "--help"}, 0, true, "--from HZ"},
        {{"standalone", "--help"}, 0, true, "NAME: sine, triangle"},
        {{"store", "-h"}, 0, true, "ROM slot 1"},
        {{"plot", "--help"}, 0, true, "librsvg2-bin"},
        {{"dump-table", "--help"}, 0, true, "ane20000"},
        {{"list", "--help"}, 0, true, "usage: orvoctl list"},
        {{"version"}, 0, true, "liborvo 1.0.5.2"},
        {{"version"}, 0, true, "standard tables: stand-ins (IEC 60601-2-27, -2-51, ANE20000: not the published"},
        {{"--version"}, 0, true, "liborvo 1.0.5.2"},
        {{"functions"}, 0, true, "  16  iec247"},
    });
}

TEST_F(OrvoctlCli, UsageErrorsExitWithTwo)
{
    // Running with no arguments at all is a usage error and prints the usage text to stderr.
    Check({
        {{}, 2, false, "usage: orvoctl"},
        {{"frobnicate"}, 2, false, "unknown command 'frobnicate'"},
        {{"--bogus", "info"}, 2, false, "unknown option --bogus"},
        {{"--port", "128", "info"}, 2, false, "--port must be a port number 0..127, not '128'"},
        {{"--port", "x", "info"}, 2, false, "--port must be a port number 0..127"},
        {{"--path-format", "/dev/tty%s", "info"}, 2, false, "may hold no conversion but one %d"},
        {{"--path-format", "/dev/ttyACM", "info"}, 2, false, "exactly one %d"},
        {{"info", "extra"}, 2, false, "orvoctl info takes no arguments"},
        {{"play"}, 2, false, "play needs a function name"},
        {{"play", "42", "1"}, 2, false, "unknown function code 42: the codes are 0..18"},
        {{"play", "abc", "1"}, 2, false, "unknown function 'abc'"},
        {{"play", "off"}, 2, false, "off plays nothing"},
        {{"play", "sine", "extra"}, 2, false, "unexpected 'extra'"},
        {{"play", "sine", "--amplitude"}, 2, false, "--amplitude needs a value: MV (-10..10 mV)"},
        {{"play", "sine", "--nonsense"}, 2, false, "unknown option --nonsense for play"},
        {{"play", "sine", "--loop", "off"}, 2, false, "--loop does not apply to sine"},
        {{"play", "sine", "--qrs", "100"}, 2, false, "--qrs does not apply to sine"},
        {{"play", "ecg-no-p", "--p-wave", "0.2"}, 2, false, "--p-wave does not apply to ecg-no-p"},
        {{"play", "ecg", "--frequency", "1"}, 2, false, "ecg takes --bpm (beats per minute), not --frequency"},
        {{"play", "sine", "--bpm", "60"}, 2, false, "--bpm is for the ECG functions; sine takes --frequency"},
        {{"play", "file"}, 2, false, "file needs --file PATH"},
        {{"play", "ecg", "--pacing-width", "1"}, 2, false, "--pacing-width needs a non-zero --pacing-amplitude"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--pacing-rate", "72", "--pacing-sync"},
         2,
         false,
         "--pacing-rate and --pacing-sync exclude each other"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--overshoot", "2"}, 2, false, "--overshoot needs --overshoot-tc"},
        {{"play", "ecg", "--apnea", "10"}, 2, false, "--apnea needs --resp-rate"},
        {{"play", "ecg", "--mains-amplitude", "0.2"}, 2, false, "--mains-amplitude needs --mains"},
        {{"play", "sine", "--baseline-reset", "50", "--amplitude", "1"}, 2, false, "--baseline-reset plays its own"},
        {{"standalone", "iec227"}, 2, false, "iec227 cannot play standalone"},
        {{"standalone", "ecg", "--seconds", "5"}, 2, false, "unknown option --seconds for standalone"},
        {{"standalone", "ecg", "--pacing-amplitude", "5"}, 2, false, "unknown option --pacing-amplitude"},
        {{"scan"}, 2, false, "scan needs sine or ecg"},
        {{"scan", "triangle"}, 2, false, "scan needs sine or ecg"},
        {{"scan", "ecg", "--to", "1"}, 2, false, "the ECG scan runs from 0.05 Hz (3 beats/min) to 0.5 Hz"},
        {{"dump-table", "251"}, 2, false, "dump-table needs TABLE INDEX FILE"},
        {{"dump-table", "ane", "0", "f.txt"}, 2, false, "unknown table 'ane': dump-table takes 227, 251, 247"},
        {{"plot"}, 2, false, "plot needs one recording"},
        {{"plot", "x.csv"}, 2, false, "plot needs --out"},
        {{"plot", "x.csv", "--out", "x.jpg"}, 2, false, "--out must end in .svg or .png"},
    });
}

// Every value is checked against the setter's range (or the narrower one the
// function plays) before connecting; the message names the range and unit.
TEST_F(OrvoctlCli, ValuesOutOfRangeExitWithTwoAndNameTheRange)
{
    // Range errors are found before any port is opened, which is why they exit with 2 even though
    // no simulator exists here.
    Check({
        {{"play", "sine", "--amplitude", "11"}, 2, false, "--amplitude must be -10..10 mV, not 11"},
        {{"play", "sine", "--amplitude", "abc"}, 2, false, "--amplitude must be a number -10..10 mV, not 'abc'"},
        {{"play", "sine", "--amplitude", "nan"}, 2, false, "--amplitude must be a number -10..10 mV"},
        {{"play", "sine", "--frequency", "600"}, 2, false, "--frequency must be 0.017..500 Hz, not 600"},
        {{"play", "sine", "--frequency", "0.01"}, 2, false, "--frequency must be 0.017..500 Hz"},
        {{"play", "pulse", "--frequency", "6"}, 2, false, "pulse plays at most 5 Hz, not 6 Hz"},
        {{"play", "exp-decay", "--frequency", "5.5"}, 2, false, "exp-decay plays at most 5 Hz"},
        {{"play", "ecg", "--bpm", "400"}, 2, false, "--bpm must be 1.02..360 beats/min, not 400"},
        {{"play", "ecg", "--amplitude", "7"}, 2, false, "--amplitude must be -5..5 mV for ecg"},
        // Above the rate its intervals fit the synthetic beat is cut off.
        {{"play", "ecg", "--bpm", "360"},
         2,
         false,
         "ecg at 360 beats/min: its beat (PR 160 ms + QT 350 ms) lasts 510 ms and fits up to 117.6 beats/min"},
        {{"play", "ecg", "--bpm", "360"}, 2, false, "orvoctl rhythm sinus --bpm 360, whose intervals follow the rate"},
        {{"play", "ecg", "--bpm", "200", "--pr", "100", "--qt", "320"}, 2, false, "lasts 420 ms and fits up to 142.8"},
        {{"play", "ecg", "--bpm", "250", "--qrs", "120", "--qt", "110"},
         2,
         false,
         "(PR 160 ms + QRS 120 ms) lasts 280"},
        {{"play", "ecg-no-p", "--bpm", "300"},
         2,
         false,
         "(10 ms, QRS 100 ms and the shortest T wave, 160 ms) lasts 270 ms and fits up to 222.2 beats/min"},
        {{"standalone", "ecg", "--bpm", "240"}, 2, false, "fits up to 117.6 beats/min"},
        {{"play", "sine", "--allow-overlap"}, 2, false, "--allow-overlap does not apply to sine"},
        {{"play", "pulse", "--frequency", "5", "--pulse-width", "250"},
         2,
         false,
         "--pulse-width 250 ms does not fit in the period of 200 ms"},
        {{"play", "pulse", "--pulse-width", "0.5"}, 2, false, "--pulse-width must be 1..300 ms"},
        {{"play", "ecg", "--qrs", "250"}, 2, false, "--qrs must be 5..200 ms"},
        {{"play", "ecg", "--t-wave", "-1"}, 2, false, "--t-wave must be 0..5 mV"},
        {{"play", "ecg", "--p-duration", "40"}, 2, false, "--p-duration must be 50..100 ms"},
        {{"play", "ecg", "--pr", "40", "--p-duration", "60"}, 2, false, "--p-duration does not go with --pr 40"},
        {{"play", "ecg", "--pr", "80"}, 2, false, "--pr 80 ms is shorter than the P wave (--p-duration 100 ms)"},
        {{"play", "ecg", "--qt", "950"}, 2, false, "--qt must be 100..900 ms"},
        {{"play", "ecg", "--st", "2.5"}, 2, false, "--st must be -2..2 mV"},
        {{"play", "ecg", "--pacing-amplitude", "800"}, 2, false, "--pacing-amplitude must be -700..700 mV"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--pacing-width", "4"},
         2,
         false,
         "--pacing-width must be 0.1..3 ms"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--pacing-rate", "9"},
         2,
         false,
         "--pacing-rate must be 10..360 pulses/min, not 9"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--pacing-rate", "72.5"},
         2,
         false,
         "--pacing-rate must be a whole number 10..360 pulses/min"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--pacing-mode", "triple"},
         2,
         false,
         "--pacing-mode must be one of single, double-150 or double-250, not 'triple'"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--overshoot", "6", "--overshoot-tc", "10"},
         2,
         false,
         "--overshoot must be 0..5 mV"},
        // The sign of the overshoot is always the opposite of the pulse's: a
        // negative size would play as its opposite.
        {{"play", "ecg", "--pacing-amplitude", "5", "--overshoot", "-0.5", "--overshoot-tc", "10"},
         2,
         false,
         "--overshoot must be 0..5 mV, not -0.5"},
        {{"play", "ecg", "--pacing-amplitude", "5", "--overshoot", "1", "--overshoot-tc", "101"},
         2,
         false,
         "--overshoot-tc must be 0..100 ms"},
        {{"play", "iec227", "--pacing-amplitude", "5", "--pacing-sync"},
         2,
         false,
         "--pacing-sync needs a period of 0.167..6 s (10..360 per minute); iec227 has 59.8347"},
        {{"play", "sine", "--frequency", "0.1", "--pacing-amplitude", "5", "--pacing-sync"},
         2,
         false,
         "--pacing-sync needs a period of 0.167..6 s"},
        {{"play", "ecg", "--dc-offset", "1001"}, 2, false, "--dc-offset must be -1000..1000 mV"},
        {{"play", "ecg", "--impedance", "4"}, 2, false, "--impedance must be 0..3"},
        {{"play", "ecg", "--resp-rate", "0"}, 2, false, "--resp-rate must be 1..255 breaths/min"},
        {{"play", "ecg", "--resp-rate", "20", "--resp-impedance", "700"},
         2,
         false,
         "--resp-impedance must be one of 500, 1000, 1500, 2000 or 2500"},
        {{"play", "ecg", "--resp-rate", "20", "--apnea", "60"}, 2, false, "--apnea must be 0..59 s/min"},
        {{"play", "ecg", "--resp-rate", "20", "--resp-baseline", "101"}, 2, false, "--resp-baseline must be 0..100 %"},
        {{"play", "ecg", "--mains", "55"}, 2, false, "--mains must be one of 50, 60 or random"},
        {{"play", "ecg", "--mains", "50", "--mains-amplitude", "0.005"},
         2,
         false,
         "--mains-amplitude must be 0.01..5 mV"},
        {{"play", "ecg", "--drift-amplitude", "9"}, 2, false, "--drift-amplitude must be 1..8 mV"},
        {{"play", "ecg", "--drift-frequency", "3"}, 2, false, "--drift-frequency must be 0.05..2 Hz"},
        {{"play", "triangle", "--dynamic-range", "11"}, 2, false, "--dynamic-range must be 0..10 mV"},
        {{"play", "square", "--dynamic-range", "1", "--dynamic-range-frequency", "70"},
         2,
         false,
         "--dynamic-range-frequency must be 1..60 Hz"},
        {{"play", "triangle", "--amplitude", "9.5", "--dynamic-range", "1"}, 2, false, "exceed 5 mV together"},
        {{"play", "sine", "--baseline-reset", "70"}, 2, false, "--baseline-reset must be one of 50, 60, 80 or 100"},
        {{"play", "iec227", "--index", "10"}, 2, false, "--index must be 0..9 for iec227"},
        {{"play", "iec251", "--index", "16"}, 2, false, "--index must be 0..15"},
        {{"play", "iec247", "--pattern", "5"}, 2, false, "--pattern must be 0..4"},
        {{"play", "ane20000", "--lead", "9"}, 2, false, "--lead must be 0..8"},
        {{"play", "iec251", "--loop", "maybe"}, 2, false, "--loop must be one of on or off"},
        {{"play", "sine", "--seconds", "0"}, 2, false, "--seconds must be 0.001..10000000 s, not 0"},
        {{"scan", "sine", "--from", "10", "--to", "5"}, 2, false, "--to must lie above --from"},
        {{"scan", "sine", "--from", "0.5"}, 2, false, "--from must be 0.67..500 Hz"},
        {{"scan", "sine", "--seconds", "5"}, 2, false, "--seconds must be 10..180 s, not 5"},
        {{"scan", "sine", "--seconds", "12.5"}, 2, false, "--seconds must be a whole number 10..180 s"},
        {{"scan", "ecg", "--amplitude", "6"}, 2, false, "--amplitude must be -5..5 mV for the ECG scan"},
        {{"dump-table", "227", "10", "f.txt"}, 2, false, "the index of table 227 must be 0..9, not '10'"},
        {{"dump-table", "ane20000", "-1", "f.txt"}, 2, false, "must be 0..8"},
        {{"dump-table", "247", "x", "f.txt"}, 2, false, "the index of table 247 must be 0..4"},
        {{"plot", "x.csv", "--out", "x.svg", "--gain", "7"}, 2, false, "--gain must be one of 5, 10 or 20"},
        {{"plot", "x.csv", "--out", "x.svg", "--speed", "30"}, 2, false, "--speed must be one of 25 or 50"},
    });
}

TEST_F(OrvoctlCli, EnvironmentGivesTheGlobalOptionsAndTheCommandLineWins)
{
    // Each Check call passes its own variables: ORVO_PORT supplies the port unless --port is
    // given, and the last call overrides the default ORVO_PATH_FORMAT.
    Check({{{"info"}, 2, false, "ORVO_PORT must be a port number 0..127, not 'abc'"}}, {{"ORVO_PORT", "abc"}});
    Check({{{"info"}, 1, false, "no simulator on {dir}/ttyACM5: no such port"}}, {{"ORVO_PORT", "5"}});
    Check({{{"--port", "6", "info"}, 1, false, "no simulator on {dir}/ttyACM6: no such port"}}, {{"ORVO_PORT", "5"}});
    Check({{{"info"}, 2, false, "must hold exactly one %d"}}, {{"ORVO_PATH_FORMAT", "/tmp/no-conversion"}});
}

// Without a device the message says which ports were tried and why they failed.
TEST_F(OrvoctlCli, ConnectionFailuresExitWithOneAndNameThePortOrPath)
{
    // list reports missing ports on stdout and exits with 0, while info treats the same absence as
    // a failure with exit code 1.
    Check({
        {{"info"}, 1, false, "no simulator found: no port matches {dir}/ttyACM*"},
        {{"--port", "3", "play", "sine", "--seconds", "1"}, 1, false, "no simulator on {dir}/ttyACM3: no such port"},
        {{"--lock-dir", "/proc/orvoctl-none", "info"},
         1,
         false,
         "the lock directory /proc/orvoctl-none does not exist and cannot be made"},
        {{"list"}, 0, true, "no port matches {dir}/ttyACM*"},
    });
}

// What keeps orvoctl off a port is named instead of "no simulator found": a
// lock file another process holds, a lock file that is no regular file (a
// FIFO is never waited on), an unsafe lock folder, a port path that is no
// terminal (never written). The ports here are links to /dev/null, a
// character device that is no terminal.
TEST_F(OrvoctlCli, WhatKeepsAPortFromOrvoctlIsNamed)
{
    // Ports 0 to 2 are links to /dev/null, and port 3 is a link to a regular file.
    for (int port : {0, 1, 2})
        ASSERT_EQ(symlink("/dev/null", dir_.file("ttyACM" + std::to_string(port)).c_str()), 0);
    // The victim file's content is checked at the end to show that nothing was written through the
    // port 3 link.
    std::ofstream(dir_.file("victim")) << "keep";
    ASSERT_EQ(symlink(dir_.file("victim").c_str(), dir_.file("ttyACM3").c_str()), 0);
    // The lock file for port 0 holds this process's pid as raw bytes and stays exclusively locked
    // until the close at the end. The expected message names that pid.
    const int held = open(dir_.file("lock/korvalin.ACM0.lock").c_str(), O_RDWR | O_CREAT, 0600);
    const int pid = static_cast<int>(getpid());
    ASSERT_EQ(write(held, &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Port 1's lock file is a FIFO.
    ASSERT_EQ(mkfifo(dir_.file("lock/korvalin.ACM1.lock").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir_.file("open").c_str(), 0700), 0);
    // mkdir's mode is filtered by the umask, so chmod sets exactly 0777, which means writable by
    // all and no sticky bit.
    ASSERT_EQ(chmod(dir_.file("open").c_str(), 0777), 0);
    Check({
        {{"--port", "0", "info"},
         1,
         false,
         "no simulator on {dir}/ttyACM0: in use by process {pid} (lock file {dir}/lock/korvalin.ACM0.lock)"},
        {{"--port", "1", "info"},
         1,
         false,
         "no simulator on {dir}/ttyACM1: the lock file {dir}/lock/korvalin.ACM1.lock is a FIFO, not a regular file"},
        {{"--port", "2", "--lock-dir", dir_.file("open"), "info"},
         1,
         false,
         "no simulator on {dir}/ttyACM2: the lock folder {dir}/open is not safe: {dir}/open is writable by other "
         "users and has no sticky bit"},
        {{"--port", "3", "info"}, 1, false, "no simulator on {dir}/ttyACM3: a regular file, not a terminal"},
    });
    // The character device that is no terminal shows only once the library opened it.
    const ProcessResult list = RunOrvoctl({"list"}, Env());
    EXPECT_EQ(list.exitCode, 0) << list.err;
    for (const std::string expected :
         {"   0  {dir}/ttyACM0", "in use by process {pid} (lock file {dir}/lock/korvalin.ACM0.lock)",
          "the lock file {dir}/lock/korvalin.ACM1.lock is a FIFO", "a character device, not a terminal",
          "a regular file, not a terminal"})
        EXPECT_TRUE(Contains(list.out, Expand(expected))) << list.out;
    EXPECT_EQ(ReadFile(dir_.file("victim")), "keep");
    // Closing the descriptor releases the flock.
    close(held);
}

// Each table name writes its own table, in the text format the library reads.
TEST_F(OrvoctlCli, DumpTableWritesTheNamedTableWithItsHeader)
{
    struct TableCase {
        std::string table;
        int index;
        int rate;
        int count;
        std::string label;
        std::vector<double> firstValues;
    };
    // The integer tables are compared as value / 1000, matching the three-decimal text that
    // dump-table writes.
    auto integers = [](const int* data, int n) {
        std::vector<double> values;
        for (int i = 0; i < n; ++i)
            values.push_back(data[i] / 1000.0);
        return values;
    };
    // count and rate are overwritten by each lookup and are not used afterwards; the expected
    // rates and counts are written into the cases.
    int count = 0, rate = 0;
    const int* iec227 = GetSpecialWave227Array(3, &count, &rate);
    const int* iec251 = GetSpecialWave251Array(7, &count, &rate);
    const int* ane = GetANE20000Array(4, &count, &rate);
    const double* iec247 = GetSpecialWave247Array(IEC247_PATTERN_2, &count, &rate);
    // Only the first values of each table are compared: 400 for 227, all 1000 for iec251 and
    // ane20000, and 2000 of the 60000 for 247.
    const std::vector<TableCase> cases = {
        {"227", 3, 720, 34511, "IEC60601-2-27_3", integers(iec227, 400)},
        {"iec251", 7, 1000, 1000, "IEC60601-2-51_7", integers(iec251, 1000)},
        {"247", 2, 1000, 60000, "IEC60601-2-47_pattern2", std::vector<double>(iec247, iec247 + 2000)},
        {"ane20000", 4, 1000, 1000, "ANE20000_lead4", integers(ane, 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string path = dir_.file("table-" + c.table + ".txt");
        const ProcessResult result = RunOrvoctl({"dump-table", c.table, std::to_string(c.index), path});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto lines = Lines(ReadFile(path));
        // The file has four header lines (rate, count, "1", label) and then one line per sample.
        ASSERT_EQ(lines.size(), static_cast<size_t>(4 + c.count));
        EXPECT_EQ(lines[0], std::to_string(c.rate));
        EXPECT_EQ(lines[1], std::to_string(c.count));
        EXPECT_EQ(lines[2], "1");
        EXPECT_EQ(lines[3], c.label);
        for (size_t i = 0; i < c.firstValues.size(); ++i) {
            char expected[32];
            // %.3f gives the exact text expected, so 1234 / 1000 must appear as 1.234.
            std::snprintf(expected, sizeof expected, "%.3f", c.firstValues[i]);
            ASSERT_EQ(lines[4 + i], expected) << "sample " << i;
        }
    }
}

// What orvoctl prints is its result: a standard output that cannot be
// written (a full disk) is a failure, not a success.
TEST_F(OrvoctlCli, AnOutputThatCannotBeWrittenExitsWithOne)
{
    const std::vector<std::vector<std::string>> commands = {{"version"}, {"functions"}, {"play", "--help"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        // The shell starts with orvoctl as $0 and the command as "$@", and exec keeps orvoctl's
        // own exit code. Writes to /dev/full always fail, as on a full disk.
        std::vector<std::string> shellArgs = {"-c", "exec \"$0\" \"$@\" > /dev/full", OrvoctlPath()};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        ChildProcess child("/bin/sh", shellArgs, Env());
        const ProcessResult result = child.Wait();
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(Contains(result.err, "orvoctl: cannot write the output: ")) << result.err;
    }
}

// The completion scripts are made from the command table: completing in a
// real bash and zsh gives the commands, the function names and each
// command's options.
TEST_F(OrvoctlCli, CompletionScriptsCompleteCommandsFunctionsAndOptions)
{
    struct Case {
        std::string line;  // the words typed, the last being completed
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"orvoctl pl", {"play", "play-record", "plot"}},
        {"orvoctl --port 3 play ec", {"ecg", "ecg-no-p"}},
        {"orvoctl play ecg --pacing-a", {"--pacing-amplitude"}},
        {"orvoctl scan ", {"sine", "ecg"}},
        {"orvoctl --ser", {"--serial"}},
        {"orvoctl help sc", {"scan"}},
    };
    // Each script is fetched once and saved, then sourced separately for every case.
    const std::string bashScript = RunOrvoctl({"completion", "bash"}).out;
    const std::string zshScript = RunOrvoctl({"completion", "zsh"}).out;
    ASSERT_TRUE(Contains(bashScript, "complete -o filenames -F _orvoctl orvoctl"));
    std::ofstream(dir_.file("bash.sh")) << bashScript;
    std::ofstream(dir_.file("_orvoctl")) << zshScript;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A bash emulation of completion. COMP_WORDS is split from the line, an empty word is
        // added when the line ends in a space so the next word is completed, and COMP_CWORD points
        // at the last word.
        const std::string bash = "source " + dir_.file("bash.sh") + "; COMP_LINE='" + c.line +
                                 "'; read -ra COMP_WORDS <<< \"$COMP_LINE\"; [[ $COMP_LINE == *' ' ]] && "
                                 "COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _orvoctl; "
                                 "printf '%s\\n' \"${COMPREPLY[@]}\"";
        ChildProcess bashChild("/bin/bash", {"-c", bash});
        const ProcessResult fromBash = bashChild.Wait();
        // zsh: the function run as the completion system would, with compadd
        // and _files standing in for the system's own.
        const std::string zsh = "compdef() { :; }; compadd() { [[ $1 == -- ]] && shift; local w; for w; do "
                                "[[ $w == $PREFIX* ]] && print -r -- $w; done; }; _files() { :; }; source " +
                                dir_.file("_orvoctl") +
                                "; words=(${(z)LINE}); [[ $LINE == *' ' ]] && words+=(''); "
                                "CURRENT=${#words}; PREFIX=${words[CURRENT]}; _orvoctl";
        // The line is passed through the environment as LINE, so it needs no quoting inside the
        // script.
        ChildProcess zshChild("/usr/bin/zsh", {"-f", "-c", zsh}, {{"LINE", c.line}});
        const ProcessResult fromZsh = zshChild.Wait();
        for (const std::string& word : c.expected) {
            // Padding with a newline on each side makes each expected word match a whole output
            // line, not just part of a longer candidate.
            EXPECT_TRUE(Contains("\n" + fromBash.out, "\n" + word + "\n")) << "bash: " << fromBash.out << fromBash.err;
            EXPECT_TRUE(Contains("\n" + fromZsh.out, "\n" + word + "\n")) << "zsh: " << fromZsh.out << fromZsh.err;
        }
    }
}

// orvo-sim as the README starts it on a fresh machine: its folder is made
// owner-only, --serial sets what it reports, and every failure says why.
TEST_F(OrvoctlCli, OrvoSimMakesItsFolderTakesASerialAndSaysWhyItFails)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string expected;  // on stdout for 0, else on stderr
    };
    const Case cases[] = {
        {{"--help"}, 0, "  --serial SERIAL       the serial number it reports"},
        {{"--dir", dir_.file("missing/deeper"), "--port", "0"},
         1,
         "orvo-sim: cannot make the folder " + dir_.file("missing/deeper") + ": No such file or directory"},
        {{"--dir", dir_.file("fresh"), "--port", "0", "--serial", "ZRN0A3F-07004"},
         2,
         "--serial must look like ZRN0A3F-070042, not 'ZRN0A3F-07004'"},
        {{"--dir", dir_.file("lock"), "--port", "0", "--record", dir_.file("missing/x.csv")},
         1,
         "cannot publish " + dir_.file("lock") + "/ttyACM0 or write " + dir_.file("missing/x.csv") +
             ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ChildProcess sim(OrvoSimPath(), c.args);
        const ProcessResult result = sim.Wait();
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_TRUE(Contains(c.exitCode == 0 ? result.out : result.err, c.expected)) << result.out << result.err;
    }
    // A real run: the simulator is expected to publish its port path within 5000 ms, leave its
    // folder owner-only, report the given serial number to list, and exit with 0 on SIGTERM.
    ChildProcess sim(OrvoSimPath(), {"--dir", dir_.file("fresh"), "--port", "2", "--serial", "ZRN12CD-050123"});
    ASSERT_TRUE(sim.WaitForOutput(dir_.file("fresh/ttyACM2"), 5000));
    struct stat info {};
    ASSERT_EQ(stat(dir_.file("fresh").c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    const ProcessResult listed = RunOrvoctl({"--path-format", dir_.file("fresh/ttyACM%d"), "list"}, Env());
    EXPECT_TRUE(Contains(listed.out, "simulator ZRN12CD-050123")) << listed.out << listed.err;
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait().exitCode, 0);
}

TEST_F(OrvoctlCli, DumpTableToAnUnwritablePathFails)
{
    // The parent folders do not exist, so the file cannot be created and dump-table exits with 1.
    const ProcessResult result = RunOrvoctl({"dump-table", "251", "0", dir_.file("missing/dir/f.txt")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("cannot create " + dir_.file("missing/dir/f.txt") + ": No such file or directory"),
              std::string::npos)
        << result.err;
}

// A build without liborvo_recordings (no EDFlib, or ORVO_BUILD_RECORDINGS
// off) has the commands and their help, and says what is missing.
TEST_F(OrvoctlCli, RecordingCommandsNeedTheRecordingsLibrary)
{
#if !ORVOCTL_WITH_RECORDINGS
    // For each recording command, its help still works with exit code 0, while running it exits
    // with 1 and names the missing library.
    for (const char* command : {"record-info", "play-record", "record"})
        Check({{{command, "--help"}, 0, true, "usage: orvoctl " + std::string(command)},
               {{command, "100s.hea"},
                1,
                false,
                command + std::string(" needs liborvo_recordings, which this orvoctl")}});
#else
    GTEST_SKIP() << "orvoctl_recordings_test covers these commands in this build";
#endif
}

}  // namespace
}  // namespace orvo::test
