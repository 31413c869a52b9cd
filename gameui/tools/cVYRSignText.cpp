/*
 * Edits a sign's text in whole characters, whatever the encoding. Type gathers single bytes in
 * mPending until a character is complete and passes it to Append, which also takes pasted text and
 * alone enforces validity and the length limit. Replacing or clearing the text, or changing the
 * encoding, discards a half-typed character.
 */
#include "gameui/tools/cVYRSignText.h"

#include "util/PXText.h"

#include <algorithm>

namespace
{

constexpr Uint8 kSignTextSpace = 32;

} // namespace

void cVYRSignText::SetEncoding(Uint32 encoding)
{
    mEncoding = encoding;
    // Bytes gathered under the old encoding could not be completed under the new one.
    mPending.Clear();
}

bool cVYRSignText::IsMultiByte() const
{
    return mEncoding == static_cast<Uint32>(kPXEncodingUTF8) ||
           mEncoding >= static_cast<Uint32>(kPXFirstMultiByteCodePage);
}

void cVYRSignText::SetText(const cPXString& text)
{
    mText = text;
    mPending.Clear();
}

void cVYRSignText::Clear()
{
    mText.Clear();
    mPending.Clear();
}

Uint32 cVYRSignText::CountCharacters() const
{
    if (!IsMultiByte())
        return mText.size();
    return PXCharCount(reinterpret_cast<const Uint8*>(mText.data()), mText.size(),
                       static_cast<Sint32>(mEncoding));
}

bool cVYRSignText::Backspace()
{
    if (mText.IsEmpty())
        return false;
    const Uint32 size =
        IsMultiByte()
            ? PXPrevCharByteLength(reinterpret_cast<const Uint8*>(mText.data()) + mText.size(),
                                   mText.size(), static_cast<Sint32>(mEncoding))
            : 1;
    // At least one byte goes even if no previous character is recognised, and never more than the
    // text holds.
    mText.Truncate(mText.size() - std::clamp<Uint32>(size, 1, mText.size()));
    return true;
}

bool cVYRSignText::Append(const char* text, Uint32 length)
{
    if (!text)
        return false;
    const bool multiByte = IsMultiByte();
    const Sint32 encoding = static_cast<Sint32>(mEncoding);
    const auto* bytes = reinterpret_cast<const Uint8*>(text);
    const Uint32 before = mText.size();
    Uint32 count = CountCharacters();
    Uint32 at = 0;
    while (at < length && count < kMaxCharacters)
    {
        const Uint32 size = multiByte ? PXCharByteLength(bytes + at, length - at, encoding) : 1;
        if (size == 0)
            break;
        const Uint8* character = bytes + at;
        at += size;
        // A cut or broken character never reaches the sign.
        if (multiByte && !PXIsValidText(character, size, encoding))
            continue;
        // Counted before the control test, so a skipped line feed uses up room, while an invalid
        // character does not.
        ++count;
        if (size == 1 && character[0] < kSignTextSpace)
            continue;
        mText.Append(reinterpret_cast<const char*>(character), size);
    }
    return mText.size() != before;
}

bool cVYRSignText::Type(Uint8 byte)
{
    if (byte < kSignTextSpace)
        return false;
    if (!IsMultiByte())
    {
        const char one = static_cast<char>(byte);
        return Append(&one, 1);
    }
    const Sint32 encoding = static_cast<Sint32>(mEncoding);
    // In UTF-8 a byte that continues nothing ends a character cut short: the cut one is dropped
    // and the new byte starts afresh.
    if (encoding == kPXEncodingUTF8 && !mPending.IsEmpty() && (byte & 0xc0) != 0x80)
        mPending.Clear();
    // Checked only with nothing pending, since in some double-byte code pages a trail byte can
    // look like a lead byte.
    if (mPending.IsEmpty() && PXIsLeadByte(byte, encoding))
    {
        mPending.Append(static_cast<char>(byte));
        return false;
    }
    mPending.Append(static_cast<char>(byte));
    // The UTF-8 bytes e2 82 ac arrive singly: the first announces two more, so Append runs at the
    // third.
    const Uint32 trail = PXGetTrailByteCount(static_cast<Uint8>(mPending[0]), encoding);
    if (mPending.size() < trail + 1)
        return false;
    const cPXString whole(mPending);
    mPending.Clear();
    return Append(whole.data(), whole.size());
}
