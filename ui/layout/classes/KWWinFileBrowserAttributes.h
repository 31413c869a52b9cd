#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinFileBrowser;
class cPXString;

// The file browser's script class: its words, its reader (all in the first pass) and its
// writer. The fonts, the background image key and the filters' icon keys stay on the window for
// the writer.
void RegisterKWWinFileBrowser(cIKWMarkupSymbolTable& table);
void ReadKWWinFileBrowserAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinFileBrowserAttrs(cIKWWinFileBrowser* browser, cPXString& out);
