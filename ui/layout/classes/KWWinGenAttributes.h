#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinGen;
class cPXString;

// Where a generic window keeps the key of its record's background image.
constexpr Uint32 kKWWinPropertyGenImageKey = 0xab428c5d;

// The generic window's script class, also named by its older word "TRHWinGen": its words, its
// reader and its writer.
void RegisterKWWinGen(cIKWMarkupSymbolTable& table);
void ReadKWWinGenAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinGenAttrs(cIKWWinGen* generic, cPXString& out);
