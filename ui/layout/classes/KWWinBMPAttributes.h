#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinBMP;
class cPXString;

// The bitmap window's script class: its words, its reader and its writer.
void RegisterKWWinBMP(cIKWMarkupSymbolTable& table);
void ReadKWWinBMPAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinBMPAttrs(cIKWWinBMP* bitmap, cPXString& out);
