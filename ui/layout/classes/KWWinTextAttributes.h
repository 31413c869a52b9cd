#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinText;
class cPXString;

// Where the text classes keep whether their record asked for "autofit".
constexpr Uint32 kKWWinPropertyAutoFit = 0xdacf8f9c;

// The static text's script class: its words, its reader and its writer.
void RegisterKWWinText(cIKWMarkupSymbolTable& table);
void ReadKWWinTextAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinTextAttrs(cIKWWinText* text, cPXString& out);
