#include "ui/layout/classes/KWWinBtnAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <algorithm>
#include <iterator>

namespace
{

constexpr Uint32 kBtnAttrToggle = 0xa00;
constexpr Uint32 kBtnAttrShowCaption = 0xa02;
constexpr Uint32 kBtnWordLabel = 0xa09;
constexpr Uint32 kBtnAttrTipText = 0xa10;
constexpr Uint32 kBtnAttrTipOffsets = 0xa11;
constexpr Uint32 kBtnAttrTipRes = 0xa12;
constexpr Uint32 kBtnAttrTipFlag = 0xa18;
constexpr Uint32 kBtnAttrClickSound = 0xa19;
constexpr Uint32 kBtnAttrUpSound = 0xa1a;
constexpr Uint32 kBtnWordRadioCheck = 0xa1b;

// The tip flag of a record that gives none.
constexpr Uint32 kBtnDefaultTipFlag = 0x01000000;

const KWWinWord kBtnWords[] = {
    {"toggle", kBtnAttrToggle},
    {"triggerondown", 0xa01},
    {"showcaption", kBtnAttrShowCaption},
    {"autosize", 0xa03},
    {"wrapcaption", 0xa04},
    {"shiftcaption", 0xa05},
    {"tips", 0xa06},
    {"tipsdelay", 0xa07},
    {"tipstimeout", 0xa08},
    {"label", kBtnWordLabel},
    {"standard", 0xa0a},
    {"standardfixed", 0xa0b},
    {"togglebtn", 0xa0c},
    {"togglebtnfixed", 0xa0d},
    {"checkbox", 0xa0e},
    {"radiobtn", 0xa0f},
    {"tiptext", kBtnAttrTipText},
    {"tipoffsets", kBtnAttrTipOffsets},
    {"tipres", kBtnAttrTipRes},
    // Known words that give no style.
    {"noimage", 0xa13},
    {"standardhilite", 0xa14},
    {"standardhilitefixed", 0xa15},
    {"radiocheckall", 0xa16},
    {"radio", 0xa17},
    {"tipflag", kBtnAttrTipFlag},
    {"btnclicksnd", kBtnAttrClickSound},
    {"btnupsnd", kBtnAttrUpSound},
    {"radiocheck", kBtnWordRadioCheck},
};

const KWWinBitAttr kBtnFlagAttrs[] = {
    {kBtnAttrToggle, "toggle", kKWWinBtnFlagToggle, false, true},
    {0xa01, "triggerondown", kKWWinBtnFlagTriggerOnDown, false, true},
    {kBtnAttrShowCaption, "showcaption", kKWWinBtnFlagShowCaption, false, false},
    {kKWWinAttrFill, "fill", kKWWinBtnFlagNoFill, true, false},
    {0xa03, "autosize", kKWWinBtnFlagAutoSize, false, false},
    {0xa04, "wrapcaption", kKWWinBtnFlagWrapCaption, false, false},
    {0xa05, "shiftcaption", kKWWinBtnFlagShiftCaption, false, false},
    {0xa06, "tips", kKWWinBtnFlagTips, false, false},
    {0xa07, "tipsdelay", kKWWinBtnFlagNoTipDelay, true, false},
    {0xa08, "tipstimeout", kKWWinBtnFlagNoTipTimeOut, true, false},
};

// The style each "style" word gives; any other word gives none.
struct sBtnStyleWord
{
    Uint32 word;
    Uint32 style;
};
const sBtnStyleWord kBtnStyleWords[] = {
    {kBtnWordLabel, kKWWinBtnStyleLabel},
    {0xa0a, kKWWinBtnStyleStandard},
    {0xa0b, kKWWinBtnStyleStandard},
    {kBtnAttrToggle, kKWWinBtnStyleToggle},
    {0xa0c, kKWWinBtnStyleToggle},
    {0xa0d, kKWWinBtnStyleToggle},
    {0xa0e, kKWWinBtnStyleRadioCheck},
    {0xa0f, kKWWinBtnStyleRadioCheck},
    {kBtnWordRadioCheck, kKWWinBtnStyleRadioCheck},
};
// The words the writer writes for the styles 1 to 4.
const char* const kBtnStyleNames[] = {nullptr, "label", "standard", "toggle", "radiocheck"};

// The caption colours in the order they are read and written, with their slots.
struct sBtnColorAttr
{
    Uint32 id;
    const char* name;
    Uint32 slot;
};
const sBtnColorAttr kBtnColorAttrs[] = {
    {kKWWinAttrColorFontNormal, "colorfontnormal", 0},
    {kKWWinAttrColorFontNormal + 1, "colorfontdisabled", 4},
    {kKWWinAttrColorFontNormal + 2, "colorfonthilited", 2},
    {kKWWinAttrColorFontNormal + 3, "colorfontnormalbkg", 1},
    {kKWWinAttrColorFontNormal + 4, "colorfontdisabledbkg", 5},
    {kKWWinAttrColorFontNormal + 5, "colorfonthilitedbkg", 3},
};

// The alignment words, by the button's alignment.
const Uint32 kBtnAlignWords[] = {kKWWinWordCenter, kKWWinWordLeft, kKWWinWordRight};
const char* const kBtnAlignNames[] = {"center", "left", "right"};

Uint32 _BtnStyle(const KWWinAttrList& attributes)
{
    Uint32 word = 0;
    if (!GetAttrUint32(attributes, kKWWinAttrStyle, word))
        return kKWWinBtnStyleUnset;
    for (const sBtnStyleWord& known : kBtnStyleWords)
    {
        if (known.word == word)
            return known.style;
    }
    return kKWWinBtnStyleUnset;
}

void _ReadBtnFont(cIKWWin* window, cIKWWinBtn* button, const KWWinAttrList& attributes)
{
    Uint32 fontId = 0;
    switch (KWWinReadFontAttr(window, attributes, fontId))
    {
        case eKWWinFontAttr::kId:
            button->SetFontID(fontId);
            break;
        case eKWWinFontAttr::kNone:
            button->SetFont(KWLayoutFontForId(KWLayoutFontIdForName(kKWWinDefaultFontName)));
            break;
        case eKWWinFontAttr::kName:
            break;
    }
}

// Two numbers give the same gutters on both sides, four give each side its own; the numbers a
// malformed text lacks are 0.
void _ReadBtnGutters(cIKWWinBtn* button, const KWWinAttrList& attributes)
{
    cPXString text;
    if (!GetAttrString(attributes, kKWWinAttrGutters, text))
        return;
    const auto commas = std::count(text.str().begin(), text.str().end(), ',');
    Sint32 g[4] = {};
    if (commas == 1)
    {
        KWScanText(text.ToChar(), "(%d,%d)", {&g[0], &g[1]});
        button->SetGuttersSymmetric(Uint32(g[0]), Uint32(g[1]));
    }
    else if (commas == 3)
    {
        KWScanText(text.ToChar(), "(%d,%d,%d,%d)", {&g[0], &g[1], &g[2], &g[3]});
        button->SetGutters(Uint32(g[0]), Uint32(g[1]), Uint32(g[2]), Uint32(g[3]));
    }
}

void _ReadBtnImage(cIKWWin* window, cIKWWinBtn* button, const KWWinAttrList& attributes,
                   Uint32 style)
{
    Uint32 group = 0;
    Uint32 instance = 0;
    Uint32 count = 0;
    if (!KWWinReadKeyAttr(attributes, kKWWinAttrImage, group, instance, count))
    {
        button->SetStyle(style, nullptr, nullptr);
        return;
    }
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(LoadLayoutImage(group, instance));
    if (image)
    {
        KWRect bounds;
        image->GetBounds(bounds);
        button->SetStyle(style, image.get(), &bounds);
    }
    else
        button->SetStyle(style, nullptr, nullptr);
    KeepKeyProperty(window, kKWWinPropertyBtnImageKey,
                    cKWPersistResourceKey(kKWWinImageResourceType, group, instance));
    KeepPairProperty(window, 0, group, instance);
}

void _ReadBtnTips(cIKWWin* window, cIKWWinBtn* button, const KWWinAttrList& attributes)
{
    cPXString text;
    if (GetAttrString(attributes, kBtnAttrTipText, text))
        button->SetTipText(text);
    Uint32 group = 0;
    Uint32 instance = 0;
    Uint32 count = 0;
    if (KWWinReadKeyAttr(attributes, kBtnAttrTipRes, group, instance, count))
    {
        // A loaded text replaces "tiptext".
        if (LoadLayoutText(group, instance, text))
            button->SetTipText(text);
        KeepKeyProperty(window, kKWWinPropertyBtnTipKey,
                        cKWPersistResourceKey(kKWWinTextResourceType, group, instance));
    }
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kBtnAttrTipOffsets, x, y))
        button->SetTipOffsets(x, y);
    Uint32 flags = kBtnDefaultTipFlag;
    GetAttrUint32(attributes, kBtnAttrTipFlag, flags);
    button->SetTipFlags(flags);
}

