// One function per command; each returns the exit code or throws.
#pragma once

#include <string>
#include <vector>

#include "orvoctl/global_options.h"
#include "orvoctl/option_parser.h"

namespace orvoctl {

int RunList(const GlobalOptions& options);
int RunInfo(const GlobalOptions& options);
int RunFunctions(const GlobalOptions& options);
int RunPlay(const GlobalOptions& options);
int RunScan(const GlobalOptions& options);
int RunStandalone(const GlobalOptions& options);
int RunStore(const GlobalOptions& options);
int RunStop(const GlobalOptions& options);
int RunPlot(const GlobalOptions& options);
int RunRecordInfo(const GlobalOptions& options);
int RunPlayRecord(const GlobalOptions& options);
int RunRecord(const GlobalOptions& options);
int RunDumpTable(const GlobalOptions& options);
int RunVersion(const GlobalOptions& options);
int RunRun(const GlobalOptions& options);      // with liborvo_rhythms only
int RunRhythms(const GlobalOptions& options);  // with liborvo_rhythms only
int RunRhythm(const GlobalOptions& options);   // with liborvo_rhythms only
int RunScore(const GlobalOptions& options);    // with liborvo_scoring only

const std::vector<OptionRule>& ScanOptionRules();
const std::vector<OptionRule>& PlotOptionRules();
const std::vector<OptionRule>& RunOptionRules();
const std::vector<OptionRule>& RhythmsOptionRules();
// The options of rhythm NAME: its settings, then --seconds, --out and --plot.
std::vector<OptionRule> RhythmOptionRules(const std::string& rhythm);
std::string ScoreHelp(const std::vector<std::string>& args);

// Throws UsageError when a command that takes no options or words got some.
void ExpectNoArguments(const GlobalOptions& options);

}  // namespace orvoctl
