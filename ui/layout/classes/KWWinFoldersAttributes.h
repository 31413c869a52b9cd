#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinFolders;
class cPXString;

// The folder tab control's script class: its words, its reader and its writer.
void RegisterKWWinFolders(cIKWMarkupSymbolTable& table);
void ReadKWWinFoldersAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinFoldersAttrs(cIKWWinFolders* folders, cPXString& out);
