#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinText;
class cPXString;

// The static text's script class: its words, its reader and its writer.
void RegisterKWWinText(cIKWMarkupSymbolTable& table);
void ReadKWWinTextAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinTextAttrs(cIKWWinText* text, cPXString& out);
