/*
 * Reads and writes WFDB annotation files. Each annotation is a stream of little-endian 16-bit
 * words, with a code in the top 6 bits and a 10-bit field in the rest. ParseMitAnnotations walks
 * the words with WordReader and adds up time steps into absolute sample times. Pseudo-codes (SKIP,
 * NUM, SUB, CHN, AUX) change the time or the most recent annotation, and the first annotation may
 * be a note giving the tick rate. EncodeMitAnnotations writes the reverse: time steps, SKIP words
 * where a step does not fit, subtype and aux words, and a terminating zero word. MitCodeName,
 * MitCodeOf and IsBeatCode map between codes and the mnemonic table.
 */
#include "recordings/mit_annotations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "recordings/error.h"
#include "recordings/text.h"

namespace orvo::rec {

namespace {

// A word is code << 10 | field. For example, code 1 with step 5 is 0x0405.
constexpr int kCodeShift = 10;
constexpr unsigned kTimeMask = 0x3FF;
constexpr int kMaxCode = 49;          // highest annotation code (ACMAX)
constexpr int kSkip = 59;             // next two words: a 32-bit time increment
constexpr int kNum = 60;              // the number field of the annotation that follows
constexpr int kSub = 61;              // its subtype
constexpr int kChn = 62;              // its channel
constexpr int kAux = 63;              // auxiliary bytes, length in the time field
// Aux text longer than this is cut to 255 bytes, both when reading and when writing.
constexpr size_t kMaxAuxBytes = 255;  // WFDB's limit
constexpr const char* kResolutionNote = "## time resolution: ";

const char* const kNames[] = {
    "",  "N",  "L", "R", "a", "V", "F", "J", "A", "S", "E", "j", "/", "Q", "~", "",  "|", "",  "s", "T", "*",
    "D", "\"", "=", "p", "B", "^", "t", "+", "u", "?", "!", "[", "]", "e", "n", "@", "x", "f", "(", ")", "r",
};

// Reads words and padded text from the byte buffer and throws ORVOREC_E_DATA when a read would
// pass the end. It refers to the buffer and name without copying, so both must outlive the reader.
class WordReader {
public:
    WordReader(const Bytes& bytes, const std::string& where) : bytes_(bytes), where_(where) {}
    bool AtEnd() const { return at_ >= bytes_.size(); }
    unsigned Word()
    {
        if (at_ + 2 > bytes_.size())
            Fail(ORVOREC_E_DATA, where_ + ": ends inside an annotation at byte " + std::to_string(at_));
        // Little-endian: the low byte comes first.
        const unsigned word = bytes_[at_] | static_cast<unsigned>(bytes_[at_ + 1]) << 8;
        at_ += 2;
        return word;
    }
    std::string Text(size_t length)
    {
        if (length > bytes_.size() - at_)
            Fail(ORVOREC_E_DATA, where_ + ": auxiliary text runs past the end at byte " + std::to_string(at_));
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), length);
        // Text is padded to an even length. A 3-byte text moves the reader on by 4 bytes, and the
        // clamp below covers a pad byte missing at the end of the file.
        at_ += length + (length & 1);  // padded to whole words
        if (at_ > bytes_.size())
            at_ = bytes_.size();
        // The text ends at its first NUL byte, if it has one.
        const size_t nul = text.find('\0');
        return nul == std::string::npos ? text : text.substr(0, nul);
    }
    size_t position() const { return at_; }

private:
    const Bytes& bytes_;
    const std::string& where_;
    size_t at_ = 0;
};

}  // namespace

