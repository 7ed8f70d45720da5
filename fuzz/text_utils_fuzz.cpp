// The text helpers: trimming, splitting, UTF-8 decoding, tokens, version
// comparison and formatting. The input is split at its first zero byte into
// a text and a second text (delimiters, or the other version).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "orvo.h"

namespace {

bool IsTrimSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzTrim(const uint8_t* data, size_t size)
{
    auto text = ExactString(data, size);
    StringTrim(text.get());
    const size_t length = std::strlen(text.get());
    Check(length == 0 || (!IsTrimSpace(text[0]) && !IsTrimSpace(text[length - 1])));
    auto right = ExactString(data, size);
    StringTrimRight(right.get());
    auto left = ExactString(data, size);
    StringTrimLeft(left.get());
}

void FuzzSplit(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const int maxTokens = data[0] % 8;
    auto text = ExactString(data + 1, size - 1);
    std::unique_ptr<char*[]> tokens(new char*[static_cast<size_t>(maxTokens) + 1]);
    const int count = parseBySpace(text.get(), tokens.get(), maxTokens);
    Check(count >= 0 && count <= maxTokens);
}

void FuzzUtf8(const uint8_t* data, size_t size)
{
    auto text = ExactString(data, size);
    // Room for one wide character per byte and the terminator, as documented.
    std::unique_ptr<wchar_t[]> wide(new wchar_t[size + 1]);
    UTF8ToUnicodeBuf(text.get(), wide.get());
    for (size_t i = 0; i < size && text[i] != '\0'; ++i) {
        int length = -1;
        UTF8ToUnicodeChar(text.get() + i, &length);
        Check(length >= 0 && length <= 3);
    }
}

void FuzzTokensAndVersions(const uint8_t* data, size_t size)
{
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t firstSize = zero != nullptr ? static_cast<size_t>(zero - data) : size;
    const size_t secondOffset = zero != nullptr ? firstSize + 1 : size;
    auto first = ExactString(data, firstSize);
    auto second = ExactString(data + secondOffset, size - secondOffset);
    std::vector<std::string> tokens;
    StringToken(first.get(), second.get(), tokens);
    const int order = CheckVersion(first.get(), second.get());
    Check(order >= -2 && order <= 1);
    Check(CheckVersion(first.get(), first.get()) == 0);
    // A format without conversions: every '%' written as "%%" comes back once.
    std::string format;
    for (size_t i = 0; i < firstSize; ++i) {
        format += first[i];
        if (first[i] == '%')
            format += '%';
    }
    Check(StringFormat(format) == std::string(first.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTrim(data, size);
    FuzzSplit(data, size);
    FuzzUtf8(data, size);
    FuzzTokensAndVersions(data, size);
    return 0;
}
