/*
 * Turns a path into Annotations by its form. A folder is read as a report folder. Otherwise the
 * suffix, compared lower-cased, picks the WFDB header, EDF/BDF/REC or CSV reader, and any other
 * suffix is taken as the annotator of a WFDB annotation file whose header sits beside it. For a
 * report's annotations.csv, the recording found next to it is attached.
 */
#include "scoring/annotation_source.h"

#include "scoring/csv_annotations.h"
#include "scoring/error.h"
#include "scoring/record_annotations.h"
#include "scoring/text.h"
#include "scoring/text_file.h"

namespace orvo::score {

namespace {

// What a report folder of a test sequence holds.
const char* const kReportRecord = "recording";
const char* const kReportAnnotations = "annotations.csv";

// The suffix after the last '.' of the file name ("" when none), as written.
std::string SuffixOf(const std::string& path)
{
    // A dot must come after the start of the file name. "d/100.atr" gives "atr", "a.b/file" gives
    // "", and "x/.atr" gives "" because the dot sits at the name's start.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= nameStart)
        return "";
    return path.substr(dot + 1);
}

// The folder a path lies in ("." for a bare file name).
std::string FolderOf(const std::string& path)
{
    // A file directly under the root gives "", so the callers' joining "/" lands at the root.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool IsReportAnnotations(const std::string& path)
{
    // The whole file name must equal annotations.csv exactly, with case kept, so "Annotations.csv"
    // is read as a plain CSV.
    const size_t slash = path.rfind('/');
    return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, kReportAnnotations) == 0;
}

// A CSV file; a report's annotations.csv with the report's recording.
Annotations ReadCsvFile(const std::string& path)
{
    Annotations annotations = ReadCsvAnnotations(path);
    if (!IsReportAnnotations(path))
        return annotations;
    // .hea is tried before .edf. With neither present, the recording stays as the CSV reader left
    // it.
    const std::string record = FolderOf(path) + "/" + kReportRecord;
    if (IsRegularFile(record + ".hea"))
        annotations.recording = record + ".hea";
    else if (IsRegularFile(record + ".edf"))
        annotations.recording = record + ".edf";
    return annotations;
}

Annotations ReadReportFolder(const std::string& folder)
{
    const std::string record = folder + "/" + kReportRecord;
    // The WFDB pair takes precedence over the CSV, and both .hea and .atr must exist.
    if (IsRegularFile(record + ".hea") && IsRegularFile(record + ".atr"))
        return ReadWfdbAnnotations(record + ".hea", "atr");
    if (IsRegularFile(folder + "/" + kReportAnnotations))
        return ReadCsvFile(folder + "/" + kReportAnnotations);
    Fail(ORVOSCORE_E_FORMAT, folder + ": a folder without " + kReportRecord + ".hea and .atr or " + kReportAnnotations +
                                 " (a report of orvoctl run)");
}

Annotations ReadWfdbAnnotationFile(const std::string& path, const std::string& annotator)
{
    if (!IsRegularFile(path))
        Fail(ORVOSCORE_E_OPEN, path + ": no such regular file");
    // Only the annotator is cut off, and the dot stays, so "100.atr" with annotator "atr" gives
    // "100.hea".
    const std::string header = path.substr(0, path.size() - annotator.size()) + "hea";
    if (!IsRegularFile(header))
        Fail(ORVOSCORE_E_FORMAT, path + ": no record header " + header +
                                     " beside it (a WFDB annotation file needs it for the sampling rate; "
                                     "a CSV file is read as one when named .csv)");
    return ReadWfdbAnnotations(header, annotator);
}

}  // namespace

Annotations ReadAnnotations(const std::string& path)
{
    if (path.empty())
        Fail(ORVOSCORE_E_ARGUMENT, "no path");
    if (IsFolder(path))
        return ReadReportFolder(path);
    const std::string suffix = SuffixOf(path);
    // Only the lower-cased copy is compared; the suffix as written is passed on as the annotator
    // name.
    const std::string lower = Lower(suffix);
    if (lower == "hea")
        return ReadWfdbAnnotations(path, "atr");
    if (lower == "edf" || lower == "bdf" || lower == "rec")
        return ReadEdfAnnotations(path);
    if (lower == "csv")
        return ReadCsvFile(path);
    if (suffix.empty())
        Fail(ORVOSCORE_E_FORMAT, path + ": not annotations this library reads (a report folder, NAME.hea, "
                                        "NAME.edf, NAME.csv or a WFDB annotation file such as NAME.atr)");
    return ReadWfdbAnnotationFile(path, suffix);
}

}  // namespace orvo::score
