#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;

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

// Where a window keeps its "captionres" key {type, group, instance}.
constexpr Uint32 kKWWinPropertyCaptionKey = 0x0b31771a;

// The first registration: the general words, the base window's attributes and the words that
// the class readers share. It adds no reader: the base reader reads every record.
void RegisterBaseWindowAttributes(cIKWMarkupSymbolTable& table);
// Reads the base window's attributes of the record in the pass given.
void ReadBaseWindowAttributes(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
