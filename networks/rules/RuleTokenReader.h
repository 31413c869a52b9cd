#pragma once

#include "util/PXTypes.h"

#include <string>
#include <string_view>

// The tokens of a tile-rule text: the texts between commas, line by line, skipping empty tokens,
// empty lines and lines that begin with ";". Tokens are not trimmed. One token can be given back.
class RuleTokenReader
{
public:
    explicit RuleTokenReader(std::string_view text) : mText(text) {}

    // Reads up to the next CR or LF; a CR LF or LF CR pair ends one line. False at the end of
    // the text.
    bool ReadTextLine(std::string& out);
    // False once the text is exhausted.
    bool GetToken(std::string& out);
    void PushBack(const std::string& token);

    // The line, counted from 1, of the token read last.
    Uint32 GetLine() const { return mTokenLine; }

private:
    std::string_view mText;
    size_t mPosition = 0;
    Uint32 mLinesRead = 0;
    std::string mBuffer;
    size_t mBufferPosition = 0;
    Uint32 mBufferLine = 0;
    Uint32 mTokenLine = 0;
    std::string mPushedBack;
    bool mbHasPushedBack = false;
};
