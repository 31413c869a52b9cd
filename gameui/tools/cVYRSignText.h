#pragma once

#include "util/cPXString.h"

// The text of a sign as the player types and pastes it: whole characters only, gathered from
// their bytes in multi-byte encodings, at most kMaxCharacters of them.
class cVYRSignText
{
public:
    // A text grows while it holds at most one less.
    static constexpr Uint32 kMaxCharacters = 33;

    explicit cVYRSignText(Uint32 encoding = 8) : mEncoding(encoding) {}

    void SetEncoding(Uint32 encoding);
    bool IsMultiByte() const;
    const cPXString& GetText() const { return mText; }
    // The bytes of a character that has not arrived whole yet.
    const cPXString& GetPending() const { return mPending; }
    // Also forgets a character begun.
    void SetText(const cPXString& text);
    void Clear();
    // Takes away the last whole character; false when the text was empty.
    bool Backspace();
    // One typed byte of 32 or above; true when the text changed.
    bool Type(Uint8 byte);
    // Whole characters of the text while there is room; line feeds (and the other control bytes
    // a paste may carry) are left out but take room, and what is not a valid character is
    // dropped. True when the text changed.
    bool Append(const char* text, Uint32 length);
    Uint32 CountCharacters() const;

private:
    Uint32 mEncoding;
    cPXString mText;
    cPXString mPending;
};