// Only the instance reaches the button; the group is kept for the writer.
void _ReadBtnSound(cIKWWin* window, cIKWWinBtn* button, const KWWinAttrList& attributes,
                   Uint32 attribute, Uint32 property, Uint32 event)
{
    Uint32 key[2] = {};
    Uint32 count = 0;
    if (KWWinReadKeyAttr(attributes, attribute, key[0], key[1], count))
        KeepBlockProperty(window, property, key, 2);
    button->SetSound(event, key[1]);
}

void _ReadBtnFirstPass(cIKWWin* window, cIKWWinBtn* button, const KWWinAttrList& attributes)
{
    KWWinReadBitAttrs(attributes, kBtnFlagAttrs,
                      [button](Uint32 mask, bool on) { button->SetBtnFlag(mask, on); });
    const Uint32 style = _BtnStyle(attributes);
    _ReadBtnFont(window, button, attributes);
    for (const sBtnColorAttr& color : kBtnColorAttrs)
    {
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        if (GetAttrColor(attributes, color.id, red, green, blue))
            button->SetColor(color.slot, KWLayoutColorFromRGB(red, green, blue));
    }
    _ReadBtnGutters(button, attributes);
    _ReadBtnImage(window, button, attributes, style);
    Uint32 align = 0;
    if (GetAttrUint32(attributes, kKWWinAttrAlign, align))
    {
        for (Uint32 code = 0; code < std::size(kBtnAlignWords); ++code)
        {
            if (kBtnAlignWords[code] == align)
                button->SetAlign(code);
        }
    }
    _ReadBtnTips(window, button, attributes);
    _ReadBtnSound(window, button, attributes, kBtnAttrClickSound, kKWWinPropertyBtnClickSound, 0);
    _ReadBtnSound(window, button, attributes, kBtnAttrUpSound, kKWWinPropertyBtnUpSound, 1);
}

