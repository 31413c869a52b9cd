#pragma once

#include "util/PXTypes.h"

class cIKWFont;

// A grid style: a cell is drawn with the grid's default style overlaid by its row's, its
// column's and its own, each field taken where it is not "inherit". A new one inherits everything.
struct KWWinGridStyle
{
    static constexpr Uint32 kInheritColor = 0x40000000;
    static constexpr Uint8 kInheritStyleFlags = 0xff;
    // Colour slots in this order: text, background, disabled text, disabled background,
    // selected text, selected background.
    static constexpr Uint32 kColorSlots = 6;

    // Null inherits; whoever keeps the style keeps a reference.
    cIKWFont* font = nullptr;
    Uint32 colors[kColorSlots] = {kInheritColor, kInheritColor, kInheritColor,
                                  kInheritColor, kInheritColor, kInheritColor};
    Uint8 styleFlags = kInheritStyleFlags;
    // 0 inherits; 2 left, 3 centres, 4 aligns right.
    Uint8 hAlign = 0;
    // 0 inherits; 5 top, 6 centres, 7 bottom.
    Uint8 vAlign = 0;
    // 0 inherits; kept with its colour word and inherited, not drawn.
    Uint8 auxByte = 0;
    Uint32 auxColor = kInheritColor;
};
