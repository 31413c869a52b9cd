/*
 * Decodes percent escapes in one pass from left to right; decoded bytes are not scanned again, so
 * "%2541" gives "%41".
 */
#include "advisors/advice/VYRAdviceText.h"

namespace
{
int _AdviceHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool DecodePercentEscapes(const std::string& in, std::string& out)
{
    std::string result;
    result.reserve(in.size());
    for (size_t i = 0; i < in.size();)
    {
        if (in[i] == '%' && i + 2 < in.size())
        {
            const int high = _AdviceHexDigit(in[i + 1]);
            const int low = _AdviceHexDigit(in[i + 2]);
            if (high >= 0 && low >= 0)
            {
                result.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        // Only the "%" is copied when its digits are bad, so the next character may start an
        // escape: "%%41" gives "%A".
        result.push_back(in[i]);
        ++i;
    }
    // Assigning last lets in and out be the same string.
    out = std::move(result);
    return true;
}
