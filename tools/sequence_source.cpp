/*
 * Finds rhythm sequence files for a word given on the command line. "-" is read from standard
 * input with a size limit, a path-like or existing name is loaded as a file, and any other word is
 * looked up among the .json files of the shipped folders. Every result goes through Checked, which
 * turns a null sequence into a DeviceError carrying the library's last error. ShippedSequences
 * scans the folders in priority order, so a name found in an earlier folder hides the same name
 * later.
 */
#include "orvoctl/sequence_source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "orvoctl/errors.h"

namespace orvoctl {

namespace {

namespace fs = std::filesystem;

// 4 << 20 is 4194304 bytes.
constexpr size_t kMaxSequenceBytes = 4 << 20;  // as the library's limit for files

std::vector<fs::path> ShippedFolders()
{
    std::vector<fs::path> folders;
    if (const char* chosen = std::getenv("ORVO_SEQUENCES"); chosen != nullptr && chosen[0] != '\0')
        folders.emplace_back(chosen);
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.push_back(program.parent_path().parent_path() / "share" / "orvo" / "sequences");
    folders.emplace_back(ORVOCTL_SEQUENCES_DIR);
    return folders;
}

// Standard input, bounded: a sequence is at most 4 MB.
std::string ReadStandardInput()
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        text.append(buffer, got);
        // The size is checked after each block, so at most one 64 KB block past the limit is ever
        // held.
        if (text.size() > kMaxSequenceBytes)
            throw DeviceError("standard input: larger than 4 MB");
        // A short read means end of file or an error; ferror below tells them apart.
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(stdin))
        throw DeviceError("standard input: cannot be read");
    return text;
}

bool LooksLikePath(const std::string& word)
{
    // Counts a slash, or a .json ending with at least one character before it.
    return word.find('/') != std::string::npos || (word.size() > 5 && word.compare(word.size() - 5, 5, ".json") == 0);
}

SequencePtr Checked(ORVORhySequence* sequence)
{
    if (sequence == nullptr)
        throw DeviceError(ORVORhyLastError());
    return SequencePtr(sequence);
}

}  // namespace

std::vector<ShippedSequence> ShippedSequences()
{
    std::vector<ShippedSequence> found;
    for (const fs::path& folder : ShippedFolders()) {
        std::error_code error;
        std::vector<ShippedSequence> here;
        // Because an error_code is passed, a missing folder yields no entries instead of throwing.
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const fs::path& path = entry.path();
            if (path.extension() != ".json" || !entry.is_regular_file(error))
                continue;
            const std::string name = path.stem().string();
            // Names are checked only against earlier folders, so the first folder holding a name
            // wins.
            if (std::none_of(found.begin(), found.end(), [&](const ShippedSequence& s) { return s.name == name; }))
                here.push_back({name, path.string()});
        }
        found.insert(found.end(), here.begin(), here.end());
    }
    std::sort(found.begin(), found.end(),
              [](const ShippedSequence& a, const ShippedSequence& b) { return a.name < b.name; });
    return found;
}

SequencePtr LoadSequenceArgument(const std::string& word)
{
    if (word == "-")
        return Checked(ORVORhySequenceParse(ReadStandardInput().c_str(), "standard input"));
    // Anything path-like or existing is loaded as a file before shipped names are tried, so a
    // local file wins over a shipped sequence of the same name.
    if (LooksLikePath(word) || access(word.c_str(), F_OK) == 0)
        return Checked(ORVORhySequenceLoad(word.c_str()));
    for (const ShippedSequence& shipped : ShippedSequences())
        if (shipped.name == word)
            return Checked(ORVORhySequenceLoad(shipped.path.c_str()));
    throw UsageError("no sequence file '" + word + "' and no shipped sequence of that name (orvoctl run --list)");
}

}  // namespace orvoctl
