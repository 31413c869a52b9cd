#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinBtn;
class cPXString;

// Where a button keeps the keys its record gave, for the writer.
constexpr Uint32 kKWWinPropertyBtnImageKey = 0x2b343bec;
constexpr Uint32 kKWWinPropertyBtnTipKey = 0x2b340ffe;
constexpr Uint32 kKWWinPropertyBtnClickSound = 0x0a5be39d;
constexpr Uint32 kKWWinPropertyBtnUpSound = 0x4a5be2f8;

// The button's script class: its words, its reader and its writer.
void RegisterKWWinBtn(cIKWMarkupSymbolTable& table);
void ReadKWWinBtnAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinBtnAttrs(cIKWWinBtn* button, cPXString& out);
