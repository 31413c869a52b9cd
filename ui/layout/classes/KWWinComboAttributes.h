#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinCombo;
class cPXString;

// The combo box's script class: its words, its reader and its writer.
void RegisterKWWinCombo(cIKWMarkupSymbolTable& table);
void ReadKWWinComboAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinComboAttrs(cIKWWinCombo* combo, cPXString& out);
