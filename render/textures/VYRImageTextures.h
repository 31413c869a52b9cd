#pragma once

#include "util/PXTypes.h"

class cIKWBitmap;
class cIKWFont;
class cIKWGDriver;
struct cVYRTexture;

// Textures of 2D images through the texture manager: whole images or rectangles of them, alpha
// masks as DXT3 blocks, and text labels drawn with a font.

// The driver pixel format and type of a bitmap pixel-format code; false for codes without one.
bool MapPixelFormatToDriver(Uint32 imageCode, Uint32 bits, Uint32* pixelFormat, Uint32* pixelType);

// The rect (left, top, right, bottom) may be null for the whole image; one outside the image
// is refused.
bool CreateTextureFromImage(cIKWBitmap* source, cVYRTexture** out, const Sint32* rect);

// A DXT3 texture, white everywhere, of the alpha of a 32-bit ARGB image whose sides are
// multiples of 4.
bool CreateAlphaTextureFromImage(cIKWBitmap* source, cVYRTexture** out);

// The text drawn in opaque white on transparent black in the smallest power-of-two image that
// holds it with a transparent border. A null font takes the window builder's default UI font.
// outSize gets the image's width and height, outRect the text's right, bottom, left and top in
// its pixels; either may be null.
bool CreateTextTexture(const char* text, cVYRTexture** out, cIKWFont* font, Sint32* outSize,
                       float* outRect, bool alphaOnly);

// A texture of the driver's own, of one level, made from the whole image (locked here unless it
// already is); its name goes to outName. Without withAlpha the texture is opaque, whatever the
// image's alpha bytes hold. False, with no texture left behind, without a driver or an image,
// for a pixel format the driver has no match for, or when the driver cannot make or fill it.
bool VYRCreateTextureFromBitmap(cIKWBitmap* image, cIKWGDriver* driver, Uint32& outName,
                                bool withAlpha);
// A number printed in "%d" with the window builder's font style, in black in the font's blended
// mode, on a cleared ARGB square of 32 pixels or the next power of two that holds it, made a
// driver texture with alpha in outName (0 when none was made). The answer is the square's side;
// width and height get the text's size (0 without the font).
Uint32 VYRCreateNumberLabelTexture(Sint32 number, Uint32 fontStyle, cIKWGDriver* driver,
                                   Uint32& outName, Uint32& width, Uint32& height);
// One texture name deleted through the driver; nothing without a driver or for the name 0.
void VYRDeleteTexture(cIKWGDriver* driver, Uint32 name);
