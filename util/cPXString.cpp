/*
 * Wraps a std::string in the reference-counted string interface and adds search, case mapping and
 * token cutting. Positions and lengths count bytes, not characters, and text may hold zero bytes
 * where a length is passed. Comparisons and searches that ignore case work on lowered copies made
 * by _MapCase, which shares the code point tables with MakeLower and MakeUpper. The token methods
 * consume the string from the front, so repeated calls walk through its pieces.
 */
#include "util/cPXString.h"

#include "util/PXFormat.h"
#include "util/PXText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

bool _IsSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// ASCII through the C library; other text decoded to 16-bit characters, mapped and re-encoded.
// Bytes that are not valid UTF-8 are kept as they are.
void _MapCase(std::string& text, bool lower)
{
    // One byte of 0x80 or more sends the whole text, its ASCII letters included, through the code
    // point tables.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
    {
        for (char& c : text)
            c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c))
                                        : std::toupper(static_cast<unsigned char>(c)));
        return;
    }
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const Uint8*>(text.data());
    Uint32 left = static_cast<Uint32>(text.size());
    while (left > 0)
    {
        // Goes in as the bytes available and comes back as the bytes consumed.
        Uint32 used = left;
        const Uint16 code = PXDecodeNextChar(p, used, kPXEncodingUTF8);
        // Guarantees progress, or the loop would never end on a byte the decoder does not consume.
        if (used == 0)
            used = 1;
        // The replacement character marks a failed decode, so the source bytes are copied instead
        // of being encoded as that character.
        if (code == 0xFFFD)
            out.append(reinterpret_cast<const char*>(p), used);
        else
        {
            Uint8 encoded[4];
            const Uint32 n =
                PXEncodeUTF8(lower ? PXToLowerCodePoint(code) : PXToUpperCodePoint(code), encoded);
            out.append(reinterpret_cast<const char*>(encoded), n);
        }
        p += used;
        left -= used;
    }
    text.swap(out);
}

std::string _Lowered(std::string_view text)
{
    std::string copy(text);
    _MapCase(copy, true);
    return copy;
}

} // namespace

// A letter that changes stays within its UTF-8 length: ASCII maps to ASCII, and the other pairs
// lie between 0x80 and 0x7FF, two bytes each. IsEqual and Find rely on this.
Uint32 PXToLowerCodePoint(Uint32 c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    // Upper and lower case lie 0x20 apart here: 0x410 gives 0x430. The multiplication sign 0xD7
    // sits among the Latin letters and 0x3A2 is no letter, so both are left out.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // Latin Extended-A pairs: even upper, odd lower, except the runs that start odd.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c : c + 1;
    // In these runs the odd code is the upper case: 0x139 gives 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    // The lower case of this letter lies outside its block, in Latin-1.
    if (c == 0x178)
        return 0xFF;
    return c;
}

// Uses the same ranges as PXToLowerCodePoint with the steps reversed; a change to one table needs
// its counterpart in the other.
Uint32 PXToUpperCodePoint(Uint32 c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
    // The division sign 0xF7 is no letter, and 0x3C2, the final sigma, would land on the
    // unassigned 0x3A2; both stay as they are.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    if (c == 0xFF)
        return 0x178;
    return c;
}

cPXString::cPXString(const char* text)
{
    if (text)
        mText = text;
}

cPXString::cPXString(const char* text, Sint32 length)
{
    if (!text)
        return;
    if (length < 0)
        mText = text;
    else
        mText.assign(text, static_cast<size_t>(length));
}

cPXString::cPXString(const cIKWString& other) : mText(other.ToChar(), other.Strlen()) {}

// Only the text is copied. The base is built afresh, so the new object does not take over the
// reference count or heap flag of the other.
cPXString::cPXString(const cPXString& other) : cKWRefCountOf(), mText(other.mText) {}

cPXString::cPXString(cPXString&& other) noexcept : mText(std::move(other.mText)) {}

cPXString::cPXString(const std::string& text) : mText(text) {}

cPXString::cPXString(std::string_view text) : mText(text) {}

