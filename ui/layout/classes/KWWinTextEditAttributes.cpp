#include "ui/layout/classes/KWWinTextEditAttributes.h"

#include "gfx/2d/cIKWBitmap.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/classes/KWWinClassAttrs.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <iterator>

namespace
{

constexpr Uint32 kEditAttrCaretColor = 0x407;
constexpr Uint32 kEditAttrMaxText = 0x409;
constexpr Uint32 kEditAttrOverwrite = 0x40c;
constexpr Uint32 kEditAttrInsertIndex = 0x40d;
constexpr Uint32 kEditAttrInsertPos = 0x40e;
constexpr Uint32 kEditAttrCaretPeriod = 0x40f;
constexpr Uint32 kEditAttrMaxUndo = 0x410;
constexpr Uint32 kEditAttrVScrollImage = 0x411;
constexpr Uint32 kEditAttrVScrollImageRect = 0x412;
constexpr Uint32 kEditAttrHScrollImage = 0x413;
constexpr Uint32 kEditAttrHScrollImageRect = 0x414;
// The text class's words.
constexpr Uint32 kEditAttrWrapped = 0x300;
constexpr Uint32 kEditAttrOpaque = 0x301;

// What the writer compares the flags with: a row that is not always written is written only
// where the flags differ from it.
constexpr Uint32 kEditWriterReferenceFlags = 0x11ff;

const KWWinWord kTextEditWords[] = {
    {"editable", kKWWinAttrEditable},
    {"hscrollbar", kKWWinAttrHScrollbar},
    {"vscrollbar", kKWWinAttrVScrollbar},
    {"caretvisible", 0x403},
    {"allowinsert", 0x404},
    {"allowundo", 0x405},
    {"singleline", 0x406},
    {"caretcolor", kEditAttrCaretColor},
    {"highlightcolor", kKWWinAttrHighlightColor},
    {"maxtext", kEditAttrMaxText},
    {"initvalue", kKWWinAttrInitValue},
    {"outlinecolor", kKWWinAttrOutlineColor},
    {"overwrite", kEditAttrOverwrite},
    {"insertindex", kEditAttrInsertIndex},
    {"insertpos", kEditAttrInsertPos},
    {"caretperiod", kEditAttrCaretPeriod},
    {"maxundo", kEditAttrMaxUndo},
    {"hscrollimage", kEditAttrHScrollImage},
    {"hscrollimageRect", kEditAttrHScrollImageRect},
    {"vscrollimage", kEditAttrVScrollImage},
    {"vscrollimageRect", kEditAttrVScrollImageRect},
    {"notifyonreturn", 0x415},
    {"notifyonchange", 0x416},
    {"notifyonlostfocus", 0x417},
    {"enableclipboard", 0x418},
    {"passwordmode", 0x419},
};

const KWWinAttrFlag kTextEditReadFlags[] = {
    {kKWWinAttrEditable, kKWWinTextEditEditable},
    {kEditAttrWrapped, kKWWinTextEditWrapped},
    {kKWWinAttrHScrollbar, kKWWinTextEditHScrollbar},
    {kKWWinAttrVScrollbar, kKWWinTextEditVScrollbar},
    {kKWWinAttrOutline, kKWWinTextEditOutline},
    {kEditAttrOpaque, kKWWinTextEditOpaque},
    {0x403, kKWWinTextEditCaretVisible},
    {0x404, kKWWinTextEditAllowInsert},
    {0x405, kKWWinTextEditAllowUndo},
    {0x406, kKWWinTextEditSingleLine},
    {0x415, kKWWinTextEditNotifyOnReturn},
    {0x416, kKWWinTextEditNotifyOnChange},
    {0x417, kKWWinTextEditNotifyOnLostFocus},
    {0x418, kKWWinTextEditEnableClipboard},
    {0x419, kKWWinTextEditPasswordMode},
    {0, 0},
};

const KWWinFlagWord kTextEditWriteFlags[] = {
    {kKWWinTextEditEditable, "editable", true},
    {kKWWinTextEditWrapped, "wrapped", true},
    {kKWWinTextEditHScrollbar, "hscrollbar", true},
    {kKWWinTextEditVScrollbar, "vscrollbar", true},
    {kKWWinTextEditOutline, "outline", true},
    {kKWWinTextEditOpaque, "opaque", true},
    {kKWWinTextEditCaretVisible, "caretvisible", true},
    {kKWWinTextEditAllowInsert, "allowinsert", true},
    {kKWWinTextEditAllowUndo, "allowundo", true},
    {kKWWinTextEditSingleLine, "singleline", true},
    {kKWWinTextEditNotifyOnReturn, "notifyonreturn", false},
    {kKWWinTextEditNotifyOnChange, "notifyonchange", false},
    {kKWWinTextEditNotifyOnLostFocus, "notifyonlostfocus", false},
    {kKWWinTextEditEnableClipboard, "enableclipboard", false},
    {kKWWinTextEditPasswordMode, "passwordmode", false},
    {0, nullptr, false},
};

// The state colours in the order they are read and written, with their states.
struct sEditColorAttr
{
    Uint32 id;
    const char* name;
    Uint32 state;
};
const sEditColorAttr kTextEditColors[] = {
    {kKWWinAttrColorFontNormal, "colorfontnormal", 0},
    {kKWWinAttrColorFontNormal + 1, "colorfontdisabled", 2},
    {kKWWinAttrColorFontNormal + 2, "colorfonthilited", 4},
    {kKWWinAttrColorFontNormal + 3, "colorfontnormalbkg", 1},
    {kKWWinAttrColorFontNormal + 4, "colorfontdisabledbkg", 3},
    {kKWWinAttrColorFontNormal + 5, "colorfonthilitedbkg", 5},
};

// One scroll bar's image: the control gets it only when it loads, the key is kept when it scans.
template <bool (cIKWWinTextEdit::*kSet)(cIKWBitmap*, const KWRect&)>
void _ReadEditScrollImage(cIKWWin* window, cIKWWinTextEdit* edit, const KWWinAttrList& attributes,
                          Uint32 attribute, Uint32 rectAttribute, Uint32 property, Uint32 index)
{
    Uint32 group = 0;
    Uint32 instance = 0;
    cKWRefPtr<cIKWBitmap> image;
    if (!KWWinReadImageAttr(attributes, group, instance, image, attribute))
        return;
    if (image)
    {
        KWRect rect;
        if (!GetAttrRect(attributes, rectAttribute, rect))
            rect = KWRect{};
        (edit->*kSet)(image.get(), rect);
    }
    KeepKeyProperty(window, property,
                    cKWPersistResourceKey(kKWWinImageResourceType, group, instance));
    KeepPairProperty(window, index, group, instance);
}

void _ReadTextEditFirstPass(cIKWWin* window, cIKWWinTextEdit* edit, const KWWinAttrList& attributes)
{
    edit->SetFlags(ApplyAttrFlags(attributes, kTextEditReadFlags, edit->GetFlags()));
    Uint32 fontId = 0;
    if (KWWinReadFontAttr(window, attributes, fontId) == eKWWinFontAttr::kId)
        edit->SetFont(fontId);
    Uint32 color = 0;
    for (const sEditColorAttr& state : kTextEditColors)
    {
        if (KWWinReadColorAttr(attributes, state.id, color))
            edit->SetColorNative(state.state, color);
    }
    if (KWWinReadColorAttr(attributes, kEditAttrCaretColor, color))
        edit->SetCaretColorNative(color);
    if (KWWinReadColorAttr(attributes, kKWWinAttrHighlightColor, color))
        edit->SetHighlightColorNative(color);
    if (KWWinReadColorAttr(attributes, kKWWinAttrOutlineColor, color))
    {
        Uint32 outline = 0;
        GetAttrUint32(attributes, kKWWinAttrOutline, outline);
        edit->SetOutline(outline != 0, color);
    }
    Uint32 value = 0;
    if (GetAttrUint32(attributes, kEditAttrMaxText, value))
        edit->SetMaxText(value);
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kKWWinAttrGutters, x, y))
    {
        edit->SetGutterX(x);
        edit->SetGutterY(y);
    }
    if (GetAttrUint32(attributes, kEditAttrOverwrite, value))
        edit->SetInsertMode(value == 0);
    if (GetAttrUint32(attributes, kEditAttrInsertIndex, value))
        edit->SetInsertIndex(value);
    if (GetAttrPoint(attributes, kEditAttrInsertPos, x, y))
        edit->SetInsertPos(static_cast<Uint32>(x), static_cast<Uint32>(y));
    if (GetAttrUint32(attributes, kEditAttrCaretPeriod, value))
        edit->SetCaretPeriod(value);
    if (GetAttrUint32(attributes, kEditAttrMaxUndo, value))
        edit->SetMaxUndo(value);
    _ReadEditScrollImage<&cIKWWinTextEdit::SetHScrollImage>(
        window, edit, attributes, kEditAttrHScrollImage, kEditAttrHScrollImageRect,
        kKWWinPropertyHScrollImageKey, 0);
    _ReadEditScrollImage<&cIKWWinTextEdit::SetVScrollImage>(
        window, edit, attributes, kEditAttrVScrollImage, kEditAttrVScrollImageRect,
        kKWWinPropertyVScrollImageKey, 1);
}

