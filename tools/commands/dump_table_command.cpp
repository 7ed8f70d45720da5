// dump-table TABLE INDEX FILE: one standard waveform as a text file that the
// library's text loader (and so play file --file) reads back.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "orvo.h"
#include "orvoctl/commands.h"
#include "orvoctl/errors.h"
#include "orvoctl/library_path.h"
#include "orvoctl/option_parser.h"
#include "orvoctl/progress.h"
#include "orvoctl/stand_in_tables.h"

namespace orvoctl {

namespace {

enum class Table { Iec227, Iec251, Iec247, Ane20000 };

// One row per table. count bounds INDEX to 0..count-1, and label is the prefix of the channel name
// written to the file.
struct TableInfo {
    Table table;
    int function;        // the output function that plays it
    const char* number;  // "227"
    const char* name;    // the function name
    int count;           // waveforms
    const char* label;   // the channel name in the file
};

// FindTable matches either number or name, so "227" and "iec227" pick the same row.
const TableInfo kTables[] = {
    {Table::Iec227, FUNC_IEC227, "227", "iec227", 10, "IEC60601-2-27_"},
    {Table::Iec251, FUNC_IEC251, "251", "iec251", 16, "IEC60601-2-51_"},
    {Table::Iec247, FUNC_IEC247, "247", "iec247", 5, "IEC60601-2-47_pattern"},
    {Table::Ane20000, FUNC_ANE20000, "ane20000", "ane20000", 9, "ANE20000_lead"},
};

const TableInfo& FindTable(const std::string& word)
{
    for (const auto& table : kTables)
        if (word == table.number || word == table.name)
            return table;
    throw UsageError("unknown table '" + word + "': dump-table takes 227, 251, 247 or ane20000");
}

int Dump(const TableInfo& table, int index, const std::string& path)
{
    // The index is appended to the label, so table 227 with index 3 writes the channel
    // IEC60601-2-27_3.
    const std::string label = table.label + std::to_string(index);
    const std::wstring wide = LibraryPath(path);
    int count = 0;
    int rate = 0;
    // Table 247 comes back as doubles and is written through OutputRaw. The other tables come back
    // as ints and go through DumpStandardWaveform.
    if (table.table == Table::Iec247) {
        // The index was already checked against count (5 for this table) before it is cast to a
        // pattern.
        const double* data = GetSpecialWave247Array(static_cast<IEC247_PATTERN>(index), &count, &rate);
        return OutputRaw(rate, count, data, label.c_str(), wide.c_str());
    }
    const int* data = table.table == Table::Iec227   ? GetSpecialWave227Array(index, &count, &rate)
                      : table.table == Table::Iec251 ? GetSpecialWave251Array(index, &count, &rate)
                                                     : GetANE20000Array(index, &count, &rate);
    return DumpStandardWaveform(const_cast<int*>(data), count, rate, label.c_str(), wide.c_str());
}

}  // namespace

int RunDumpTable(const GlobalOptions& options)
{
    const auto& args = options.args;
    if (args.size() != 3)
        throw UsageError("dump-table needs TABLE INDEX FILE (see orvoctl dump-table --help)");
    const TableInfo& table = FindTable(args[0]);
    long index = 0;
    // The index must parse as a whole number and lie in 0..count-1. For table 251 that is 0..15,
    // so "16" or "x" is refused with that range.
    if (!ParseWholeNumber(args[1], index) || index < 0 || index >= table.count)
        throw UsageError("the index of table " + args[0] + " must be 0.." + std::to_string(table.count - 1) +
                         ", not '" + args[1] + "'");
    int result = 0;
    int error = 0;
    {
        // The ticker lives only in this block, so it ends before any error or success message is
        // printed.
        ProgressTicker ticker("writing " + args[2]);
        // errno is cleared before Dump and read straight after it, so a system reason is appended
        // only when the write set errno.
        errno = 0;
        result = Dump(table, static_cast<int>(index), args[2]);
        error = errno;
    }
    const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : std::string();
    // An open failure gets its own message. Any other nonzero result is reported with its number.
    if (result == ORVO_DUMP_ERR_OPEN)
        throw DeviceError("cannot create " + args[2] + reason);
    if (result != 0)
        throw DeviceError("writing " + args[2] + " failed (" + std::to_string(result) + ")" + reason);
    // Reached only after a successful write.
    NoteStandInFunction(table.function);
    std::printf("wrote %s waveform %ld to %s\n", table.name, index, args[2].c_str());
    return kExitOk;
}

}  // namespace orvoctl