void _WriteBtnKey(cIKWWin* window, cPXString& out, const char* name, Uint32 property)
{
    cKWPersistResourceKey key;
    if (GetKeptKey(window, property, key) && (key.group != 0 || key.instance != 0))
        WriteAttrKey(out, name, key.group, key.instance);
}

void _WriteBtnSound(cIKWWin* window, cPXString& out, const char* name, Uint32 property)
{
    Uint32 group = 0;
    Uint32 instance = 0;
    if (GetKeptWords(window, property, group, instance) && (group != 0 || instance != 0))
        WriteAttrKey(out, name, group, instance);
}

// The base window's caption, read after the first pass, shows or hides the caption: the
// record's own word comes again.
void _ReadBtnSecondPass(cIKWWin*, cIKWWinBtn* button, const KWWinAttrList& attributes)
{
    Uint32 show = 0;
    if (GetAttrUint32(attributes, kBtnAttrShowCaption, show))
        button->SetBtnFlag(kKWWinBtnFlagShowCaption, show != 0);
}

} // namespace

void RegisterKWWinBtn(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinBtn", kKWWinBtnCID, kKWWinBtnIID, ReadKWWinBtnAttrs, kBtnWords,
                       std::size(kBtnWords));
}

void ReadKWWinBtnAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinBtn>(window, kKWWinBtnIID, attributes, firstPass, _ReadBtnFirstPass,
                                   _ReadBtnSecondPass);
}

void WriteKWWinBtnAttrs(cIKWWinBtn* button, cPXString& out)
{
    cIKWWin* window = button->GetWindow();
    cKWPersistResourceKey image;
    if (GetKeptKey(window, kKWWinPropertyBtnImageKey, image))
        WriteAttrKey(out, "image", image.group, image.instance);
    Uint32 fontId = 0;
    cPXString font;
    if (button->GetFontID(fontId) && FormatFontId(font, fontId))
        WriteAttrWord(out, "font", font.ToChar());
    for (const sBtnColorAttr& color : kBtnColorAttrs)
    {
        Uint32 native = 0;
        if (!button->GetColor(color.slot, native))
            continue;
        Uint8 red = 0;
        Uint8 green = 0;
        Uint8 blue = 0;
        KWLayoutRGBFromColor(native, red, green, blue);
        WriteAttrColor(out, color.name, red, green, blue);
    }
    KWWinWriteBitAttrs(out, kBtnFlagAttrs,
                       [button](Uint32 mask) { return button->GetBtnFlag(mask); });
    const Uint32 style = button->GetStyle();
    if (style < std::size(kBtnStyleNames) && kBtnStyleNames[style])
        WriteAttrWord(out, "style", kBtnStyleNames[style]);
    Uint32 g[4] = {};
    button->GetGutters(g[0], g[1], g[2], g[3]);
    WriteAttrRect(out, "gutters", Sint32(g[0]), Sint32(g[1]), Sint32(g[2]), Sint32(g[3]));
    cPXString tip;
    button->GetTipText(tip);
    WriteAttrString(out, "tiptext", tip.ToChar());
    _WriteBtnKey(window, out, "tipres", kKWWinPropertyBtnTipKey);
    Sint32 x = 0;
    Sint32 y = 0;
    button->GetTipOffsets(x, y);
    WriteAttrPoint(out, "tipoffsets", x, y);
    Uint32 tipFlags = 0;
    button->GetTipFlags(tipFlags);
    WriteAttrHex(out, "tipflag", tipFlags);
    Uint32 align = 0;
    if (button->GetAlign(align) && align < std::size(kBtnAlignNames))
        WriteAttrWord(out, "align", kBtnAlignNames[align]);
    _WriteBtnSound(window, out, "btnclicksnd", kKWWinPropertyBtnClickSound);
    _WriteBtnSound(window, out, "btnupsnd", kKWWinPropertyBtnUpSound);
}