// The window has its size and parent only now.
void _ReadTextEditSecondPass(cIKWWin* window, cIKWWinTextEdit* edit,
                             const KWWinAttrList& attributes)
{
    const bool autoFit = HasAttr(attributes, kKWWinAttrAutoFit);
    KWWinKeepAutoFit(window, autoFit);
    if (autoFit)
        edit->AutoFit();
}

void _WriteEditKey(cIKWWin* window, cPXString& out, const char* name, Uint32 property)
{
    cKWPersistResourceKey key;
    if (GetKeptKey(window, property, key))
        WriteAttrKey(out, name, key.group, key.instance);
}

void _WriteEditImageRect(cPXString& out, const char* name, bool hasImage, const KWRect& rect)
{
    if (hasImage)
        WriteAttrRect(out, name, rect.left, rect.top, rect.right, rect.bottom);
}

} // namespace

void RegisterKWWinTextEdit(cIKWMarkupSymbolTable& table)
{
    KWWinRegisterClass(table, "KWWinTextEdit", kKWWinTextEditCID, kKWWinTextEditIID,
                       ReadKWWinTextEditAttrs, kTextEditWords, std::size(kTextEditWords));
}

void ReadKWWinTextEditAttrs(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    KWWinReadClassPass<cIKWWinTextEdit>(window, kKWWinTextEditIID, attributes, firstPass,
                                        _ReadTextEditFirstPass, _ReadTextEditSecondPass);
}

