#include "ui/layout/classes/KWWinBMPAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr Uint32 kBMPAttrAlpha = 0xb00;
constexpr Uint32 kBMPAttrTransparentBkg = 0xb01;
constexpr Uint32 kBMPAttrEdgeImage = 0xb02;
constexpr Uint32 kBMPAttrImageRect = 0xf018;
// Where the reader keeps the image key for the writer.
constexpr Uint32 kKWWinPropertyBMPImageKey = 0xab428c5d;

const KWWinWord kBMPWords[] = {
    {"alpha", kBMPAttrAlpha},
    {"transparentbkg", kBMPAttrTransparentBkg},
    {"edgeimage", kBMPAttrEdgeImage},
};

void _BMPFlagAttr(cIKWWinBMP* bitmap, const KWWinAttrList& attributes, Uint32 id, Uint32 mask)
{
    Uint32 value = 0;
    if (GetAttrUint32(attributes, id, value))
        bitmap->SetFlag(mask, value != 0);
}

void _ReadBMPFirstPass(cIKWWin* window, cIKWWinBMP* bitmap, const KWWinAttrList& attributes)
{
    Uint32 alpha = 0;
    if (GetAttrUint32(attributes, kBMPAttrAlpha, alpha))
        bitmap->SetAlpha(true, float(std::min<Uint32>(alpha, 255)) * (1.0f / 255.0f));
    _BMPFlagAttr(bitmap, attributes, kKWWinAttrNotify, kKWWinBMPFlagNotify);
    _BMPFlagAttr(bitmap, attributes, kBMPAttrTransparentBkg, kKWWinBMPFlagTransparentBackground);
    _BMPFlagAttr(bitmap, attributes, kBMPAttrEdgeImage, kKWWinBMPFlagEdgeImage);
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (!KWWinReadImageAttr(attributes, group, instance, image))
        return;
    if (image)
    {
        bitmap->SetImage(image.get());
        window->SetSize(static_cast<Sint32>(image->GetWidth()),
                        static_cast<Sint32>(image->GetHeight()));
    }
    KeepKeyProperty(window, kKWWinPropertyBMPImageKey,
                    cKWPersistResourceKey(kKWWinImageResourceType, group, instance));
    KeepPairProperty(window, 0, group, instance);
}

void _ReadBMPSecondPass(cIKWWin*, cIKWWinBMP* bitmap, const KWWinAttrList& attributes)
{
    KWRect rect;
    const bool given = GetAttrRect(attributes, kBMPAttrImageRect, rect);
    if (given)
        bitmap->SetImageRect(rect);
    bitmap->SetFlag(kKWWinBMPFlagImageRect, given);
}

} // namespace

void RegisterKWWinBMP(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinBMP", kKWWinBMPCID, kKWWinBMPIID, ReadKWWinBMPAttrs, kBMPWords,
                       std::size(kBMPWords));
}

void ReadKWWinBMPAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinBMP>(window, kKWWinBMPIID, attributes, firstPass, _ReadBMPFirstPass,
                                   _ReadBMPSecondPass);
}

void WriteKWWinBMPAttrs(cIKWWinBMP* bitmap, cPXString& out)
{
    cKWPersistResourceKey image;
    if (GetKeptKey(bitmap->GetWindow(), kKWWinPropertyBMPImageKey, image))
        WriteAttrKey(out, "image", image.group, image.instance);
    if (bitmap->GetFlag(kKWWinBMPFlagImageRect))
    {
        KWRect rect;
        bitmap->GetImageRect(rect);
        WriteAttrRect(out, "imagerect", rect.left, rect.top, rect.right, rect.bottom);
    }
    WriteAttrWord(out, "notify", bitmap->GetFlag(kKWWinBMPFlagNotify) ? "yes" : "no");
    WriteAttrWord(out, "transparentbkg",
                  bitmap->GetFlag(kKWWinBMPFlagTransparentBackground) ? "yes" : "no");
    WriteAttrWord(out, "edgeimage", bitmap->GetFlag(kKWWinBMPFlagEdgeImage) ? "yes" : "no");
    bool on = false;
    float opacity = 0.0f;
    bitmap->GetAlpha(on, opacity);
    if (on)
        WriteAttrInt(out, "alpha", static_cast<Sint32>(static_cast<Sint32>(opacity * 255.0) & 0xff));
}
