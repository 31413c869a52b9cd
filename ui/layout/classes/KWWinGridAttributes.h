#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinGrid;
class cPXString;

// The grid's script class: its words, its reader (every grid-wide value but the grid-line
// colours, then the cell, column and row records, in the first pass; the grid-line colours in
// the second) and its writer.
void RegisterKWWinGrid(cIKWMarkupSymbolTable& table);
void ReadKWWinGridAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinGridAttrs(cIKWWinGrid* grid, cPXString& out);