void WriteKWWinTextEditAttrs(cIKWWinTextEdit* edit, cPXString& out)
{
    cIKWWin* window = edit->GetWindow();
    WriteFlagTable(out, edit->GetFlags(), kEditWriterReferenceFlags, kTextEditWriteFlags);
    Uint32 fontId = 0;
    cPXString font;
    if (edit->GetFont(fontId) && FormatFontId(font, fontId))
        WriteAttrWord(out, "font", font.ToChar());
    const char* text = edit->GetTextData();
    WriteAttrString(out, "initvalue", text ? text : "");
    Uint32 color = 0;
    for (const sEditColorAttr& state : kTextEditColors)
    {
        if (edit->GetColorNative(state.state, color))
            KWWinWriteColorAttr(out, state.name, color);
    }
    if (edit->GetCaretColorNative(color))
        KWWinWriteColorAttr(out, "caretcolor", color);
    KWWinWriteColorAttr(out, "highlightcolor", edit->GetHighlightColorNative());
    bool outline = false;
    edit->GetOutline(outline, color);
    if (outline)
        KWWinWriteColorAttr(out, "outlinecolor", color);
    WriteAttrInt(out, "maxtext", static_cast<Sint32>(edit->GetMaxText()));
    WriteAttrPoint(out, "gutters", edit->GetGutterX(), edit->GetGutterY());
    WriteAttrWord(out, "overwrite", edit->IsInsertMode() ? "no" : "yes");
    Uint32 first = 0;
    Uint32 second = 0;
    edit->GetInsertIndex(first);
    WriteAttrInt(out, "insertindex", static_cast<Sint32>(first));
    edit->GetInsertPos(first, second);
    WriteAttrPoint(out, "insertpos", static_cast<Sint32>(first), static_cast<Sint32>(second));
    edit->GetCaretPeriod(first);
    WriteAttrInt(out, "caretperiod", static_cast<Sint32>(first));
    WriteAttrInt(out, "maxundo", static_cast<Sint32>(edit->GetMaxUndo()));
    _WriteEditKey(window, out, "hscrollimage", kKWWinPropertyHScrollImageKey);
    _WriteEditKey(window, out, "vscrollimage", kKWWinPropertyVScrollImageKey);
    cIKWBitmap* image = nullptr;
    KWRect rect;
    const bool horizontal = edit->GetHScrollImage(image, rect);
    _WriteEditImageRect(out, "hscrollimageRect", horizontal, rect);
    const bool vertical = edit->GetVScrollImage(image, rect);
    _WriteEditImageRect(out, "vscrollimageRect", vertical, rect);
    KWWinWriteAutoFit(window, out);
}
