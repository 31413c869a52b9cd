#pragma once

#include "util/PXTypes.h"

// Colour packing of the bitmap pixel formats (codes of resdb/cKWPixelFormat.h). Narrowing keeps
// a channel's top bits; widening repeats its top bits into the low ones. Codes without a colour
// layout (0 to 3 and above 9) pack to 0 and split to false, leaving the outputs untouched.

// The bits of a pixel value that carry colour, as colour keys are compared: 0x7fff for codes 4
// and 6, 0xffff for 5, 0xfff for 7, 0xffffff for 8 and 9, every bit for the rest.
Uint32 KWPixelFormatColorMask(Uint32 code);

// An opaque colour: the alpha bits of codes 4, 6, 7, 8 and 9 are set.
Uint32 KWMakeColor(Uint32 code, Uint8 red, Uint8 green, Uint8 blue);
// As KWMakeColor with the alpha taken from alpha: its top bit for codes 4 and 6, its top four
// bits for 7, all of it for 8 and 9; code 5 has none.
Uint32 KWMakeColorA(Uint32 code, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha);
bool KWSplitColor(Uint32 code, Uint32 value, Uint8& red, Uint8& green, Uint8& blue);
// The alpha of codes 4 and 6 is 255 or 0 by bit 15, of 5 always 255, of 7 the nibble shifted
// up (15 giving 255), of 8 and 9 the top byte.
bool KWSplitColorA(Uint32 code, Uint32 value, Uint8& red, Uint8& green, Uint8& blue, Uint8& alpha);

// Widening of 4-, 5- and 6-bit channels to 8 bits.
constexpr Uint32 KWExpand4(Uint32 c)
{
    return c * 17;
}
constexpr Uint32 KWExpand5(Uint32 c)
{
    return (c << 3) | (c >> 2);
}
constexpr Uint32 KWExpand6(Uint32 c)
{
    return (c << 2) | (c >> 4);
}
