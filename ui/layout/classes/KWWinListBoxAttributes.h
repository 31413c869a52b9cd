#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinListBox;
class cPXString;

// The list box's script class: its words, its reader and its writer.
void RegisterKWWinListBox(cIKWMarkupSymbolTable& table);
void ReadKWWinListBoxAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinListBoxAttrs(cIKWWinListBox* listBox, cPXString& out);
