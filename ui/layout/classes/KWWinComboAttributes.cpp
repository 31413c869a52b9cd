/*
 * Carries a combo box's layout attributes from a parsed record to the control and back to text.
 * Registration ties the class's words to the reader, which is called with a pass flag and hands
 * the record to one of two functions. The first pass sets the font, arrow image and gutters; the
 * second sets what lands in the text field, then the list items and the selection. Keys and fonts
 * that the control does not give back are kept on the window, where the writer looks them up, so
 * both sides must use the same index.
 */
#include "ui/layout/classes/KWWinComboAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/cIKWWinCombo.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

constexpr Uint32 kComboAttrDownArrowImage = 0x800;
constexpr Uint32 kComboAttrDownArrowRect = 0x801;
constexpr Uint32 kComboAttrDownColor = 0x802;
constexpr Uint32 kComboAttrButtonGutter = 0x803;

const KWWinWord kComboWords[] = {
    {"combodownarrowimage", kComboAttrDownArrowImage},
    {"combodownarrowrect", kComboAttrDownArrowRect},
    {"combodowncolor", kComboAttrDownColor},
    {"buttongutter", kComboAttrButtonGutter},
};

// The position in this list is the control's colour state and also the offset from
// kKWWinAttrColorFontNormal, so "colorfonthilited" is state 2 and is read from that id plus 2.
// Reordering the names would write colours under the wrong words.
const char* const kComboTextColorNames[] = {"colorfontnormal", "colorfontdisabled",
                                            "colorfonthilited"};

void _ReadComboFirstPass(cIKWWin* window, cIKWWinCombo* combo, const KWWinAttrList& attributes)
{
    Uint32 fontId = 0;
    // A font given by name sets nothing on the control here; the window keeps it, and the writer
    // finds it there.
    if (KWWinReadFontAttr(window, attributes, fontId) == eKWWinFontAttr::kId)
        combo->SetFont(KWLayoutFontForId(fontId));
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (KWWinReadImageAttr(attributes, group, instance, image, kComboAttrDownArrowImage))
    {
        // The rectangle matters only together with an image that loaded; without one in the record
        // the control gets null instead of an empty rectangle.
        if (image)
        {
            KWRect rect;
            const bool withRect = GetAttrRect(attributes, kComboAttrDownArrowRect, rect);
            combo->SetArrowImage(image.get(), withRect ? &rect : nullptr);
        }
        // Kept even when no image loaded, so that the writer can still give the key back.
        KeepPairProperty(window, 0, group, instance);
    }
    Uint32 gutter = 0;
    // The control takes signed 8-bit gutters, so a value outside -128 to 127 does not survive the
    // cast.
    if (GetAttrUint32(attributes, kComboAttrButtonGutter, gutter))
        combo->SetButtonGutter(static_cast<Sint8>(gutter));
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kKWWinAttrGutters, x, y))
        combo->SetGutters(static_cast<Sint8>(x), static_cast<Sint8>(y));
}

// The colours, the editability and the selection reach the text field, which the combo box
// makes at its Init.
void _ReadComboSecondPass(cIKWWin*, cIKWWinCombo* combo, const KWWinAttrList& attributes)
{
    Uint32 color = 0;
    for (Uint32 state = 0; state < std::size(kComboTextColorNames); ++state)
    {
        if (KWWinReadColorAttr(attributes, kKWWinAttrColorFontNormal + state, color))
            combo->SetTextColor(state, color);
    }
    if (KWWinReadColorAttr(attributes, kKWWinAttrHighlightColor, color))
        combo->SetHighlightColor(color);
    if (KWWinReadColorAttr(attributes, kKWWinAttrOutlineColor, color))
        combo->SetOutlineColor(color);
    if (KWWinReadColorAttr(attributes, kComboAttrDownColor, color))
        combo->SetArrowColor(color);
    Uint32 value = 0;
    // Just the value 1 makes the field editable; any other number turns editing off, and an absent
    // attribute leaves the control as it is.
    if (GetAttrUint32(attributes, kKWWinAttrEditable, value))
        combo->SetEditable(value == 1);
    KWWinForEachStringAttr(attributes, kKWWinAttrListElement,
                           [combo](const cPXString& item) { combo->InsertItem(item, -2); });
    // Follows the insertion of the items, so that the index can refer to an item from the same
    // record.
    if (GetAttrUint32(attributes, kKWWinAttrInitSelection, value))
        combo->SetSelection(static_cast<Sint32>(value), true);
}

} // namespace

void RegisterKWWinCombo(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinCombo", kKWWinComboCID, kKWWinComboIID, ReadKWWinComboAttrs,
                       kComboWords, std::size(kComboWords));
}

void ReadKWWinComboAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinCombo>(window, kKWWinComboIID, attributes, firstPass,
                                     _ReadComboFirstPass, _ReadComboSecondPass);
}

void WriteKWWinComboAttrs(cIKWWinCombo* combo, cPXString& out)
{
    cIKWWin* window = combo->GetWindow();
    cPXString font;
    if (FormatKeptFont(window, font, 0))
        WriteAttrWord(out, "font", font.ToChar());
    Uint32 color = 0;
    for (Uint32 state = 0; state < std::size(kComboTextColorNames); ++state)
    {
        if (combo->GetTextColor(state, color))
            KWWinWriteColorAttr(out, kComboTextColorNames[state], color);
    }
    if (combo->GetHighlightColor(color))
        KWWinWriteColorAttr(out, "highlightcolor", color);
    WriteAttrBool(out, "editable", combo->IsEditable());
    if (combo->GetOutlineColor(color))
        KWWinWriteColorAttr(out, "outlinecolor", color);
    WriteAttrInt(out, "initselection", combo->GetSelectionIndex());
    Uint32 group = 0;
    Uint32 instance = 0;
    if (GetKeptPair(window, group, instance, 0))
        WriteAttrKey(out, "combodownarrowimage", group, instance);
    // Only the strip is used from this call; the image itself is written above as its kept key.
    cIKWBitmap* image = nullptr;
    KWRect strip;
    if (combo->GetArrowImage(image, strip))
        WriteAttrRect(out, "combodownarrowrect", strip.left, strip.top, strip.right, strip.bottom);
    if (combo->GetArrowColor(color))
        KWWinWriteColorAttr(out, "combodowncolor", color);
    Sint8 gutter = 0;
    combo->GetButtonGutter(gutter);
    WriteAttrInt(out, "buttongutter", gutter);
    Sint8 x = 0;
    Sint8 y = 0;
    combo->GetGutters(x, y);
    WriteAttrPoint(out, "gutters", x, y);
    cPXString item;
    // The items end at the first index for which the control gives no text.
    for (Sint32 index = 0; combo->GetItemText(index, item); ++index)
        WriteAttrString(out, "listelement", item.ToChar());
}
