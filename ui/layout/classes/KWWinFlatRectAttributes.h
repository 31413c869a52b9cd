#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinFlatRect;
class cPXString;

// The flat rectangle's script class: its words, its reader and its writer.
void RegisterKWWinFlatRect(cIKWMarkupSymbolTable& table);
void ReadKWWinFlatRectAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinFlatRectAttrs(cIKWWinFlatRect* rect, cPXString& out);
