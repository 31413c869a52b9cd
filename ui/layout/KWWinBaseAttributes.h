#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cPXString;

// The base window's attributes: id, area, fill colour, caption, window flags and comments.
constexpr Uint32 kKWWinAttrID = 0x100;
constexpr Uint32 kKWWinAttrArea = 0x101;
constexpr Uint32 kKWWinAttrPos = 0x102;
constexpr Uint32 kKWWinAttrSize = 0x103;
constexpr Uint32 kKWWinAttrFillColor = 0x104;
constexpr Uint32 kKWWinAttrCaption = 0x105;
constexpr Uint32 kKWWinAttrCaptionRes = 0x106;
constexpr Uint32 kKWWinAttrTransparent = 0x107;
// The eight comment attributes follow in order.
constexpr Uint32 kKWWinAttrComments = 0x108;

// Words that the base window registers for the class readers, which share them.
constexpr Uint32 kKWWinAttrFont = 0xf000;
constexpr Uint32 kKWWinAttrBkgColor = 0xf001;
constexpr Uint32 kKWWinAttrForeColor = 0xf002;
constexpr Uint32 kKWWinAttrNotify = 0xf003;
constexpr Uint32 kKWWinAttrGutters = 0xf004;
constexpr Uint32 kKWWinAttrStyle = 0xf005;
constexpr Uint32 kKWWinWordLeft = 0xf006;
constexpr Uint32 kKWWinWordRight = 0xf007;
constexpr Uint32 kKWWinWordCenter = 0xf008;
constexpr Uint32 kKWWinWordNormal = 0xf00a;
constexpr Uint32 kKWWinWordSunken = 0xf00b;
constexpr Uint32 kKWWinWordRaised = 0xf00c;
constexpr Uint32 kKWWinAttrFill = 0xf00d;
constexpr Uint32 kKWWinWordNoFill = 0xf00e;
constexpr Uint32 kKWWinAttrColorFontNormal = 0xf00f;
constexpr Uint32 kKWWinAttrAlign = 0xf015;
constexpr Uint32 kKWWinAttrImage = 0xf016;
constexpr Uint32 kKWWinAttrOutline = 0xf019;

// The list box's, which the folders read too.
constexpr Uint32 kKWWinAttrListElement = 0x502;

// Where a window keeps its "captionres" key {type, group, instance}.
constexpr Uint32 kKWWinPropertyCaptionKey = 0x0b31771a;

// The first registration: the general words, the base window's attributes and the words that
// the class readers share. It adds no reader: the base reader reads every record.
void RegisterBaseWindowAttributes(cIKWMarkupSymbolTable& table);
// Reads the base window's attributes of the record in the pass given.
void ReadBaseWindowAttributes(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
// Appends the base window's attributes of the window: the id when it has one, its area and fill
// colour, the caption and the kept caption key and comments when there are any, and every flag.
void WriteBaseWindowAttributes(cIKWWin* window, cPXString& out);
