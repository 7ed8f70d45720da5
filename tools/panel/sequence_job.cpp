/*
 * Lists the sequence files of a folder, takes an uploaded sequence, and plays one sequence at a
 * time on a thread of its own, keeping its progress where Status can read it. Run checks and loads
 * the sequence, suspends the output and hands the loaded sequence to Play on the job's thread.
 * Play runs it through the library and resumes the output when the run ends. The library's
 * progress callback writes step and time under mutex_ and polls stopAsked_, so Stop only sets that
 * flag. Reap joins a finished thread before the next Run may start one.
 */
#include "orvoctl/panel/sequence_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "orvo_rhythms.h"
#include "orvoctl/errors.h"

namespace orvoctl::panel {

namespace {

// Lets a unique_ptr free a sequence through the library's own free call.
struct SequenceFree {
    void operator()(ORVORhySequence* sequence) const { ORVORhySequenceFree(sequence); }
};
using SequencePtr = std::unique_ptr<ORVORhySequence, SequenceFree>;

// Takes names longer than ".json" that end in it, do not start with a dot and hold no slash. So
// "a.json" passes, while ".json", ".a.json" and "x/a.json" fail, and a file argument cannot name a
// path through a slash.
bool IsSequenceFile(const std::string& name)
{
    const std::string extension = ".json";
    return name.size() > extension.size() && name[0] != '.' &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0 &&
           name.find('/') == std::string::npos;
}

// The same four fields go into each ListSequences entry and into the reply to Upload.
nlohmann::json Describe(const ORVORhySequence* sequence)
{
    ORVORhySequenceInfo info{};
    ORVORhySequenceGetInfo(sequence, &info);
    return {
        {"name", info.name}, {"description", info.description}, {"steps", info.stepCount}, {"seconds", info.seconds}};
}

// A load failure becomes a UsageError carrying the library's last error text.
SequencePtr Load(const std::string& path)
{
    SequencePtr sequence(ORVORhySequenceLoad(path.c_str()));
    if (!sequence)
        throw UsageError(ORVORhyLastError());
    return sequence;
}

}  // namespace

// A folder that cannot be opened gives an empty array, not an error. Files that fail to load are
// left out of the list rather than failing the whole list.
nlohmann::json ListSequences(const std::string& directory)
{
    nlohmann::json list = nlohmann::json::array();
    DIR* folder = opendir(directory.c_str());
    if (folder == nullptr)
        return list;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        struct stat info {};
        // With AT_SYMLINK_NOFOLLOW a link is examined itself, so S_ISREG drops links and keeps
        // only plain files.
        if (IsSequenceFile(entry->d_name) && fstatat(dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            names.push_back(entry->d_name);
    }
    closedir(folder);
    // Sorting gives the list a fixed order, whatever order readdir returns.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        SequencePtr sequence(ORVORhySequenceLoad((directory + "/" + name).c_str()));
        if (!sequence)
            continue;
        nlohmann::json entry = Describe(sequence.get());
        entry["file"] = name;
        list.push_back(entry);
    }
    return list;
}

// Keeps a reference to the output, so that object must outlive the job.
SequenceJob::SequenceJob(OutputControl& output, std::string sequencesDir, std::string reportRoot)
    : output_(output), sequencesDir_(std::move(sequencesDir)), reportRoot_(std::move(reportRoot))
{}

// Sets the stop flag before the join, so a running sequence ends at its next progress callback and
// the thread finishes before the members go away.
SequenceJob::~SequenceJob()
{
    Stop();
    if (thread_.joinable())
        thread_.join();
}

// Parsing only checks the text: the text itself is kept and Run parses it again. An upload that
// fails throws before uploaded_ changes, so the previous upload stays.
nlohmann::json SequenceJob::Upload(const std::string& json)
{
    SequencePtr sequence(ORVORhySequenceParse(json.c_str(), "the uploaded sequence"));
    if (!sequence)
        throw UsageError(ORVORhyLastError());
    std::lock_guard<std::mutex> lock(mutex_);
    uploaded_ = json;
    return Describe(sequence.get());
}

void SequenceJob::Run(const std::string& file)
{
    // Joins a thread that has finished, so assigning thread_ below never replaces a thread that is
    // still joinable.
    Reap();
    if (running_.load())
        throw UsageError("a sequence is running: stop it first");
    SequencePtr sequence;
    // An empty file name selects the uploaded sequence.
    if (file.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (uploaded_.empty())
            throw UsageError("no sequence was uploaded");
        sequence.reset(ORVORhySequenceParse(uploaded_.c_str(), "the uploaded sequence"));
    } else {
        if (!IsSequenceFile(file))
            throw UsageError("'" + file + "' is no sequence file of the panel's folder");
        sequence = Load(sequencesDir_ + "/" + file);
    }
    // Also catches an uploaded text that no longer parses.
    if (!sequence)
        throw UsageError(ORVORhyLastError());
    // Suspended here, before the thread starts. Play resumes the output after the run, whatever
    // code the run returns.
    output_.Suspend();
    ORVORhySequenceInfo info{};
    ORVORhySequenceGetInfo(sequence.get(), &info);
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Each run gets the next number, giving run-1, run-2 and so on. Play builds the report
        // link from runs_.
        folder = reportRoot_ + "/run-" + std::to_string(++runs_);
        name_ = info.name;
        step_ = 0;
        stepCount_ = info.stepCount;
        seconds_ = 0.0;
        totalSeconds_ = info.seconds;
        outcome_.clear();
        report_.clear();
    }
    // Cleared before running_ is set, so a Stop that came before this run does not end it.
    stopAsked_.store(false);
    running_.store(true);
    // Ownership passes to Play, which wraps the pointer again.
    thread_ = std::thread(&SequenceJob::Play, this, sequence.release(), folder);
}

