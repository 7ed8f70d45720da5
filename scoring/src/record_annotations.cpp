/*
 * Reads the annotations of a WFDB record or an EDF+ file through the ORVORec library into
 * Annotations. ReadRecord opens the record and takes the record's end from its segments. It then
 * converts each annotation's onset to Nanos, failing on a time out of range, and turns EDF text or
 * rhythm-change text into a code and label before AddAnnotation. Finally it sorts every list by
 * time. Library failures become scoring error codes through FailFromRecordings. The record handle
 * closes itself on every path, including a throw.
 */
#include "scoring/record_annotations.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "orvo_recordings.h"
#include "scoring/beat_classes.h"
#include "scoring/error.h"

namespace orvo::score {

namespace {

struct RecordCloser {
    void operator()(ORVORecord* record) const { ORVORecClose(record); }
};
using RecordPtr = std::unique_ptr<ORVORecord, RecordCloser>;

[[noreturn]] void FailFromRecordings()
{
    // Only open, format and memory failures keep their kind; every other library code is reported
    // as a data error.
    const int code = ORVORecLastErrorCode();
    const int mapped = code == ORVOREC_E_OPEN     ? ORVOSCORE_E_OPEN
                       : code == ORVOREC_E_FORMAT ? ORVOSCORE_E_FORMAT
                       : code == ORVOREC_E_MEMORY ? ORVOSCORE_E_MEMORY
                                                  : ORVOSCORE_E_DATA;
    Fail(mapped, ORVORecLastError());
}

bool IsBlank(char c)
{
    return c == '\0' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The first word of text from a position on ("" when none); NUL bytes, which
// some WFDB files keep at the end of an auxiliary text, count as blanks.
std::string FirstWord(const std::string& text, size_t from = 0)
{
    // A start past the end is clamped, so the result is "" for it as well as for all-blank text.
    size_t begin = std::min(from, text.size());
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !IsBlank(text[end]))
        ++end;
    return text.substr(begin, end - begin);
}

// Whether text holds one word and nothing else.
bool IsOneWord(const std::string& text)
{
    const std::string word = FirstWord(text);
    // Text before the first word is all blanks, so find lands on that word. For all-blank text the
    // word is "" and is found at 0, so the answer is true. "N  " gives true and "N x" gives false.
    const size_t end = text.find(word) + word.size();
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), IsBlank);
}

// Where the record ends: the end of its last segment (EDF+D files have gaps);
// unknown for a record without signals.
std::optional<Nanos> RecordEnd(const ORVORecord* record, const ORVORecInfo& info)
{
    // Unreadable segments are skipped. No signals, an end of zero or less, or an end ToNanos
    // cannot convert all leave the end unknown.
    double end = 0.0;
    for (int s = 0; s < info.segmentCount; ++s) {
        ORVORecSegment segment{};
        if (ORVORecGetSegment(record, s, &segment) == ORVOREC_OK)
            end = std::max(end, segment.onset + segment.duration);
    }
    Nanos nanos = 0;
    if (info.signalCount == 0 || end <= 0.0 || !ToNanos(end, nanos))
        return std::nullopt;
    return nanos;
}

Annotations ReadRecord(const std::string& path, const ORVORecOpenOptions* options, const std::string& source)
{
    // RecordPtr closes the record even when a Fail below throws.
    const RecordPtr record(ORVORecOpen(path.c_str(), options));
    if (!record)
        FailFromRecordings();
    ORVORecInfo info{};
    ORVORecGetInfo(record.get(), &info);
    Annotations annotations;
    annotations.source = source;
    annotations.recording = path;
    annotations.recordEnd = RecordEnd(record.get(), info);
    for (int64_t i = 0; i < info.annotationCount; ++i) {
        ORVORecAnnotation read{};
        ORVORecGetAnnotation(record.get(), i, &read);
        Nanos time = 0;
        // The message numbers annotations from 1.
        if (!ToNanos(read.onset, time))
            Fail(ORVOSCORE_E_DATA, source + ": annotation " + std::to_string(i + 1) + " lies at " +
                                       std::to_string(read.onset) + " s, outside 0.." +
                                       std::to_string(static_cast<int64_t>(ORVOSCORE_MAX_TIME_S)) + " s");
        int code = read.code;
        std::string label;
        // Code 0 marks free EDF text to be parsed. For a rhythm change, the label is the first
        // word after as many characters as the code's mnemonic has: with mnemonic "+", the text
        // "+(AFIB" gives "(AFIB".
        if (code == 0)
            ParseEdfText(read.text, code, label);
        else if (code == RhythmChangeCode())
            label = FirstWord(read.text, std::string(ORVORecAnnotationCodeName(code)).size());
        AddAnnotation(annotations, time, code, label);
    }
    // The file's order need not be time order; the sort is stable, so annotations at equal times
    // keep that order.
    SortByTime(annotations);
    return annotations;
}

}  // namespace

void ParseEdfText(const std::string& text, int& code, std::string& label)
{
    const std::string word = FirstWord(text);
    label.clear();
    code = 0;
    // A word that starts with "(" and has more characters becomes a rhythm change labelled with
    // the whole word; "(" alone does not.
    if (word.size() > 1 && word[0] == '(') {
        code = RhythmChangeCode();
        label = word;
    } else if (const int found = CodeOfMnemonic(word); found > 0 && IsOneWord(text)) {
        code = found;
    }
}

Annotations ReadWfdbAnnotations(const std::string& headerPath, const std::string& annotator)
{
    ORVORecOpenOptions options;
    ORVORecDefaultOpenOptions(&options);
    // The name must leave room for the terminating NUL in the fixed array.
    if (annotator.empty() || annotator.size() >= sizeof options.annotator)
        Fail(ORVOSCORE_E_FORMAT, headerPath + ": annotator '" + annotator + "' is not 1.." +
                                     std::to_string(sizeof options.annotator - 1) + " characters long");
    std::copy(annotator.begin(), annotator.end(), options.annotator);
    options.annotator[annotator.size()] = '\0';
    options.skipChecksums = 1;  // only the annotations are read, not the samples
    // The source name replaces the header's extension with the annotator: "100.hea" and "atr" give
    // "100.atr". A path without a dot is kept whole, with "." and the annotator appended.
    const size_t dot = headerPath.rfind('.');
    return ReadRecord(headerPath, &options, headerPath.substr(0, dot) + "." + annotator);
}

Annotations ReadEdfAnnotations(const std::string& path)
{
    // No open options are passed, and the file's own path names it in messages.
    return ReadRecord(path, nullptr, path);
}

}  // namespace orvo::score
