#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinLineInput;
class cPXString;

// The line input's script class: its words, its reader and its writer.
void RegisterKWWinLineInput(cIKWMarkupSymbolTable& table);
void ReadKWWinLineInputAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinLineInputAttrs(cIKWWinLineInput* input, cPXString& out);