void SequenceJob::Play(ORVORhySequence* sequence, std::string folder)
{
    const SequencePtr owned(sequence);
    ORVORhyRunOptions options{};
    options.reportDirectory = folder.c_str();
    options.user = this;
    // A lambda without captures so it converts to a plain callback; the job comes back through
    // user. Returning 1 asks the library to stop the run.
    options.progress = [](const ORVORhyProgress* progress, void* user) {
        auto* job = static_cast<SequenceJob*>(user);
        std::lock_guard<std::mutex> lock(job->mutex_);
        job->step_ = progress->step;
        job->seconds_ = progress->seconds;
        return job->stopAsked_.load() ? 1 : 0;
    };
    ORVORhyRunResult result{};
    const int code = ORVORhyRunSequence(sequence, &options, &result);
    const std::string message = code == ORVORHY_OK ? "done" : ORVORhyLastError();
    output_.Resume();
    std::lock_guard<std::mutex> lock(mutex_);
    // A library stop shows as "stopped"; otherwise the outcome is "done" or the error text.
    outcome_ = code == ORVORHY_E_STOPPED ? "stopped" : message;
    seconds_ = result.seconds;
    // A link is given only when the library reports a report path that is not empty.
    if (result.reportPath[0] != '\0')
        report_ = "/report/" + std::to_string(runs_) + "/index.html";
    // Cleared under mutex_ after the outcome, so Status never sees a finished run without its
    // outcome.
    running_.store(false);
}

void SequenceJob::Stop()
{
    stopAsked_.store(true);
}

// Joins only once Play has cleared running_, so it does not wait on a run.
void SequenceJob::Reap()
{
    if (!running_.load() && thread_.joinable())
        thread_.join();
}

nlohmann::json SequenceJob::Status() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {{"running", running_.load()}, {"name", name_},          {"step", step_},       {"steps", stepCount_},
            {"seconds", seconds_},        {"total", totalSeconds_}, {"outcome", outcome_}, {"report", report_}};
}

std::string SequenceJob::RunFolder(int run) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Gives the folder of a run that was started, else an empty string: with runs_ = 3, run 3
    // gives "run-3" and run 4 gives "".
    return run >= 1 && run <= runs_ ? reportRoot_ + "/run-" + std::to_string(run) : "";
}

}  // namespace orvoctl::panel
