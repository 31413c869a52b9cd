#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinOutline;
class cPXString;

// The outline's script class: its words, its reader and its writer.
void RegisterKWWinOutline(cIKWMarkupSymbolTable& table);
void ReadKWWinOutlineAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinOutlineAttrs(cIKWWinOutline* outline, cPXString& out);
