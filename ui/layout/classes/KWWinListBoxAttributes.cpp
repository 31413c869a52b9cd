/*
 * Carries a list box's attributes from layout script to the control and back to text. The first
 * pass of the reader sets scrollbars, font, colours, frame and gutters. The second inserts the
 * lines and then applies what refers to them: sorting, selection, scroll position and automatic
 * fitting. The writer takes its values from the control, apart from the font and the auto-fit
 * setting, for which it goes to the window. Yes-or-no attributes share one helper that lets the
 * caller's default stand when the attribute is absent.
 */
#include "ui/layout/classes/KWWinListBoxAttributes.h"

#include "ui/controls/cIKWWinListBox.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/KWLayoutServices.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

// Ids special to this class. Words that use a kKWWinAttr constant in the table below share their
// id with other window classes.
constexpr Uint32 kListAttrScrollbarGutters = 0x500;
constexpr Uint32 kListAttrSort = 0x503;
constexpr Uint32 kListAttrDrop = 0x504;
constexpr Uint32 kListAttrLineVisible = 0x505;
constexpr Uint32 kListAttrLineOnTop = 0x506;

const KWWinWord kListBoxWords[] = {
    {"scrollbargutters", kListAttrScrollbarGutters},
    {"initselection", kKWWinAttrInitSelection},
    {"sort", kListAttrSort},
    {"drop", kListAttrDrop},
    {"setlinevisible", kListAttrLineVisible},
    {"setlineontop", kListAttrLineOnTop},
    {"listelement", kKWWinAttrListElement},
};

// The text colours by state, in the order they are read and written.
const char* const kListBoxTextColorNames[] = {"colorfontnormal", "colorfontdisabled",
                                              "colorfonthilited"};

// Returns whether the attribute was there, while its value goes to on. When it is missing on is
// not touched, so callers can preset a default. Only 1 means yes; a 2 is present but gives false.
bool _ListIsOne(const KWWinAttrList& attributes, Uint32 id, bool& on)
{
    Uint32 value = 0;
    if (!GetAttrUint32(attributes, id, value))
        return false;
    on = value == 1;
    return true;
}

void _ReadListBoxFirstPass(cIKWWin* window, cIKWWinListBox* listBox,
                           const KWWinAttrList& attributes)
{
    // These defaults count, since SetScrollbars is called even if the record names neither bar:
    // such a list box gets a vertical bar and no horizontal one.
    bool vertical = true;
    bool horizontal = false;
    _ListIsOne(attributes, kKWWinAttrVScrollbar, vertical);
    _ListIsOne(attributes, kKWWinAttrHScrollbar, horizontal);
    listBox->SetScrollbars(vertical, horizontal);
    // Only a font given by id is set on the control. Without one the control's font is left alone,
    // and no default is put in its place.
    Uint32 fontId = 0;
    if (KWWinReadFontAttr(window, attributes, fontId) == eKWWinFontAttr::kId)
        listBox->SetFont(KWLayoutFontForId(fontId));
    // The state is also the offset from kKWWinAttrColorFontNormal and the position in the name
    // table used by the writer.
    for (Uint32 state = 0; state < std::size(kListBoxTextColorNames); ++state)
    {
        Uint32 color = 0;
        if (KWWinReadColorAttr(attributes, kKWWinAttrColorFontNormal + state, color))
            listBox->SetTextColor(state, color);
    }
    Uint32 color = 0;
    if (KWWinReadColorAttr(attributes, kKWWinAttrHighlightColor, color))
        listBox->SetHighlightColor(color);
    // The outline setting is remembered apart from on, because on is reused by the later
    // attributes and the decision about "sunken" needs it.
    bool on = false;
    bool outline = false;
    if (_ListIsOne(attributes, kKWWinAttrOutline, on))
    {
        listBox->SetOutline(on);
        outline = on;
    }
    // Both colours are set together or not at all: fewer than six numbers leave the present ones.
    // The casts keep the low 8 bits of each part, so 256 would become 0.
    cPXString text;
    Sint32 c[6] = {};
    if (GetAttrString(attributes, kKWWinAttrOutlineColor, text) &&
        KWScanText(text.ToChar(), "(%d,%d,%d)(%d,%d,%d)",
                   {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]}) == 6)
    {
        listBox->SetOutlineColors(KWLayoutColorFromRGB(Uint8(c[0]), Uint8(c[1]), Uint8(c[2])),
                                  KWLayoutColorFromRGB(Uint8(c[3]), Uint8(c[4]), Uint8(c[5])));
    }
    // Setting either style clears the other, and the writer writes "sunken" whatever it is: a
    // "sunken" that says no leaves an outline the record asked for.
    if (_ListIsOne(attributes, kKWWinWordSunken, on) && (on || !outline))
        listBox->SetSunken(on);
    // Each pair is narrowed to 8 bits a side, so the usable range is -128 to 127.
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kListAttrScrollbarGutters, x, y))
        listBox->SetScrollbarGutters(static_cast<Sint8>(x), static_cast<Sint8>(y));
    if (GetAttrPoint(attributes, kKWWinAttrGutters, x, y))
        listBox->SetGutters(static_cast<Sint8>(x), static_cast<Sint8>(y));
    if (_ListIsOne(attributes, kListAttrDrop, on))
        listBox->SetDrop(on);
}