MitAnnotations ParseMitAnnotations(const Bytes& bytes, const std::string& where)
{
    MitAnnotations result;
    WordReader reader(bytes, where);
    int64_t time = 0;
    // NUM, SUB, CHN and AUX attach to the annotation read last; before the first annotation, all
    // of them are ignored.
    MitAnnotation* last = nullptr;  // the annotation that NUM, SUB, CHN, AUX refer to
    // The number and channel carry over, so each new annotation starts with the values set most
    // recently.
    int number = 0;
    int channel = 0;
    while (!reader.AtEnd()) {
        const unsigned word = reader.Word();
        const int code = static_cast<int>(word >> kCodeShift);
        const unsigned field = word & kTimeMask;
        // A zero word (code 0, field 0) ends the file even if bytes follow.
        if (word == 0)
            break;  // end of file
        if (code == kSkip) {
            const unsigned high = reader.Word();
            const unsigned low = reader.Word();
            // The two words form a signed 32-bit step, high word first. For example, high 0 and
            // low 1500 add 1500; high 0xFFFF and low 0xFFFF add -1.
            time += static_cast<int32_t>(high << 16 | low);
        } else if (code == kNum) {
            // The 10-bit field is sign-extended by shifting it into the top of an int16 and back.
            // For example, 0x3FF gives 0xFFC0, which is -64, and shifting right by 6 gives -1.
            if (last != nullptr)
                last->number = number = static_cast<int>(static_cast<int16_t>(field << 6) >> 6);
        } else if (code == kSub) {
            // A signed byte, as WFDB keeps it (-1: every signal unreadable).
            if (last != nullptr)
                last->subtype = static_cast<signed char>(field & 0xFF);
        } else if (code == kChn) {
            if (last != nullptr)
                last->channel = channel = static_cast<int>(field);
        } else if (code == kAux) {
            // The length field holds up to 1023; WFDB keeps (and writes) 255.
            std::string text = reader.Text(field);
            // Text longer than kMaxAuxBytes is cut to that length after it is read in full, so the
            // reader still moves past all of it.
            text.resize(std::min(text.size(), kMaxAuxBytes));
            if (last != nullptr)
                last->aux = std::move(text);
        } else if (code >= 1 && code <= kMaxCode) {
            // The field of an ordinary annotation is its step after the previous time. The check
            // below catches a negative total left by SKIP steps.
            time += field;
            if (time < 0)
                Fail(ORVOREC_E_DATA, where + ": an annotation lies before the start of the record");
            MitAnnotation annotation;
            annotation.time = time;
            annotation.code = code;
            annotation.number = number;
            annotation.channel = channel;
            result.annotations.push_back(annotation);
            // last is set again after each push_back, because the push may move the vector's
            // storage.
            last = &result.annotations.back();
        } else {
            // The code word has already been read, so its offset is position() - 2.
            Fail(ORVOREC_E_DATA, where + ": unknown annotation code " + std::to_string(code) + " at byte " +
                                     std::to_string(reader.position() - 2));
        }
    }
    // The first annotation may be a note giving the tick rate of the times.
    if (!result.annotations.empty()) {
        const MitAnnotation& first = result.annotations.front();
        // The note is honoured only as the first annotation, at time 0, with code MIT_NOTE and aux
        // text that starts with the prefix.
        if (first.time == 0 && first.code == MIT_NOTE && first.aux.rfind(kResolutionNote, 0) == 0) {
            const std::string field = first.aux.substr(std::strlen(kResolutionNote));
            double resolution = 0.0;
            // The range test is written negated so that a NaN is refused too.
            if (!ParseDouble(TrimView(field), resolution) || !(resolution >= 1.0 && resolution <= 1e7))
                Fail(ORVOREC_E_DATA, where + ": time resolution '" + field + "' is not 1..10000000 ticks/s");
            result.timeResolution = resolution;
        }
    }
    return result;
}

Bytes EncodeMitAnnotations(const std::vector<MitAnnotation>& annotations)
{
    Bytes bytes;
    const auto put = [&bytes](unsigned word) {
        bytes.push_back(static_cast<uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<uint8_t>(word >> 8));
    };
    int64_t time = 0;
    for (const auto& annotation : annotations) {
        int64_t step = annotation.time - time;
        // A step that is negative or above 1023 goes into a SKIP, and the annotation then carries
        // step 0. For example, going from time 0 to 1500 writes SKIP, 0, 1500, then code << 10.
        if (step < 0 || step > static_cast<int64_t>(kTimeMask)) {
            const auto skip = static_cast<uint32_t>(static_cast<int32_t>(step));
            put(static_cast<unsigned>(kSkip) << kCodeShift);
            put(skip >> 16);
            put(skip & 0xFFFF);
            step = 0;
        }
        // Only the code, the time, a nonzero subtype and aux text are written for an annotation.
        put(static_cast<unsigned>(annotation.code) << kCodeShift | static_cast<unsigned>(step));
        if (annotation.subtype != 0)
            put(static_cast<unsigned>(kSub) << kCodeShift | (static_cast<unsigned>(annotation.subtype) & 0xFF));
        if (!annotation.aux.empty()) {
            const std::string aux = annotation.aux.substr(0, kMaxAuxBytes);
            put(static_cast<unsigned>(kAux) << kCodeShift | static_cast<unsigned>(aux.size()));
            // Two bytes go into each word, the first in the low byte. An odd last byte is paired
            // with zero, which gives the padding the reader skips.
            for (size_t i = 0; i < aux.size(); i += 2)
                put(static_cast<uint8_t>(aux[i]) |
                    (i + 1 < aux.size() ? static_cast<unsigned>(static_cast<uint8_t>(aux[i + 1])) << 8 : 0u));
        }
        time = annotation.time;
    }
    // The zero word ends the file; ParseMitAnnotations stops at it.
    put(0);
    return bytes;
}

const char* MitCodeName(int code)
{
    // A code outside the table, or one whose name is empty, gets "?".
    if (code < 0 || code >= static_cast<int>(sizeof kNames / sizeof kNames[0]) || kNames[code][0] == '\0')
        return "?";
    return kNames[code];
}

int MitCodeOf(const std::string& mnemonic)
{
    // Code 0 and empty names are never matched, so an unknown or empty mnemonic returns 0.
    for (int code = 1; code < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++code)
        if (kNames[code][0] != '\0' && mnemonic == kNames[code])
            return code;
    return 0;
}

bool IsBeatCode(int code)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 25:
    case 30:
    case 34:
    case 35:
    case 37:
    case 38:
    case 41:
        return true;
    default:
        return false;
    }
}

}  // namespace orvo::rec
