#include "script/KWCommandTokens.h"

#include "script/cParseError.h"

#include <cstring>
#include <string_view>

namespace
{

constexpr std::string_view kSeparators = " \t\n\r";
constexpr std::string_view kOpening = "[({";
constexpr std::string_view kClosing = "])}";
constexpr std::string_view kTerminators = " \t\n\r[({'\"";

bool _IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Calls add(text) for each token, or only counts when add is null.
template <typename Add>
Uint32 _Scan(std::string_view text, Add add)
{
    const size_t hash = text.find('#');
    const size_t limit = hash == std::string_view::npos ? text.size() : hash;
    Uint32 count = 0;
    size_t pos = 0;
    while (true)
    {
        const size_t start = text.find_first_not_of(kSeparators, pos);
        if (start == std::string_view::npos || start >= limit)
            break;
        ++count;
        const size_t kind = kOpening.find(text[start]);
        if (kind != std::string_view::npos)
        {
            const char open = kOpening[kind];
            const char close = kClosing[kind];
            size_t closeAt = text.find(close, start + 1);
            size_t next = text.find(open, start + 1);
            while (closeAt != std::string_view::npos && next < closeAt)
            {
                closeAt = text.find(close, closeAt + 1);
                next = text.find(open, next + 1);
            }
            if (closeAt == std::string_view::npos || closeAt >= limit)
                throw cParseError(cParseError::kMissingBracket, "Missing end bracket");
            add(std::string(text.substr(start + 1, closeAt - start - 1)), true);
            pos = closeAt + 1;
            continue;
        }
        std::string token;
        size_t from = start;
        while (true)
        {
            const size_t end = text.find_first_of(kTerminators, from);
            token.append(text.substr(from, end == std::string_view::npos ? end : end - from));
            if (end == std::string_view::npos || end >= limit)
            {
                add(std::move(token), true);
                return count;
            }
            const char c = text[end];
            if (c != '\'' && c != '"')
            {
                add(std::move(token), true);
                pos = end;
                break;
            }
            const size_t closeAt = text.find(c, end + 1);
            if (closeAt == std::string_view::npos || closeAt >= limit)
                throw cParseError(cParseError::kMissingQuote, "Missing end quote");
            token.append(text.substr(end + 1, closeAt - end - 1));
            from = closeAt + 1;
        }
    }
    return count;
}

} // namespace

Uint32 Tokenize(cKWTokenList& out, const cPXString& text)
{
    out.clear();
    return _Scan(text.view(), [&out](std::string&& token, bool) { out.emplace_back(token); });
}

Uint32 CountTokens(const cPXString& text)
{
    return _Scan(text.view(), [](std::string&&, bool) {});
}

bool KWIsSwitchToken(const cPXString& token)
{
    return token.size() >= 2 && (token[0] == '-' || token[0] == '+') && _IsLetter(token[1]);
}

bool KWIsUnconsumedSwitch(const cPXString& token)
{
    return token.size() >= 2 && token[0] == '-' && _IsLetter(token[1]);
}
