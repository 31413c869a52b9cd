#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinTreeView;
class cPXString;

// The tree view's script class: its words, its reader (the tree's look in the first pass, its
// images and nodes in the second) and its writer. The script's image and node names stay on the
// window, so that the writer gives them the same names again.
void RegisterKWWinTreeView(cIKWMarkupSymbolTable& table);
void ReadKWWinTreeViewAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinTreeViewAttrs(cIKWWinTreeView* tree, cPXString& out);
