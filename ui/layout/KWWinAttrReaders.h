#pragma once

#include "ui/layout/KWWinAttrList.h"
#include "util/KWRect.h"

class cIKWBitmap;
class cIKWString;
class cIKWWin;
class cKWPersistResourceKey;
class cPXString;

// The typed readers of a record's attributes. Each takes the first entry, in script order, that
// has the id and a value of its kind, and leaves its outputs alone when it answers false, except
// where said.

// The out string is emptied first.
bool GetAttrString(const KWWinAttrList& attributes, Uint32 id, cPXString& out);
bool GetAttrUint32(const KWWinAttrList& attributes, Uint32 id, Uint32& out);
// The 32 bits of a Uint32 value taken as signed.
bool GetAttrSint32(const KWWinAttrList& attributes, Uint32 id, Sint32& out);
// Any entry with the id, with a value of any kind or none.
bool HasAttr(const KWWinAttrList& attributes, Uint32 id);

// One row of a flag table: an attribute and the bits it sets. A table ends with id 0.
struct KWWinAttrFlag
{
    Uint32 id;
    Uint32 mask;
};
// For each row whose attribute has a Uint32 value, in table order: the bits are cleared, and set
// again when the value is exactly 1. Answers the flag word after.
Uint32 ApplyAttrFlags(const KWWinAttrList& attributes, const KWWinAttrFlag* table, Uint32 flags);

// "(r,g,b)": each component is the low 8 bits of its number; false, and the outputs left alone,
// unless all three were read.
bool KWScanColor(const char* text, Uint8& red, Uint8& green, Uint8& blue);
bool GetAttrColor(const KWWinAttrList& attributes, Uint32 id, Uint8& red, Uint8& green,
                  Uint8& blue);
// "(x,y)" and "(left,top,right,bottom)" are scanned straight into the outputs: numbers read
// before a failure are already stored.
bool GetAttrPoint(const KWWinAttrList& attributes, Uint32 id, Sint32& x, Sint32& y);
bool GetAttrRect(const KWWinAttrList& attributes, Uint32 id, KWRect& out);
// Scans a "(left,top,right,bottom)" text; true when all four were read.
bool KWScanRect(const char* text, KWRect& out);
// Scans a "{group,instance}" key of two hexadecimal numbers; what was read is kept. Answers how
// many were read.
Uint32 KWScanResourceKey(const char* text, Uint32& group, Uint32& instance);

// The text resource {0x2026960b, group, instance}: from the layout service's resource source
// when it has one, else from the resource manager without its cache. False when it is missing.
bool LoadLayoutText(Uint32 group, Uint32 instance, cIKWString& out);
// The image of the image resource {0x856ddbac, group, instance} with a reference for the
// caller: from the resource source when there is one, else through the resource manager's cache.
// Null when it is missing.
cIKWBitmap* LoadLayoutImage(Uint32 group, Uint32 instance);

// Script values kept on the window as properties, so that they can be written back.
// A block of the words under the key.
void KeepBlockProperty(cIKWWin* window, Uint32 key, const Uint32* words, Uint32 count);
// A 12-byte block: type, group, instance.
void KeepKeyProperty(cIKWWin* window, Uint32 key, const cKWPersistResourceKey& resource);
// An 8-byte block under 0xdaa3b860 + index: the two words in this order.
void KeepPairProperty(cIKWWin* window, Uint32 index, Uint32 first, Uint32 second);
// Under 0xfaa3be85 + index: the font id or the font name as the script gave it.
void KeepFontIdProperty(cIKWWin* window, Uint32 index, Uint32 fontId);
void KeepFontNameProperty(cIKWWin* window, Uint32 index, const cIKWString& name);

constexpr Uint32 kKWWinPropertyPairBase = 0xdaa3b860;
constexpr Uint32 kKWWinPropertyFontBase = 0xfaa3be85;
