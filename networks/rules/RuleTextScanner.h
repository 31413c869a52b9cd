#pragma once

#include "util/PXTypes.h"

#include <string>
#include <string_view>

// The tokens of the rule languages: words, integers, reals and single characters. A line end or
// ";" ends a statement (token 0, as is the end of the text), "#" starts a comment to the end of
// the line. One token can be given back.
class RuleTextScanner
{
public:
    static constexpr Sint32 kEnd = 0;
    static constexpr Sint32 kInteger = 256;
    static constexpr Sint32 kReal = 257;
    static constexpr Sint32 kWord = 258;

    using tErrorHook = void (*)(const char* message, Uint32 line, void* context);

    explicit RuleTextScanner(std::string_view text) : mText(text) {}

    // The token's code: kEnd, kInteger, kReal, kWord or the character itself.
    Sint32 NextToken();
    void PushBack() { mbPushedBack = true; }
    bool AtEndOfText() const { return !mbPushedBack && mPosition >= mText.size(); }

    const std::string& GetWord() const { return mWord; }
    Uint32 GetInteger() const { return mInteger; }
    // An integer or a real as a real.
    Float32 GetNumber() const { return mCode == kInteger ? static_cast<Float32>(mInteger) : mReal; }
    // The line, counted from 1, of the token read last.
    Uint32 GetLine() const { return mLine; }

    void SetErrorHook(tErrorHook hook, void* context)
    {
        mErrorHook = hook;
        mErrorContext = context;
    }
    void ReportError(const char* message) const;

private:
    Sint32 _Scan();

    std::string_view mText;
    size_t mPosition = 0;
    Uint32 mLine = 1;
    Sint32 mCode = kEnd;
    std::string mWord;
    Uint32 mInteger = 0;
    Float32 mReal = 0;
    bool mbPushedBack = false;
    tErrorHook mErrorHook = nullptr;
    void* mErrorContext = nullptr;
};