void _ReadListBoxSecondPass(cIKWWin* window, cIKWWinListBox* listBox,
                            const KWWinAttrList& attributes)
{
    // The lines go in first, in record order, because everything below works on lines that already
    // exist.
    KWWinForEachStringAttr(attributes, kKWWinAttrListElement,
                           [listBox](const cPXString& item) { listBox->InsertLine(item, -2, 0); });
    // Sorting comes before the selection and the scroll position, so the line numbers given for
    // those count in the sorted order. A "sort" that is not 1 does nothing.
    bool on = false;
    if (_ListIsOne(attributes, kListAttrSort, on) && on)
    {
        listBox->SortOnce();
        listBox->Sort();
    }
    // The three settings share this variable and are applied in a fixed order. The top line comes
    // last, after the call that makes a line visible.
    Uint32 line = 0;
    if (GetAttrUint32(attributes, kKWWinAttrInitSelection, line))
        listBox->SetSelection(static_cast<Sint32>(line), true);
    if (GetAttrUint32(attributes, kListAttrLineVisible, line))
        listBox->EnsureVisible(static_cast<Sint32>(line));
    if (GetAttrUint32(attributes, kListAttrLineOnTop, line))
        listBox->SetTopLine(static_cast<Sint32>(line));
    // The presence of the attribute is what counts, not its value. The setting is stored on the
    // window in both cases, while the fitting is done only when asked for, and last, when the
    // lines are in place.
    const bool autoFit = HasAttr(attributes, kKWWinAttrAutoFit);
    KWWinKeepAutoFit(window, autoFit);
    if (autoFit)
    {
        listBox->FitHeightToLines();
        listBox->FitDropHeight();
        listBox->FitDropWidth();
    }
}

} // namespace

void RegisterKWWinListBox(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinListBox", kKWWinListBoxCID, kKWWinListBoxIID,
                       ReadKWWinListBoxAttrs, kListBoxWords, std::size(kListBoxWords));
}

// Needs one call for each pass, the first pass before the second, since the lines are added to a
// control whose looks are already set.
void ReadKWWinListBoxAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinListBox>(window, kKWWinListBoxIID, attributes, firstPass,
                                       _ReadListBoxFirstPass, _ReadListBoxSecondPass);
}

// The window is needed besides the control because the kept font and the auto-fit setting are
// looked up there.
void WriteKWWinListBoxAttrs(cIKWWinListBox* listBox, cPXString& out)
{
    cIKWWin* window = listBox->GetWindow();
    bool vertical = false;
    bool horizontal = false;
    if (listBox->GetScrollbars(vertical, horizontal))
    {
        WriteAttrBool(out, "vscrollbar", vertical);
        WriteAttrBool(out, "hscrollbar", horizontal);
    }
    cPXString font;
    if (FormatKeptFont(window, font, 0))
        WriteAttrWord(out, "font", font.ToChar());
    // A state for which the control has no colour is skipped, so reading the text again leaves
    // that state alone.
    for (Uint32 state = 0; state < std::size(kListBoxTextColorNames); ++state)
    {
        Uint32 color = 0;
        if (listBox->GetTextColor(state, color))
            KWWinWriteColorAttr(out, kListBoxTextColorNames[state], color);
    }
    Uint32 color = 0;
    if (listBox->GetHighlightColor(color))
        KWWinWriteColorAttr(out, "highlightcolor", color);
    // Each packed colour is split into three bytes, the first into c[0] to c[2] and the second
    // into c[3] to c[5], in the order the reader scans them.
    Uint32 first = 0;
    Uint32 second = 0;
    if (listBox->GetOutlineColors(first, second))
    {
        Uint8 c[6] = {};
        KWLayoutRGBFromColor(first, c[0], c[1], c[2]);
        KWLayoutRGBFromColor(second, c[3], c[4], c[5]);
        WriteAttrColor2(out, "outlinecolor", c);
    }
    // Both styles are written, including the one that is off. For an outlined box that gives
    // "sunken" no and "outline" yes; the reader then sets the outline and passes over the "sunken"
    // that says no.
    WriteAttrBool(out, "sunken", listBox->IsSunken());
    WriteAttrBool(out, "outline", listBox->IsOutline());
    Sint8 x = 0;
    Sint8 y = 0;
    listBox->GetScrollbarGutters(x, y);
    WriteAttrPoint(out, "scrollbargutters", x, y);
    listBox->GetGutters(x, y);
    WriteAttrPoint(out, "gutters", x, y);
    WriteAttrBool(out, "sort", listBox->IsSorted());
    WriteAttrBool(out, "drop", listBox->IsDrop());
    WriteAttrInt(out, "initselection", listBox->GetSelection());
    // One attribute is written for each line, in the control's present order. Reading inserts them
    // in record order. A line whose text cannot be fetched is left out.
    const Sint32 count = listBox->GetLineCount();
    for (Sint32 index = 0; index < count; ++index)
    {
        cPXString item;
        if (listBox->GetLineText(index, item))
            WriteAttrString(out, "listelement", item.ToChar());
    }
    KWWinWriteAutoFit(window, out);
}
