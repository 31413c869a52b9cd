#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinTextTicker;
class cPXString;

// The text ticker's script class: its words, its reader and its writer.
void RegisterKWWinTextTicker(cIKWMarkupSymbolTable& table);
void ReadKWWinTextTickerAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinTextTickerAttrs(cIKWWinTextTicker* ticker, cPXString& out);
