#include "ui/layout/classes/KWWinSliderAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cKWPersistResourceKey.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>
#include <utility>

namespace
{

constexpr Uint32 kSliderAttrMinMax = 0xc00;
constexpr Uint32 kSliderAttrDirection = 0xc01;
constexpr Uint32 kSliderWordVertical = 0xc03;
constexpr Uint32 kScrollAttrPageSize = 0xd00;
constexpr Uint32 kScrollAttrLineSize = 0xd01;
constexpr Uint32 kScrollAttrLinePageCount = 0xd02;
constexpr Uint32 kSliderAttrImageRect = 0xf018;

const KWWinWord kSliderWords[] = {
    {"minmaxvalue", kSliderAttrMinMax},
    {"direction", kSliderAttrDirection},
    {"horizontal", 0xc02},
    {"vertical", kSliderWordVertical},
};

const KWWinWord kScrollbarWords[] = {
    {"pagesize", kScrollAttrPageSize},
    {"linesize", kScrollAttrLineSize},
    {"linepagecount", kScrollAttrLinePageCount},
};

// The range in order, whichever end the record gave first.
bool _SliderRange(const KWWinAttrList& attributes, Sint32& minimum, Sint32& maximum)
{
    if (!GetAttrPoint(attributes, kSliderAttrMinMax, minimum, maximum))
        return false;
    if (maximum < minimum)
        std::swap(minimum, maximum);
    return true;
}

// Any direction but the vertical word reads as horizontal.
bool _SliderDirection(const KWWinAttrList& attributes, Sint32& direction)
{
    Uint32 word = 0;
    if (!GetAttrUint32(attributes, kSliderAttrDirection, word))
        return false;
    direction = word == kSliderWordVertical ? kKWSliderVertical : kKWSliderHorizontal;
    return true;
}

// Loads the image and hands it on with the record's rectangle (when it gave one); the key is
// kept whether or not it named an image.
template <class tSetImage>
void _SliderImage(cIKWWin* window, const KWWinAttrList& attributes, tSetImage setImage)
{
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (!KWWinReadImageAttr(attributes, group, instance, image))
        return;
    if (image)
    {
        KWRect rect;
        setImage(image.get(),
                 GetAttrRect(attributes, kSliderAttrImageRect, rect) ? &rect : nullptr);
    }
    KeepKeyProperty(window, kKWWinPropertySliderImageKey,
                    cKWPersistResourceKey(kKWWinImageResourceType, group, instance));
    KeepPairProperty(window, 0, group, instance);
}

void _WriteSliderDirection(cPXString& out, Sint32 direction)
{
    if (direction == kKWSliderVertical)
        WriteAttrWord(out, "direction", "vertical");
    else if (direction == kKWSliderHorizontal)
        WriteAttrWord(out, "direction", "horizontal");
}

void _WriteSliderImage(cIKWWin* window, cPXString& out)
{
    cKWPersistResourceKey image;
    if (GetKeptKey(window, kKWWinPropertySliderImageKey, image))
        WriteAttrKey(out, "image", image.group, image.instance);
}

void _ReadSliderFirstPass(cIKWWin* window, cIKWWinSlider* slider, const KWWinAttrList& attributes)
{
    Sint32 minimum = 0;
    Sint32 maximum = 0;
    if (_SliderRange(attributes, minimum, maximum))
    {
        slider->SetMaxValue(maximum);
        slider->SetMinValue(minimum);
    }
    Sint32 direction = 0;
    if (_SliderDirection(attributes, direction))
        slider->SetDirection(direction);
    _SliderImage(window, attributes,
                 [slider](cIKWBitmap* image, const KWRect* rect)
                 { slider->SetImage(image, rect); });
}

void _ReadScrollbarFirstPass(cIKWWin* window, cIKWWinScrollbar* scrollbar,
                             const KWWinAttrList& attributes)
{
    Sint32 minimum = 0;
    Sint32 maximum = 0;
    if (_SliderRange(attributes, minimum, maximum))
        scrollbar->SetRange(minimum, maximum);
    Sint32 direction = 0;
    if (_SliderDirection(attributes, direction))
        scrollbar->SetDirection(direction);
    Uint32 size = 0;
    if (GetAttrUint32(attributes, kScrollAttrPageSize, size))
        scrollbar->SetPageSize(Sint32(size));
    if (GetAttrUint32(attributes, kScrollAttrLineSize, size))
        scrollbar->SetLineSize(Sint32(size));
    Sint32 lines = 0;
    Sint32 pages = 0;
    if (GetAttrPoint(attributes, kScrollAttrLinePageCount, lines, pages))
        scrollbar->SetLinePageCount(Uint32(lines), Uint32(pages));
    // Without a rectangle the scroll bar takes the whole image.
    _SliderImage(window, attributes,
                 [scrollbar](cIKWBitmap* image, const KWRect* rect)
                 {
                     KWRect whole;
                     if (!rect)
                         image->GetBounds(whole);
                     scrollbar->SetImage(rect ? rect : &whole, image, 0);
                 });
}

// The value is clamped into the range the first pass set.
template <class tControl>
void _ReadSliderSecondPass(cIKWWin*, tControl* control, const KWWinAttrList& attributes)
{
    Sint32 value = 0;
    if (GetAttrSint32(attributes, kKWWinAttrInitValue, value))
        control->SetValue(value);
}

} // namespace

void RegisterKWWinSlider(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinSlider", kKWWinSliderCID, kKWWinSliderIID, ReadKWWinSliderAttrs,
                       kSliderWords, std::size(kSliderWords));
}

void RegisterKWWinScrollbar(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinScrollbar", kKWWinScrollbarCID, kKWWinScrollbarIID,
                       ReadKWWinScrollbarAttrs, kScrollbarWords, std::size(kScrollbarWords));
}

void ReadKWWinSliderAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinSlider>(window, kKWWinSliderIID, attributes, firstPass,
                                      _ReadSliderFirstPass, _ReadSliderSecondPass<cIKWWinSlider>);
}

void ReadKWWinScrollbarAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinScrollbar>(window, kKWWinScrollbarIID, attributes, firstPass,
                                         _ReadScrollbarFirstPass,
                                         _ReadSliderSecondPass<cIKWWinScrollbar>);
}

void WriteKWWinSliderAttrs(cIKWWinSlider* slider, cPXString& out)
{
    WriteAttrPoint(out, "minmaxvalue", slider->GetMinValue(), slider->GetMaxValue());
    Sint32 direction = 0;
    slider->GetDirection(direction);
    _WriteSliderDirection(out, direction);
    _WriteSliderImage(slider->GetWindow(), out);
    WriteAttrInt(out, "initvalue", slider->GetValue());
}

void WriteKWWinScrollbarAttrs(cIKWWinScrollbar* scrollbar, cPXString& out)
{
    Sint32 minimum = 0;
    Sint32 maximum = 0;
    if (scrollbar->GetRange(minimum, maximum))
        WriteAttrPoint(out, "minmaxvalue", minimum, maximum);
    _WriteSliderDirection(out, scrollbar->GetDirection());
    WriteAttrInt(out, "pagesize", Sint32(scrollbar->GetPageSize()));
    WriteAttrInt(out, "linesize", Sint32(scrollbar->GetLineSize()));
    Uint32 lines = 0;
    Uint32 pages = 0;
    scrollbar->GetLinePageCount(lines, pages);
    WriteAttrPoint(out, "linepagecount", Sint32(lines), Sint32(pages));
    _WriteSliderImage(scrollbar->GetWindow(), out);
    WriteAttrInt(out, "initvalue", scrollbar->GetValue());
}
