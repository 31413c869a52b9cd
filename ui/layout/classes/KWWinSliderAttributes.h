#pragma once

#include "ui/layout/KWWinAttrList.h"

class cIKWMarkupSymbolTable;
class cIKWWin;
class cIKWWinScrollbar;
class cIKWWinSlider;
class cPXString;

// Where a slider or scroll bar keeps the key of its image, for the writer.
constexpr Uint32 kKWWinPropertySliderImageKey = 0x6b4bcbd4;

// The slider's and the scroll bar's script classes: their words, readers and writers. The scroll
// bar uses the slider's words, so the slider registers first.
void RegisterKWWinSlider(cIKWMarkupSymbolTable& table);
void RegisterKWWinScrollbar(cIKWMarkupSymbolTable& table);
void ReadKWWinSliderAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void ReadKWWinScrollbarAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass);
void WriteKWWinSliderAttrs(cIKWWinSlider* slider, cPXString& out);
void WriteKWWinScrollbarAttrs(cIKWWinScrollbar* scrollbar, cPXString& out);
