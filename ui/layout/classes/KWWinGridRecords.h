#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWWin;
class cIKWWinGrid;
class cPXString;

// The grid record's repeatable cell, column and row records. The reader applies every one in
// record order and keeps a copy of each in tables on the window, so that the writer writes back
// exactly what scripts gave.
constexpr Uint32 kKWWinAttrGridCell = 0x1625;
constexpr Uint32 kKWWinAttrGridColumn = 0x1626;
constexpr Uint32 kKWWinAttrGridRow = 0x1627;

// Every cell, then every column, then every row record.
void ReadKWWinGridRecords(cIKWWin* window, cIKWWinGrid* grid, const KWWinAttrList& attributes);
void WriteKWWinGridRecords(cIKWWin* window, cPXString& out);
