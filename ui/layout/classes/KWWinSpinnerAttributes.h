#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinSpinner;
class cPXString;

// Where a spinner keeps the key of its arrow picture, for the writer.
constexpr Uint32 kKWWinPropertySpinnerImageKey = 0x8bd1333a;

// The spinner's script class: its words, its reader and its writer.
void RegisterKWWinSpinner(cIKWMarkupSymbolTable& table);
void ReadKWWinSpinnerAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinSpinnerAttrs(cIKWWinSpinner* spinner, cPXString& out);
