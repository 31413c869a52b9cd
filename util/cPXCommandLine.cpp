#include "util/cPXCommandLine.h"

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsSwitchPrefix(char c)
{
    return c == '/' || c == '-' || c == '\\';
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

enum class eSwitchMatch
{
    kNone,
    kWithoutValue,
    kWithValue,
};

// Whether the word is the switch of that name, and where its value starts.
eSwitchMatch MatchSwitch(std::string_view word, std::string_view name, std::string_view& value)
{
    if (word.size() < 1 + name.size() || !IsSwitchPrefix(word[0]))
    {
        return eSwitchMatch::kNone;
    }
    for (size_t i = 0; i < name.size(); ++i)
    {
        if (LowerAscii(word[1 + i]) != LowerAscii(name[i]))
        {
            return eSwitchMatch::kNone;
        }
    }
    const std::string_view rest = word.substr(1 + name.size());
    if (rest.empty())
    {
        return eSwitchMatch::kWithoutValue;
    }
    if (rest[0] != ':')
    {
        return eSwitchMatch::kNone;
    }
    value = rest.substr(1);
    return eSwitchMatch::kWithValue;
}

std::string_view StripQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
    {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

cPXCommandLine::cPXCommandLine(const char* text)
{
    if (text != nullptr)
    {
        _SplitWords(text);
    }
    _RebuildCommandText();
}

cPXCommandLine::cPXCommandLine(int argc, const char* const* argv)
{
    if (argv != nullptr && argc > 0)
    {
        if (argv[0] != nullptr)
        {
            mProgramPath = argv[0];
        }
        for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        {
            mArguments.emplace_back(argv[i]);
        }
    }
    _RebuildCommandText();
}

const cPXString& cPXCommandLine::GetArgument(Uint32 index) const
{
    static const cPXString kEmpty;
    return index < mArguments.size() ? mArguments[index] : kEmpty;
}

Uint32 cPXCommandLine::GetArgumentAsUint32(Uint32 index) const
{
    Uint64 value = 0;
    for (const char c : GetArgument(index).view())
    {
        if (c < '0' || c > '9')
        {
            break;
        }
        value = value * 10 + static_cast<Uint64>(c - '0');
        if (value > 0xFFFFFFFFu)
        {
            return 0xFFFFFFFFu;
        }
    }
    return static_cast<Uint32>(value);
}

void cPXCommandLine::RemoveArgument(Uint32 index)
{
    if (mArguments.empty())
    {
        return;
    }
    const size_t position = index < mArguments.size() ? index : mArguments.size() - 1;
    mArguments.erase(mArguments.begin() + static_cast<std::ptrdiff_t>(position));
    _RebuildCommandText();
}

bool cPXCommandLine::GetOptionValue(std::string_view name, cPXString& value, bool stripQuotes) const
{
    for (const cPXString& word : mArguments)
    {
        std::string_view found;
        if (MatchSwitch(word.view(), name, found) == eSwitchMatch::kWithValue)
        {
            value = cPXString(stripQuotes ? StripQuotes(found) : found);
            return true;
        }
    }
    return false;
}

bool cPXCommandLine::HasOption(std::string_view name) const
{
    for (const cPXString& word : mArguments)
    {
        std::string_view found;
        if (MatchSwitch(word.view(), name, found) != eSwitchMatch::kNone)
        {
            return true;
        }
    }
    return false;
}

void cPXCommandLine::_SplitWords(std::string_view text)
{
    std::string word;
    bool inWord = false;
    bool inQuotes = false;
    for (const char c : text)
    {
        if (!inQuotes && IsBlank(c))
        {
            if (inWord)
            {
                mArguments.emplace_back(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        if (c == '"')
        {
            inQuotes = !inQuotes;
        }
        word.push_back(c);
        inWord = true;
    }
    if (inWord)
    {
        mArguments.emplace_back(word);
    }
}

void cPXCommandLine::_RebuildCommandText()
{
    std::string text;
    for (size_t i = 0; i < mArguments.size(); ++i)
    {
        if (i > 0)
        {
            text.push_back(' ');
        }
        text.append(mArguments[i].view());
    }
    mCommandText = text;
}