// A start at or past the end gives an empty string, and a count that is too long is cut: start 7
// and count 5 on 10 bytes give the last 3.
cPXString::cPXString(const cIKWString& other, Uint32 start, Sint32 count)
{
    const Uint32 length = other.Strlen();
    if (start >= length)
        return;
    Uint32 n = length - start;
    if (count >= 0 && static_cast<Uint32>(count) < n)
        n = static_cast<Uint32>(count);
    mText.assign(other.ToChar() + start, n);
}

cPXString::cPXString(Uint32 count, char byte) : mText(count, byte) {}

// No reference is added here; the holder takes the first one with AddRef.
cPXString* cPXString::Create()
{
    auto* s = new cPXString();
    s->mbHeap = true;
    return s;
}

// Assignment leaves the base alone, so this object keeps its own references and heap flag while
// its text changes.
cPXString& cPXString::operator=(const cPXString& other)
{
    if (this != &other)
        mText = other.mText;
    return *this;
}

cPXString& cPXString::operator=(cPXString&& other) noexcept
{
    if (this != &other)
        mText = std::move(other.mText);
    return *this;
}

cPXString& cPXString::operator=(const cIKWString& other)
{
    Copy(other);
    return *this;
}

cPXString& cPXString::operator=(const char* text)
{
    FromChar(text);
    return *this;
}

cPXString& cPXString::operator=(const std::string& text)
{
    mText = text;
    return *this;
}

cPXString& cPXString::AssignIKWString(const cIKWString& other)
{
    Copy(other);
    return *this;
}

// Both interface ids yield the same pointer, with a reference added that the caller must release.
// For any other id *out is not written, so go by the result.
bool cPXString::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWStringIID || iid == kKWUnknownIID)
    {
        *out = static_cast<cIKWString*>(this);
        AddRef();
        return true;
    }
    return false;
}

// Null empties the string whatever the length says.
void cPXString::FromChar(const char* text, Uint32 length)
{
    if (!text)
        mText.clear();
    else
        mText.assign(text, length);
}

void cPXString::FromChar(const char* text)
{
    if (!text)
        mText.clear();
    else
        mText.assign(text);
}

// Unequal sizes settle the answer before any copy is made, also when case is ignored, because case
// mapping keeps the byte length.
bool cPXString::IsEqual(const cIKWString& other, bool caseSensitive) const
{
    const std::string_view theirs(other.ToChar(), other.Strlen());
    if (theirs.size() != mText.size())
        return false;
    if (caseSensitive)
        return theirs == mText;
    return _Lowered(mText) == _Lowered(theirs);
}

bool cPXString::IsEqual(const char* text, bool caseSensitive) const
{
    const std::string_view theirs(text ? text : "");
    if (theirs.size() != mText.size())
        return false;
    if (caseSensitive)
        return theirs == mText;
    return _Lowered(mText) == _Lowered(theirs);
}

void cPXString::Copy(const cIKWString& other)
{
    if (&other != this)
        mText.assign(other.ToChar(), other.Strlen());
}

void cPXString::Resize(Uint32 length)
{
    mText.resize(length, '\0');
}

void cPXString::Resize(Uint32 length, char fill)
{
    mText.resize(length, fill);
}

// Only shortens; a length beyond the end changes nothing, whereas Resize would pad.
void cPXString::Truncate(Uint32 length)
{
    if (length < mText.size())
        mText.resize(length);
}

void cPXString::Append(const cIKWString& other)
{
    mText.append(other.ToChar(), other.Strlen());
}

void cPXString::Append(const char* text, Uint32 length)
{
    if (text)
        mText.append(text, length);
}

void cPXString::Append(const char* text)
{
    if (text)
        mText.append(text);
}

void cPXString::Append(char byte)
{
    mText.push_back(byte);
}

void cPXString::Insert(Uint32 position, const cIKWString& other)
{
    Insert(position, other.ToChar(), other.Strlen());
}

// A position past the end appends, where std::string::insert would throw.
void cPXString::Insert(Uint32 position, const char* text, Uint32 length)
{
    if (!text)
        return;
    const std::string piece(text, length); // the text may be our own bytes
    mText.insert(std::min<size_t>(position, mText.size()), piece);
}

void cPXString::Insert(Uint32 position, Uint32 count, char byte)
{
    mText.insert(std::min<size_t>(position, mText.size()), count, byte);
}

