#include "ui/layout/classes/KWWinClassAttrs.h"

#include "gfx/2d/cIKWBitmap.h"
#include "util/cPXString.h"

eKWWinFontAttr KWWinReadFontAttr(cIKWWin* window, const KWWinAttrList& attributes, Uint32& id)
{
    if (GetAttrUint32(attributes, kKWWinAttrFont, id))
    {
        KeepFontIdProperty(window, 0, id);
        return eKWWinFontAttr::kId;
    }
    cPXString name;
    if (!GetAttrString(attributes, kKWWinAttrFont, name))
        return eKWWinFontAttr::kNone;
    KeepFontNameProperty(window, 0, name);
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
                        cKWRefPtr<cIKWBitmap>& image)
{
    Uint32 count = 0;
    if (!KWWinReadKeyAttr(attributes, kKWWinAttrImage, group, instance, count) || count != 2)
        return false;
    image.Attach(LoadLayoutImage(group, instance));
    return true;
}
