/*
 * Cuts a text into fields in one pass over views of the caller's bytes, making a string only for a
 * field that is stored. The outer trim comes first, then the scan for separators, then for each
 * stored field a trim and the removal of its quotes, so blanks inside the quotes survive.
 */
#include "util/PXFields.h"

#include "util/cPXString.h"

#include <string_view>

namespace
{

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsTrimmed(char c, bool anyWhiteSpace)
{
    return anyWhiteSpace ? IsWhiteSpace(c) : c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s, bool anyWhiteSpace)
{
    while (!s.empty() && IsTrimmed(s.front(), anyWhiteSpace))
    {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsTrimmed(s.back(), anyWhiteSpace))
    {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view Unquote(std::string_view s)
{
    // The size test keeps a lone quote from serving as both ends.
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

} // namespace

bool PXSplitQuotedFields(const char* text, Uint32 length, char separator, cPXString* fields,
                         Uint32& count)
{
    const Uint32 room = count;
    const bool anyWhiteSpace = separator == ' ';
    const std::string_view whole =
        Trim(text == nullptr ? std::string_view() : std::string_view(text, length), anyWhiteSpace);
    count = 0;
    if (whole.empty())
    {
        return true;
    }

    Uint32 found = 0;
    const auto addField = [&](std::string_view field)
    {
        if (found < room)
        {
            fields[found] = cPXString(Unquote(Trim(field, anyWhiteSpace)));
        }
        // Counts past the room too, which is how the result tells that fields were left out.
        ++found;
    };
    bool inQuotes = false;
    size_t fieldStart = 0;
    for (size_t i = 0; i < whole.size(); ++i)
    {
        const char c = whole[i];
        if (c == '"')
        {
            inQuotes = !inQuotes;
        }
        else if (!inQuotes && (anyWhiteSpace ? IsWhiteSpace(c) : c == separator))
        {
            addField(whole.substr(fieldStart, i - fieldStart));
            while (anyWhiteSpace && i + 1 < whole.size() && IsWhiteSpace(whole[i + 1]))
            {
                ++i;
            }
            fieldStart = i + 1;
        }
    }
    // The last field has no separator after it: "a,b," split at commas gives "a", "b" and an empty
    // third.
    addField(whole.substr(fieldStart));
    count = found < room ? found : room;
    return found <= room;
}