// An empty text is found at start itself, even when start equals the size.
Sint32 cPXString::Find(const char* text, Uint32 start, bool caseSensitive) const
{
    if (!text || start > mText.size())
        return -1;
    size_t at;
    if (caseSensitive)
        at = mText.find(text, start);
    else
        at = _Lowered(mText).find(_Lowered(text), start);
    return at == std::string::npos ? -1 : static_cast<Sint32>(at);
}

Sint32 cPXString::Find(char byte, Uint32 start) const
{
    const size_t at = mText.find(byte, start);
    return at == std::string::npos ? -1 : static_cast<Sint32>(at);
}

Sint32 cPXString::FindLast(const char* text) const
{
    if (!text)
        return -1;
    const size_t at = mText.rfind(text);
    return at == std::string::npos ? -1 : static_cast<Sint32>(at);
}

Sint32 cPXString::FindLast(char byte) const
{
    const size_t at = mText.rfind(byte);
    return at == std::string::npos ? -1 : static_cast<Sint32>(at);
}

// A negative count erases to the end, and a count that is too long stops there.
void cPXString::Erase(Uint32 position, Sint32 count)
{
    if (position >= mText.size())
        return;
    if (count < 0)
        mText.erase(position);
    else
        mText.erase(position, static_cast<size_t>(count));
}

void cPXString::Sprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VSprintf(format, args);
    va_end(args);
}

void cPXString::VSprintf(const char* format, va_list args)
{
    PXVFormatAssign(mText, format, args);
}

void cPXString::AppendSprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PXVFormat(mText, format, args);
    va_end(args);
}

// Only the sign and zero carry meaning for ordering: "abc" against "abd" gives -1, "ab" against
// "abcd" gives -2.
Sint32 cPXString::Compare(const cIKWString& other, bool caseSensitive) const
{
    std::string mine = mText;
    std::string theirs(other.ToChar(), other.Strlen());
    if (!caseSensitive)
    {
        _MapCase(mine, true);
        _MapCase(theirs, true);
    }
    const size_t common = std::min(mine.size(), theirs.size());
    for (size_t i = 0; i < common; ++i)
    {
        // Taken as unsigned so that UTF-8 bytes sort after ASCII also where char is signed.
        const int a = static_cast<unsigned char>(mine[i]);
        const int b = static_cast<unsigned char>(theirs[i]);
        if (a != b)
            return a - b;
    }
    return static_cast<Sint32>(mine.size()) - static_cast<Sint32>(theirs.size());
}

// Length 0 matches even with null text, while the form without a length returns false for null.
bool cPXString::BeginsWith(const char* text, Uint32 length) const
{
    if (length == 0)
        return true;
    return text && length <= mText.size() && std::memcmp(mText.data(), text, length) == 0;
}

bool cPXString::BeginsWith(const char* text) const
{
    return text && BeginsWith(text, static_cast<Uint32>(std::strlen(text)));
}

bool cPXString::EndsWith(const char* text, Uint32 length) const
{
    if (length == 0)
        return true;
    // The length test must come first, or the subtraction would wrap for a text longer than the
    // string.
    return text && length <= mText.size() &&
           std::memcmp(mText.data() + mText.size() - length, text, length) == 0;
}

bool cPXString::EndsWith(const char* text) const
{
    return text && EndsWith(text, static_cast<Uint32>(std::strlen(text)));
}

void cPXString::MakeLower()
{
    _MapCase(mText, true);
}

void cPXString::MakeUpper()
{
    _MapCase(mText, false);
}

void cPXString::TrimLeft()
{
    size_t i = 0;
    while (i < mText.size() && _IsSpaceOrTab(mText[i]))
        ++i;
    mText.erase(0, i);
}

void cPXString::TrimRight()
{
    size_t n = mText.size();
    while (n > 0 && _IsSpaceOrTab(mText[n - 1]))
        --n;
    mText.resize(n);
}

// The right end goes first so that the erase at the front moves fewer bytes; the result is the
// same either way.
void cPXString::Trim()
{
    TrimRight();
    TrimLeft();
}

cPXString cPXString::Left(Uint32 count) const
{
    return cPXString(std::string_view(mText).substr(0, count));
}

