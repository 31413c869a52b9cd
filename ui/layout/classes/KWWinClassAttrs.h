#pragma once

#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

class cIKWBitmap;

// Helpers that several window classes' readers and writers share.

// One pass of a class's reader: the window, the window's class interface and the attributes.
template <class tInterface>
using KWWinClassPass = void (*)(cIKWWin* window, tInterface* control,
                                const KWWinAttrList& attributes);

// Runs the pass's reader (null: the class reads nothing in it) on a window that answers the
// class's interface; a window that does not gets nothing.
template <class tInterface>
void KWWinReadClassPass(cIKWWin* window, Uint32 iid, const KWWinAttrList& attributes,
                        bool firstPass, KWWinClassPass<tInterface> first,
                        KWWinClassPass<tInterface> second)
{
    const KWWinClassPass<tInterface> pass = firstPass ? first : second;
    cKWRefPtr<tInterface> control;
    if (pass && window && window->QueryInterface(iid, control.AsPPVoid()))
        pass(window, control.get(), attributes);
}

// A control flag set by a yes/no attribute. An inverted flag is set when the attribute says no;
// the attribute is written "yes" or "no", or "on" or "off".
struct KWWinBitAttr
{
    Uint32 id;
    const char* name;
    Uint32 mask;
    bool inverted;
    bool onOff;
};

// For each attribute present as a number, in table order, set(mask, on): any value but 0 is
// yes.
template <std::size_t N, class tSet>
void KWWinReadBitAttrs(const KWWinAttrList& attributes, const KWWinBitAttr (&table)[N], tSet set)
{
    for (const KWWinBitAttr& bit : table)
    {
        Uint32 value = 0;
        if (GetAttrUint32(attributes, bit.id, value))
            set(bit.mask, (value != 0) != bit.inverted);
    }
}

// Every attribute of the table from get(mask), in table order.
template <std::size_t N, class tGet>
void KWWinWriteBitAttrs(cPXString& out, const KWWinBitAttr (&table)[N], tGet get)
{
    for (const KWWinBitAttr& bit : table)
    {
        const bool yes = get(bit.mask) != bit.inverted;
        WriteAttrWord(out, bit.name, bit.onOff ? (yes ? "on" : "off") : (yes ? "yes" : "no"));
    }
}

// Every entry with the id whose value is a string, in record order: fn(text).
template <class tFn>
void KWWinForEachStringAttr(const KWWinAttrList& attributes, Uint32 id, tFn fn)
{
    for (const KWWinAttr& attribute : attributes)
    {
        cPXString text;
        if (attribute.id == id && attribute.value &&
            attribute.value->GetType() == cKWVariant::kTypeString &&
            attribute.value->GetString(text))
            fn(text);
    }
}

// What a record's "font" gave.
enum class eKWWinFontAttr
{
    kNone,
    // A number: the font id, kept on the window.
    kId,
    // A name: only kept on the window.
    kName,
};
// The font attribute is kept on the window under the font index.
eKWWinFontAttr KWWinReadFontAttr(cIKWWin* window, const KWWinAttrList& attributes, Uint32& id,
                                 Uint32 attribute = kKWWinAttrFont, Uint32 index = 0);

// The attribute's "{group,instance}" text; false without one. Answers the numbers the text gave
// in count.
bool KWWinReadKeyAttr(const KWWinAttrList& attributes, Uint32 attribute, Uint32& group,
                      Uint32& instance, Uint32& count);

// The record's "image" key when its text gives both numbers, and the image it loads (null when
// nothing loads); false, and no image asked for, otherwise.
bool KWWinReadImageAttr(const KWWinAttrList& attributes, Uint32& group, Uint32& instance,
                        cKWRefPtr<cIKWBitmap>& image, Uint32 attribute = kKWWinAttrImage);

// The attribute's colour as a display colour value; false when it does not give three numbers.
bool KWWinReadColorAttr(const KWWinAttrList& attributes, Uint32 attribute, Uint32& color);
// The display colour value as its red, green and blue.
void KWWinWriteColorAttr(cPXString& out, const char* name, Uint32 color);

// Whether the record asked for "autofit", kept on the window for the writer.
void KWWinKeepAutoFit(cIKWWin* window, bool autoFit);
// The bare word "autofit" when the window keeps that its record asked for it.
void KWWinWriteAutoFit(cIKWWin* window, cPXString& out);

// Words that one class registers and others read too.
constexpr Uint32 kKWWinAttrAutoFit = 0x304;
constexpr Uint32 kKWWinAttrEditable = 0x400;
constexpr Uint32 kKWWinAttrHScrollbar = 0x401;
constexpr Uint32 kKWWinAttrVScrollbar = 0x402;
constexpr Uint32 kKWWinAttrHighlightColor = 0x408;
constexpr Uint32 kKWWinAttrInitValue = 0x40a;
constexpr Uint32 kKWWinAttrOutlineColor = 0x40b;
constexpr Uint32 kKWWinAttrInitSelection = 0x501;

// The font that readers give a control when its record names none.
inline constexpr const char* kKWWinDefaultFontName = "main9";
// Where readers keep the image key of a record.
constexpr Uint32 kKWWinImageResourceType = 0x856ddbac;
constexpr Uint32 kKWWinTextResourceType = 0x2026960b;
// Where the classes keep whether their record asked for "autofit".
constexpr Uint32 kKWWinPropertyAutoFit = 0xdacf8f9c;
