#pragma once

#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <string_view>
#include <vector>

// A command line split into words. A word made of a prefix ("/", "-" or "\"), a name and
// optionally ":" and a value is a switch; names match without regard to case. The prefixes and
// any double quotes stay part of the words, so a switch value keeps its quotes until a caller
// asks for them to be stripped.
class cPXCommandLine
{
public:
    cPXCommandLine() = default;
    // Every word of the text is an argument; there is no program path.
    explicit cPXCommandLine(const char* text);
    // The process form: argv[0] is the program path and the rest are the arguments, taken as
    // they are because the shell has already split and unquoted them.
    cPXCommandLine(int argc, const char* const* argv);
    cPXCommandLine(const cPXCommandLine& other) = default;
    cPXCommandLine& operator=(const cPXCommandLine& other) = default;

    const cPXString& GetProgramPath() const { return mProgramPath; }
    // The arguments joined by single blanks.
    const cPXString& GetCommandText() const { return mCommandText; }

    Uint32 GetArgumentCount() const { return static_cast<Uint32>(mArguments.size()); }
    // An empty string beyond the count. The reference lasts until the arguments change.
    const cPXString& GetArgument(Uint32 index) const;
    // The decimal number at the start of the argument; 0 when it does not begin with a digit,
    // 0xFFFFFFFF when the digits do not fit.
    Uint32 GetArgumentAsUint32(Uint32 index) const;
    // An index past the end removes the last argument.
    void RemoveArgument(Uint32 index);

    // The value of the first switch of that name that has one (an empty value counts), without
    // one pair of surrounding single or double quotes when stripQuotes is set.
    bool GetOptionValue(std::string_view name, cPXString& value, bool stripQuotes) const;
    // True when the switch is given, with or without a value.
    bool HasOption(std::string_view name) const;

private:
    void _SplitWords(std::string_view text);
    void _RebuildCommandText();

    cPXString mProgramPath;
    cPXString mCommandText;
    std::vector<cPXString> mArguments;
};
