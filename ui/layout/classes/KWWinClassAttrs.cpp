#include "ui/layout/classes/KWWinClassAttrs.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/layout/KWLayoutServices.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

eKWWinFontAttr KWWinReadFontAttr(cIKWWin* window, const KWWinAttrList& attributes, Uint32& id,
                                 Uint32 attribute, Uint32 index)
{
    if (GetAttrUint32(attributes, attribute, id))
    {
        KeepFontIdProperty(window, index, id);
        return eKWWinFontAttr::kId;
    }
    cPXString name;
    if (!GetAttrString(attributes, attribute, name))
        return eKWWinFontAttr::kNone;
    KeepFontNameProperty(window, index, name);
    return eKWWinFontAttr::kName;
}

bool KWWinReadKeyAttr(const KWWinAttrList& attributes, Uint32 attribute, Uint32& group,
                      Uint32& instance, Uint32& count)
{
    cPXString text;
    if (!GetAttrString(attributes, attribute, text))
        return false;
    count = KWScanResourceKey(text.ToChar(), group, instance);
    return true;
}

bool KWWinReadImageAttr(const KWWinAttrList& attributes, Uint32& group, Uint32& instance,
                        cKWRefPtr<cIKWBitmap>& image, Uint32 attribute)
{
    Uint32 count = 0;
    if (!KWWinReadKeyAttr(attributes, attribute, group, instance, count) || count != 2)
        return false;
    image.Attach(LoadLayoutImage(group, instance));
    return true;
}

bool KWWinReadColorAttr(const KWWinAttrList& attributes, Uint32 attribute, Uint32& color)
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    if (!GetAttrColor(attributes, attribute, red, green, blue))
        return false;
    color = KWLayoutColorFromRGB(red, green, blue);
    return true;
}

void KWWinWriteColorAttr(cPXString& out, const char* name, Uint32 color)
{
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    KWLayoutRGBFromColor(color, red, green, blue);
    WriteAttrColor(out, name, red, green, blue);
}

void KWWinKeepAutoFit(cIKWWin* window, bool autoFit)
{
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    value->SetBool(autoFit);
    window->SetAttachedObject(kKWWinPropertyAutoFit, value.get());
}

void KWWinWriteAutoFit(cIKWWin* window, cPXString& out)
{
    const cKWRefPtr<cKWVariant> autoFit = GetKeptValue(window, kKWWinPropertyAutoFit);
    bool on = false;
    if (autoFit && autoFit->GetType() == cKWVariant::kTypeBool && autoFit->GetBool(on) && on)
        AppendWithBlank(out, "autofit");
}
