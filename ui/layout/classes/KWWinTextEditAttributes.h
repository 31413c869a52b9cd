#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinTextEdit;
class cPXString;

// Where a text edit keeps the keys of its scroll bar images, for the writer.
constexpr Uint32 kKWWinPropertyHScrollImageKey = 0x8b4bfefc;
constexpr Uint32 kKWWinPropertyVScrollImageKey = 0x8b4bfefd;

// The text edit's script class: its words, its reader and its writer.
void RegisterKWWinTextEdit(cIKWMarkupSymbolTable& table);
void ReadKWWinTextEditAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinTextEditAttrs(cIKWWinTextEdit* edit, cPXString& out);
