#include "scoring/beat_classes.h"

#include <array>
#include <map>
#include <string>

#include "orvo_recordings.h"
#include "orvo_scoring.h"

namespace orvo::score {

namespace {

constexpr int kLastCode = 49;  // WFDB's codes are 1..49

// EC57's grouping of the WFDB beat types. B, n, r and ? are WFDB beat types
// EC57's table leaves out; they join the class of the beat they name (a
// bundle branch block beat, a supraventricular escape beat, an R-on-T PVC,
// an unclassified beat), so that no beat of a reference is dropped. x (a
// non-conducted P wave) has no QRS and is not scored.
const struct {
    const char* mnemonics;
    int beatClass;
} kClasses[] = {
    {"NLRejB", ORVOSCORE_CLASS_N}, {"AaJSn", ORVOSCORE_CLASS_S}, {"VEr", ORVOSCORE_CLASS_V},
    {"F", ORVOSCORE_CLASS_F},      {"/fQ?", ORVOSCORE_CLASS_Q},
};

struct CodeTables {
    std::array<int, kLastCode + 1> classOf{};
    std::map<std::string, int, std::less<>> codeOf;
};

CodeTables MakeTables()
{
    CodeTables tables;
    for (int code = 1; code <= kLastCode; ++code) {
        const std::string name = ORVORecAnnotationCodeName(code);
        // "?" also stands for codes without a mnemonic; only the beat type owns it.
        if (name != "?" || ORVORecIsBeatCode(code) != 0)
            tables.codeOf.emplace(name, code);
    }
    tables.classOf.fill(-1);
    for (const auto& group : kClasses)
        for (const char* m = group.mnemonics; *m != '\0'; ++m)
            tables.classOf[static_cast<size_t>(tables.codeOf.at(std::string(1, *m)))] = group.beatClass;
    return tables;
}

const CodeTables& Tables()
{
    static const CodeTables tables = MakeTables();
    return tables;
}

}  // namespace

int ClassOfCode(int code)
{
    return code >= 0 && code <= kLastCode ? Tables().classOf[static_cast<size_t>(code)] : -1;
}

int CodeOfMnemonic(std::string_view mnemonic)
{
    const auto found = Tables().codeOf.find(mnemonic);
    return found == Tables().codeOf.end() ? -1 : found->second;
}

int RhythmChangeCode()
{
    static const int code = CodeOfMnemonic("+");
    return code;
}

int VfStartCode()
{
    static const int code = CodeOfMnemonic("[");
    return code;
}

int VfEndCode()
{
    static const int code = CodeOfMnemonic("]");
    return code;
}

}  // namespace orvo::score
