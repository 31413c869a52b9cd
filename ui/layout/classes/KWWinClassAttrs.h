#pragma once

#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinBaseAttributes.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/window/cIKWWin.h"
#include "util/cKWRefPtr.h"

class cIKWBitmap;
class cPXString;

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

// What a record's "font" gave.
enum class eKWWinFontAttr
{
    kNone,
    // A number: the font id, kept on the window.
    kId,
    // A name: only kept on the window.
    kName,
};
eKWWinFontAttr KWWinReadFontAttr(cIKWWin* window, const KWWinAttrList& attributes, Uint32& id);

// The attribute's "{group,instance}" text; false without one. Answers the numbers the text gave
// in count.
bool KWWinReadKeyAttr(const KWWinAttrList& attributes, Uint32 attribute, Uint32& group,
                      Uint32& instance, Uint32& count);

// The record's "image" key when its text gives both numbers, and the image it loads (null when
// nothing loads); false, and no image asked for, otherwise.
bool KWWinReadImageAttr(const KWWinAttrList& attributes, Uint32& group, Uint32& instance,
                        cKWRefPtr<cIKWBitmap>& image);

// The font that readers give a control when its record names none.
inline constexpr const char* kKWWinDefaultFontName = "main9";
// Where readers keep the image key of a record.
constexpr Uint32 kKWWinImageResourceType = 0x856ddbac;
constexpr Uint32 kKWWinTextResourceType = 0x2026960b;
