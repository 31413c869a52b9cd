#pragma once

#include "util/cIKWUnknown.h"

class cIKWFont;
class cIKWString;

constexpr Uint32 kKWWinBuilderServiceID = 0xc2c2eb0f;
constexpr Uint32 kKWWinBuilderIID = 0x22c2eb1f;

// The font that controls use when none is set.
constexpr Uint32 kKWFontStyleDefault = 0x68963c4c;

// The window builder service, which keeps the fonts, names, colours and images that windows and
// controls share. Declared with the operations called so far, in its slot order; the service
// itself comes with the window toolkit.
class cIKWWinBuilder : public cIKWUnknown
{
public:
    // The font under the id, without a reference; null when there is none.
    virtual cIKWFont* GetFontStyle(Uint32 id) = 0;
    // Replaces and releases any font under the id; a font given is kept with a reference.
    virtual void SetFontStyle(Uint32 id, cIKWFont* font) = 0;
    // The named colour as a display pixel value; 0 for an unknown id or without a display.
    virtual Uint32 GetColor(Uint32 id) = 0;
    // The name kept under the id, without a reference; null when there is none.
    virtual cIKWString* GetName(Uint32 id) = 0;
    // The id of the first name that equals the given one, letter case included; 0 for none.
    virtual Uint32 FindIDByName(const cIKWString& name) = 0;
    // As SetFontStyle, for the names of font-style ids.
    virtual void SetName(Uint32 id, cIKWString* name) = 0;
};