cPXString cPXString::Right(Uint32 count) const
{
    // Also keeps the subtraction below from wrapping.
    if (count >= mText.size())
        return *this;
    return cPXString(std::string_view(mText).substr(mText.size() - count));
}

cPXString cPXString::Mid(Uint32 position, Sint32 count) const
{
    // substr throws for a position beyond the end, so that case returns an empty string here.
    if (position >= mText.size())
        return cPXString();
    const size_t n = count < 0 ? std::string::npos : static_cast<size_t>(count);
    return cPXString(std::string_view(mText).substr(position, n));
}

// Cuts at the first separator and drops it: "a=b=c" gives head "a" and leaves "b=c". Without a
// separator head takes everything and the result is false, so a loop must still handle that last
// piece. The head must be another object, since this string is cleared or cut after head is
// filled.
bool cPXString::SplitAtChar(char separator, cIKWString& head)
{
    const size_t at = mText.find(separator);
    if (at == std::string::npos)
    {
        head.FromChar(mText.data(), static_cast<Uint32>(mText.size()));
        mText.clear();
        return false;
    }
    head.FromChar(mText.data(), static_cast<Uint32>(at));
    mText.erase(0, at + 1);
    return true;
}

// Like SplitAtChar without keeping the head; when the separator is absent the whole text is
// dropped.
bool cPXString::DropThroughChar(char separator)
{
    const size_t at = mText.find(separator);
    if (at == std::string::npos)
    {
        mText.clear();
        return false;
    }
    mText.erase(0, at + 1);
    return true;
}

// Runs of the delimiter count as one, so tokens are never empty: ",,a,,b" gives "a" and leaves
// "b". The last token still returns true; false comes only when nothing but delimiters is left.
// The token must not be this string.
bool cPXString::NextToken(char delimiter, cIKWString& token)
{
    size_t begin = 0;
    while (begin < mText.size() && mText[begin] == delimiter)
        ++begin;
    if (begin == mText.size())
    {
        mText.clear();
        token.FromChar(nullptr);
        return false;
    }
    size_t end = mText.find(delimiter, begin);
    if (end == std::string::npos)
        end = mText.size();
    token.FromChar(mText.data() + begin, static_cast<Uint32>(end - begin));
    // Dropping the delimiters behind the token too leaves the string empty after the last one, so
    // callers can test IsEmpty.
    while (end < mText.size() && mText[end] == delimiter)
        ++end;
    mText.erase(0, end);
    return true;
}

// An empty result may mean an empty piece or a missing separator; use the other form to tell them
// apart.
cPXString cPXString::ExtractToken(const char* separator)
{
    cPXString token;
    ExtractToken(token, separator);
    return token;
}

// With "::", "a::b" gives "a" and leaves "b". If the separator is absent, the token is emptied and
// this string keeps its text, unlike in SplitAtChar, so the final piece is what remains after
// false.
bool cPXString::ExtractToken(cIKWString& token, const char* separator)
{
    // Without a separator the whole text is handed out but not consumed, so a loop on the result
    // would not end.
    if (!separator || !*separator)
    {
        token.FromChar(mText.data(), static_cast<Uint32>(mText.size()));
        return true;
    }
    const size_t at = mText.find(separator);
    if (at == std::string::npos)
    {
        token.FromChar(nullptr);
        return false;
    }
    token.FromChar(mText.data(), static_cast<Uint32>(at));
    mText.erase(0, at + std::strlen(separator));
    return true;
}

cPXString operator+(const cPXString& a, const cPXString& b)
{
    cPXString joined(a);
    joined.Append(b);
    return joined;
}

bool operator==(const cPXString& a, const cPXString& b)
{
    return a.str() == b.str();
}

bool operator!=(const cPXString& a, const cPXString& b)
{
    return a.str() != b.str();
}

bool operator<(const cPXString& a, const cPXString& b)
{
    // std::string compares through char_traits<char>, which orders as unsigned bytes.
    return a.str() < b.str();
}

// The length goes along so that a zero byte inside the text does not mark its end.
void PXStdStringToString(const std::string& text, cIKWString& out)
{
    out.FromChar(text.data(), static_cast<Uint32>(text.size()));
}
