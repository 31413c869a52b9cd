#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"

class cIKWWin;
class cPXString;

// The formatters of the layout script writer. Each appends one attribute, "name=value", and a
// blank, in a form that the typed attribute readers read back.

void WriteAttrInt(cPXString& out, const char* name, Sint32 value);
// "0x" and eight hexadecimal digits.
void WriteAttrHex(cPXString& out, const char* name, Uint32 value);
// "{group,instance}", eight hexadecimal digits each.
void WriteAttrKey(cPXString& out, const char* name, Uint32 group, Uint32 instance);
void WriteAttrPoint(cPXString& out, const char* name, Sint32 x, Sint32 y);
void WriteAttrRect(cPXString& out, const char* name, Sint32 left, Sint32 top, Sint32 right,
                   Sint32 bottom);
// The word unquoted.
void WriteAttrWord(cPXString& out, const char* name, const char* word);
// "yes" or "no".
void WriteAttrBool(cPXString& out, const char* name, bool value);
// The text in double quotes as it stands: a quote inside it is not escaped.
void WriteAttrString(cPXString& out, const char* name, const char* text);
void WriteAttrColor(cPXString& out, const char* name, Uint8 red, Uint8 green, Uint8 blue);
// Colours as red, green, blue in turn.
void WriteAttrColor2(cPXString& out, const char* name, const Uint8 (&colors)[6]);
void WriteAttrColor4(cPXString& out, const char* name, const Uint8 (&colors)[12]);
// "number:text:number:{group,instance}:(left,top,right,bottom)" in quotes; without a group or an
// instance only "number:text:number::".
void WriteAttrOption(cPXString& out, const char* name, Uint32 number, const char* text,
                     Uint32 second, Uint32 group, Uint32 instance, Sint32 left, Sint32 top,
                     Sint32 right, Sint32 bottom);
// "number:(x,y)" in quotes.
void WriteAttrIndexedPoint(cPXString& out, const char* name, Uint32 number, Sint32 x, Sint32 y);
void AppendWithBlank(cPXString& out, const char* text);

// One row of a flag table: the bits, the attribute and whether it is written whatever the flags.
// A table ends with a null name.
struct KWWinFlagWord
{
    Uint32 mask;
    const char* name;
    bool alwaysWrite;
};
// Each row whose bits differ between the flags and the defaults, or that is always written, as
// "yes" when any of its bits is set in the flags, else "no".
void WriteFlagTable(cPXString& out, Uint32 flags, Uint32 defaults, const KWWinFlagWord* table);

// Script values kept on the window. The value under the key; empty when there is none.
cKWRefPtr<cKWVariant> GetKeptValue(cIKWWin* window, Uint32 key);
// The resource key of a 12-byte block under the key; false for a block of another size or
// none.
bool GetKeptKey(cIKWWin* window, Uint32 key, cKWPersistResourceKey& out);
// The two words kept under 0xdaa3b860 + index.
bool GetKeptPair(cIKWWin* window, Uint32& first, Uint32& second, Uint32 index);
// The two words of an 8-byte block under the key.
bool GetKeptWords(cIKWWin* window, Uint32 key, Uint32& first, Uint32& second);
// The font kept under 0xfaa3be85 + index as the text to write: a kept name as it is, a kept id
// as its font's name, or in decimal when it has none. False when no font is kept.
bool FormatKeptFont(cIKWWin* window, cPXString& out, Uint32 index);
// The font's name, or "0x" and eight hexadecimal digits when it has none; false, and nothing,
// for the default font without a name.
bool FormatFontId(cPXString& out, Uint32 fontId);
// The type is not compared.
bool KeyGroupInstanceEqual(const cKWPersistResourceKey& a, const cKWPersistResourceKey& b);

// "clsid=" and "iid=" of the window: its record's ids when it kept them, else those of the first
// class it answers the interface of. Answers the interface id written.
Uint32 WriteClassAndInterface(cIKWWin* window, cPXString& out);
// The window's record: the tag, its class and interface, the base window's attributes and its
// class's, and the end of the tag with a line feed.
void WriteWindowRecord(cIKWWin* window, cPXString& out);
