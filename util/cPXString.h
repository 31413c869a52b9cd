#pragma once

#include "util/cIKWString.h"
#include "util/cKWRefCount.h"

#include <cstdarg>
#include <string>
#include <string_view>

// The library's reference-counted byte string. Used by value inside classes and through
// cIKWString across objects. A string made with Create() lives on the heap and is destroyed by its
// last Release; one on the stack or inside another object never destroys itself.
class cPXString : public cKWRefCountOf<cIKWString>
{
public:
    static constexpr Uint32 npos = 0xFFFFFFFFu;

    cPXString() = default;
    cPXString(const char* text);
    // A negative length means the length of the zero-terminated text; any other length is taken
    // as it stands, so 0 gives an empty string even when the bytes are not terminated.
    cPXString(const char* text, Sint32 length);
    cPXString(const cIKWString& other);
    cPXString(const cPXString& other);
    cPXString(cPXString&& other) noexcept;
    cPXString(const std::string& text);
    cPXString(std::string_view text);
    // A range of another string; count -1 means to the end.
    cPXString(const cIKWString& other, Uint32 start, Sint32 count);
    // One byte repeated.
    cPXString(Uint32 count, char byte);
    ~cPXString() override = default;

    // A new empty string on the heap with a count of 0, for strings held by reference.
    static cPXString* Create();

    cPXString& operator=(const cPXString& other);
    cPXString& operator=(cPXString&& other) noexcept;
    cPXString& operator=(const cIKWString& other);
    cPXString& operator=(const char* text);
    cPXString& operator=(const std::string& text);
    cPXString& AssignIKWString(const cIKWString& other);

    // cIKWUnknown
    bool QueryInterface(Uint32 iid, void** out) override;

    // cIKWString
    void FromChar(const char* text, Uint32 length) override;
    void FromChar(const char* text) override;
    const char* ToChar() const override { return mText.c_str(); }
    Uint32 Strlen() const override { return static_cast<Uint32>(mText.size()); }
    bool IsEqual(const cIKWString& other, bool caseSensitive) const override;
    void Assign(const cIKWString& other) override { Copy(other); }
    void Copy(const cIKWString& other) override;
    void Resize(Uint32 length) override;
    void Append(const cIKWString& other) override;
    void Append(const char* text, Uint32 length) override;
    Sint32 Find(const char* text, Uint32 start, bool caseSensitive) const override;
    void Erase(Uint32 position, Sint32 count) override;
    void Sprintf(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // Access
    const char* c_str() const { return mText.c_str(); }
    const char* data() const { return mText.data(); }
    char* MutableData() { return mText.data(); }
    Uint32 size() const { return Strlen(); }
    bool IsEmpty() const { return mText.empty(); }
    char operator[](Uint32 index) const { return mText[index]; }
    char& operator[](Uint32 index) { return mText[index]; }
    const std::string& str() const { return mText; }
    std::string_view view() const { return mText; }
    operator std::string_view() const { return mText; }

    // Assignment and growth
    void Assign(const char* text, Uint32 length) { FromChar(text, length); }
    void Clear() { mText.clear(); }
    void Resize(Uint32 length, char fill);
    void Truncate(Uint32 length);
    void Append(const char* text);
    void Append(char byte);
    void Append(const std::string& text) { mText.append(text); }
    void Insert(Uint32 position, const cIKWString& other);
    void Insert(Uint32 position, const char* text, Uint32 length);
    void Insert(Uint32 position, Uint32 count, char byte);
    void VSprintf(const char* format, va_list args);
    // Appends formatted text instead of replacing.
    void AppendSprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Comparison
    bool IsEqual(const char* text, bool caseSensitive = true) const;
    // Common prefix byte by byte (lower-cased when not case-sensitive), then the length
    // difference.
    Sint32 Compare(const cIKWString& other, bool caseSensitive = true) const;
    bool BeginsWith(const char* text, Uint32 length) const;
    bool BeginsWith(const char* text) const;
    bool EndsWith(const char* text, Uint32 length) const;
    bool EndsWith(const char* text) const;

    // Search: positions in bytes, -1 when absent.
    Sint32 Find(const char* text, Uint32 start = 0) const { return Find(text, start, true); }
    Sint32 Find(char byte, Uint32 start = 0) const;
    Sint32 FindLast(const char* text) const;
    Sint32 FindLast(char byte) const;

    // Case and white space (spaces and tabs).
    void MakeLower();
    void MakeUpper();
    void TrimLeft();
    void TrimRight();
    void Trim();

    // Pieces
    cPXString Left(Uint32 count) const;
    cPXString Right(Uint32 count) const;
    cPXString Mid(Uint32 position, Sint32 count = -1) const;

    // Tokens
    bool SplitAtChar(char separator, cIKWString& head);
    bool DropThroughChar(char separator);
    bool NextToken(char delimiter, cIKWString& token);
    cPXString ExtractToken(const char* separator);
    bool ExtractToken(cIKWString& token, const char* separator);

private:
    std::string mText;
};

cPXString operator+(const cPXString& a, const cPXString& b);
bool operator==(const cPXString& a, const cPXString& b);
bool operator!=(const cPXString& a, const cPXString& b);
bool operator<(const cPXString& a, const cPXString& b);

// Lower and upper case of one code point, for the Latin, Greek and Cyrillic letters.
Uint32 PXToLowerCodePoint(Uint32 codePoint);
Uint32 PXToUpperCodePoint(Uint32 codePoint);

// A standard string into a string object.
void PXStdStringToString(const std::string& text, cIKWString& out);
