/*
 * Forwards colour and font requests to the graphics system or the window builder. The service is
 * looked up again on every call and tested for null, so these functions hold no pointer between
 * calls.
 */
#include "ui/layout/KWLayoutServices.h"

#include "framework/KWServiceLookups.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "util/cPXString.h"

Uint32 KWLayoutColorFromRGB(Uint8 red, Uint8 green, Uint8 blue)
{
    cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem();
    return graphics ? graphics->MakeDisplayColor(red, green, blue) : 0;
}

void KWLayoutRGBFromColor(Uint32 value, Uint8& red, Uint8& green, Uint8& blue)
{
    // Without the service nothing is written, so the caller gives the three components their
    // fallback values beforehand.
    if (cIKWGraphicSystem* graphics = KWGetCachedGraphicSystem())
        graphics->SplitDisplayColor(value, red, green, blue);
}

cIKWFont* KWLayoutFontForId(Uint32 id)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->GetFontStyle(id) : nullptr;
}

Uint32 KWLayoutFontIdForName(const char* name)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->FindIDByName(cPXString(name)) : 0;
}

cIKWString* KWLayoutFontNameForId(Uint32 id)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->GetName(id) : nullptr;
}
