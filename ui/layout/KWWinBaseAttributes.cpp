/*
 * Reads the attributes common to all windows from a script tag into a window, and writes them back
 * as script text. Reading takes two calls: the first pass sets defaults and then applies most
 * attributes, and the second applies the enabled and pixel buffer flags. Caption keys and comments
 * are also kept on the window as attached objects, which is where the writer finds them again. The
 * word table serves both directions: it is registered with the symbol table for reading and
 * supplies the comment names for writing.
 */
#include "ui/layout/KWWinBaseAttributes.h"

#include "resdb/cKWPersistResourceKey.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "ui/layout/KWWinClassRegistry.h"
#include "ui/layout/KWWinComments.h"
#include "ui/layout/KWWinLayoutWriter.h"
#include "ui/window/cIKWWin.h"
#include "util/cPXString.h"

namespace
{

// This must equal the type LoadLayoutText uses, because the caption's key is built here separately
// from the one that loads the text.
constexpr Uint32 kCaptionTextType = 0x2026960b;

// The attributes of the window flags.
constexpr Uint32 kBaseAttrFlagVisible = 0xf01a;
constexpr Uint32 kBaseAttrFlagEnabled = 0xf01b;
constexpr Uint32 kBaseAttrFlagMoveable = 0xf01c;
constexpr Uint32 kBaseAttrFlagSizeable = 0xf01d;
constexpr Uint32 kBaseAttrFlagSortable = 0xf01e;
constexpr Uint32 kBaseAttrFlagPixelBuffer = 0xf01f;
constexpr Uint32 kBaseAttrFlagPixelBufferTransparent = 0xf020;
constexpr Uint32 kBaseAttrFlagPixelBufferErase = 0xf021;
constexpr Uint32 kBaseAttrFlagPixelBufferVideo = 0xf022;
constexpr Uint32 kBaseAttrFlagMouseTransparent = 0xf023;
constexpr Uint32 kBaseAttrFlagIgnoreMouse = 0xf024;
constexpr Uint32 kBaseAttrFlagAcceptFocus = 0xf025;
constexpr Uint32 kBaseAttrFlagAlphaBlend = 0xf026;

// Attribute names and value words share this one table, and several words may share a number:
// "yes", "true" and "on" are all 1. The comment words must stay numbered consecutively from
// kKWWinAttrComments, since the reader and the writer both use the offset from it as the comment's
// index.
const KWWinWord kBaseWindowWords[] = {
    {"clsid", kKWWinAttrClassID},
    {"iid", kKWWinAttrInterfaceID},
    {"yes", 1},
    {"true", 1},
    {"no", 0},
    {"false", 0},
    {"on", 1},
    {"off", 0},
    {"KWWin", kKWWinCID},
    {"id", kKWWinAttrID},
    {"area", kKWWinAttrArea},
    {"pos", kKWWinAttrPos},
    {"size", kKWWinAttrSize},
    {"fillcolor", kKWWinAttrFillColor},
    {"caption", kKWWinAttrCaption},
    {"captionres", kKWWinAttrCaptionRes},
    {"transparent", kKWWinAttrTransparent},
    {"font", kKWWinAttrFont},
    {"bkgcolor", kKWWinAttrBkgColor},
    {"forecolor", kKWWinAttrForeColor},
    {"notify", kKWWinAttrNotify},
    {"gutters", kKWWinAttrGutters},
    {"style", kKWWinAttrStyle},
    {"left", kKWWinWordLeft},
    {"right", kKWWinWordRight},
    {"center", kKWWinWordCenter},
    {"flat", 0xf009},
    {"normal", kKWWinWordNormal},
    {"sunken", kKWWinWordSunken},
    {"raised", kKWWinWordRaised},
    {"fill", kKWWinAttrFill},
    {"nofill", kKWWinWordNoFill},
    {"colorfontnormal", kKWWinAttrColorFontNormal},
    {"colorfontdisabled", 0xf010},
    {"colorfonthilited", 0xf011},
    {"colorfontnormalbkg", 0xf012},
    {"colorfontdisabledbkg", 0xf013},
    {"colorfonthilitedbkg", 0xf014},
    {"align", kKWWinAttrAlign},
    {"image", kKWWinAttrImage},
    {"imagetype", 0xf017},
    {"imagerect", 0xf018},
    {"outline", kKWWinAttrOutline},
    {"comments", kKWWinAttrComments},
    {"commentslmd", kKWWinAttrComments + 1},
    {"commentsrmd", kKWWinAttrComments + 2},
    {"commentslmu", kKWWinAttrComments + 3},
    {"commentsrmu", kKWWinAttrComments + 4},
    {"commentsmm", kKWWinAttrComments + 5},
    {"commentsku", kKWWinAttrComments + 6},
    {"commentskd", kKWWinAttrComments + 7},
    {"winflag_visible", kBaseAttrFlagVisible},
    {"winflag_enabled", kBaseAttrFlagEnabled},
    {"winflag_moveable", kBaseAttrFlagMoveable},
    {"winflag_sizeable", kBaseAttrFlagSizeable},
    {"winflag_sortable", kBaseAttrFlagSortable},
    {"winflag_pbuff", kBaseAttrFlagPixelBuffer},
    {"winflag_pbufftrans", kBaseAttrFlagPixelBufferTransparent},
    {"winflag_pbufferase", kBaseAttrFlagPixelBufferErase},
    {"winflag_pbuffvid", kBaseAttrFlagPixelBufferVideo},
    {"winflag_alphablend", kBaseAttrFlagAlphaBlend},
    {"winflag_mousetrans", kBaseAttrFlagMouseTransparent},
    {"winflag_ignoremouse", kBaseAttrFlagIgnoreMouse},
    {"winflag_acceptfocus", kBaseAttrFlagAcceptFocus},
};

// The flag attributes of each pass, in the order they are applied.
const KWWinAttrFlag kFirstPassFlags[] = {
    {kBaseAttrFlagVisible, kKWWinFlagVisible},
    {kBaseAttrFlagMoveable, kKWWinFlagMoveable},
    {kBaseAttrFlagSizeable, kKWWinFlagSizeable},
    {kBaseAttrFlagSortable, kKWWinFlagSortable},
    {kBaseAttrFlagAcceptFocus, kKWWinFlagAcceptFocus},
    {kBaseAttrFlagAlphaBlend, kKWWinFlagAlphaBlend},
    {kBaseAttrFlagMouseTransparent, kKWWinFlagMouseTransparent},
    {kBaseAttrFlagIgnoreMouse, kKWWinFlagIgnoreMouse},
};
// These are held back until the second call. The first pass gives the pixel buffer, transparent
// and erase flags a default of true, which a script value replaces only here.
const KWWinAttrFlag kSecondPassFlags[] = {
    {kBaseAttrFlagEnabled, kKWWinFlagEnabled},
    {kBaseAttrFlagPixelBuffer, kKWWinFlagPixelBuffer},
    {kBaseAttrFlagPixelBufferTransparent, kKWWinFlagPixelBufferTransparent},
    {kBaseAttrFlagPixelBufferErase, kKWWinFlagPixelBufferErase},
    {kBaseAttrFlagPixelBufferVideo, kKWWinFlagPixelBufferVideo},
};

// The flags as the writer writes them, all of them, in this order.
struct sBaseFlagWord
{
    const char* name;
    Uint32 mask;
};
// The names repeat those in kBaseWindowWords and must match them, or the written flags could not
// be read back by that table. The order affects only the output text.
const sBaseFlagWord kBaseFlagWords[] = {
    {"winflag_visible", kKWWinFlagVisible},
    {"winflag_enabled", kKWWinFlagEnabled},
    {"winflag_moveable", kKWWinFlagMoveable},
    {"winflag_sizeable", kKWWinFlagSizeable},
    {"winflag_sortable", kKWWinFlagSortable},
    {"winflag_pbuff", kKWWinFlagPixelBuffer},
    {"winflag_pbufftrans", kKWWinFlagPixelBufferTransparent},
    {"winflag_pbufferase", kKWWinFlagPixelBufferErase},
    {"winflag_pbuffvid", kKWWinFlagPixelBufferVideo},
    {"winflag_alphablend", kKWWinFlagAlphaBlend},
    {"winflag_acceptfocus", kKWWinFlagAcceptFocus},
    {"winflag_mousetrans", kKWWinFlagMouseTransparent},
    {"winflag_ignoremouse", kKWWinFlagIgnoreMouse},
};

// Any non-zero value sets the flag; each flag is set on its own, for its side effects.
template <std::size_t N>
void _ApplyBaseFlags(cIKWWin* window, const KWWinAttrList& attributes,
                     const KWWinAttrFlag (&flags)[N])
{
    for (const KWWinAttrFlag& flag : flags)
    {
        // An attribute that is missing or has no Uint32 value leaves its flag as it was. Unlike in
        // ApplyAttrFlags, a value of 2 turns the flag on here.
        Uint32 value = 0;
        if (GetAttrUint32(attributes, flag.id, value))
            window->SetFlag(flag.mask, value != 0);
    }
}

void _ReadBaseArea(cIKWWin* window, const KWWinAttrList& attributes)
{
    cPXString text;
    if (GetAttrString(attributes, kKWWinAttrArea, text))
    {
        // The rectangle is a local, so an area that stops after two numbers never moves the
        // window.
        KWRect area;
        if (KWScanRect(text.ToChar(), area))
            window->SetAreaRect(area);
        // An area string overrides position and size even when it cannot be scanned; the two are
        // looked at only when there is no area string at all.
        return;
    }
    Sint32 x = 0;
    Sint32 y = 0;
    if (GetAttrPoint(attributes, kKWWinAttrPos, x, y))
        window->MoveTo(x, y);
    // Reusing x and y is harmless after a failed position, because the size is applied only when
    // both numbers have been read afresh.
    if (GetAttrPoint(attributes, kKWWinAttrSize, x, y))
        window->SetSize(x, y);
}

void _ReadBaseCaption(cIKWWin* window, const KWWinAttrList& attributes)
{
    cPXString text;
    if (GetAttrString(attributes, kKWWinAttrCaption, text))
        window->SetCaption(text);
    // The resource comes after the literal caption, so its text wins when it loads, and the
    // literal caption remains as the fallback when it does not.
    if (!GetAttrString(attributes, kKWWinAttrCaptionRes, text))
        return;
    Uint32 group = 0;
    Uint32 instance = 0;
    // The count is not tested: a number that could not be read stays 0, and the load is tried with
    // whatever was read.
    KWScanResourceKey(text.ToChar(), group, instance);
    cPXString loaded;
    if (LoadLayoutText(group, instance, loaded))
        window->SetCaption(loaded);
    // The key is kept whether or not the text was found, so that writing the window out again
    // still names the resource.
    KeepKeyProperty(window, kKWWinPropertyCaptionKey,
                    cKWPersistResourceKey(kCaptionTextType, group, instance));
}

void _KeepBaseComments(cIKWWin* window, const KWWinAttrList& attributes)
{
    cKWRefPtr<KWWinComments> comments(new KWWinComments());
    // Comment i is the attribute numbered kKWWinAttrComments + i. GetAttrString empties the text
    // first, so a comment the script lacks is stored as an empty string.
    for (Uint32 i = 0; i < KWWinComments::kCount; ++i)
        GetAttrString(attributes, kKWWinAttrComments + i, comments->GetText(i));
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    // The comments are nested: the window's attached object is a variant, and the variant holds
    // the KWWinComments object. _WriteBaseComments unwraps them in the same order.
    value->SetUnknown(comments.get());
    window->SetAttachedObject(kKWWinPropertyComments, value.get());
}

void _WriteBaseComments(cIKWWin* window, cPXString& out)
{
    cKWRefPtr<cIKWUnknown> object;
    // A window that never went through the first pass may have no comments attached; nothing is
    // written then.
    if (!window->GetAttachedObject(kKWWinPropertyComments, object.AsOutParam()) || !object)
        return;
    cKWRefPtr<cKWVariant> value;
    cKWRefPtr<KWWinComments> comments;
    if (!object->QueryInterface(kKWVariantIID, value.AsPPVoid()) ||
        !value->QueryObject(kKWWinCommentsIID, comments.AsPPVoid()))
        return;
    // The comment attributes are the words numbered after the first one.
    for (const KWWinWord& word : kBaseWindowWords)
    {
        // The subtraction is unsigned, so a word numbered below the first comment wraps to a huge
        // value and the single test against kCount rejects it along with those above. For
        // "commentsrmd" the result is 2, which picks GetText(2).
        const Uint32 i = word.number - kKWWinAttrComments;
        if (i < KWWinComments::kCount && !comments->GetText(i).IsEmpty())
            WriteAttrString(out, word.word, comments->GetText(i).ToChar());
    }
}

} // namespace

void RegisterBaseWindowAttributes(cIKWMarkupSymbolTable& table)
{
    KWWinAddWords(table, kBaseWindowWords);
}

// The call with firstPass true must come before the one with false. In the reverse order the
// defaults would overwrite the pixel buffer flags that the script had set.
void ReadBaseWindowAttributes(cIKWWin* window, const KWWinAttrList& attributes, bool firstPass)
{
    if (!window)
        return;
    if (!firstPass)
    {
        _ApplyBaseFlags(window, attributes, kSecondPassFlags);
        return;
    }
    // The defaults go in before the script's flags so that an attribute can override them. Flags
    // without a default here, such as moveable, sizeable and enabled, keep the window's own value
    // when the script does not mention them.
    window->SetFlag(kKWWinFlagVisible, true);
    window->SetFlag(kKWWinFlagPixelBuffer, true);
    window->SetFlag(kKWWinFlagSortable, false);
    window->SetFlag(kKWWinFlagPixelBufferTransparent, true);
    window->SetFlag(kKWWinFlagPixelBufferErase, true);
    window->SetFlag(kKWWinFlagAlphaBlend, false);
    window->SetFlag(kKWWinFlagAcceptFocus, true);
    _ApplyBaseFlags(window, attributes, kFirstPassFlags);
    Uint32 id = 0;
    if (GetAttrUint32(attributes, kKWWinAttrID, id))
        window->SetID(id);
    _ReadBaseArea(window, attributes);
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    // Without a complete colour the window keeps the fill colour it has; the zeros above are never
    // applied.
    if (GetAttrColor(attributes, kKWWinAttrFillColor, red, green, blue))
        window->SetFillColor(red, green, blue);
    _ReadBaseCaption(window, attributes);
    // Presence alone counts, so a bare "transparent" works, and so does one with the value "no". A
    // winflag_pbufftrans attribute can still clear the flag in the second pass.
    if (HasAttr(attributes, kKWWinAttrTransparent))
        window->SetFlag(kKWWinFlagPixelBufferTransparent, true);
    _KeepBaseComments(window, attributes);
}

// Unlike the reader, this does not test the window for null, so the caller must pass a valid one.
// Text is appended in a fixed order: id, area, colour, caption, caption key, comments, flags.
void WriteBaseWindowAttributes(cIKWWin* window, cPXString& out)
{
    // An id of 0 counts as no id and is left out.
    if (const Uint32 id = window->GetID())
        WriteAttrHex(out, "id", id);
    // The position is written as four edges, in the order _ReadBaseArea scans them, so "pos" and
    // "size" from the original script come back as one "area".
    WriteAttrRect(out, "area", window->GetLeft(), window->GetTop(), window->GetRight(),
                  window->GetBottom());
    Uint8 red = 0;
    Uint8 green = 0;
    Uint8 blue = 0;
    window->GetFillColorRGB(red, green, blue);
    WriteAttrColor(out, "fillcolor", red, green, blue);
    // This is the current caption, even if it came from a resource. When both attributes are read
    // back, the resource text replaces it if it loads.
    if (window->GetCaption().Strlen() > 0)
        WriteAttrString(out, "caption", window->GetCaption().ToChar());
    cKWPersistResourceKey key;
    // One non-zero half is enough for the key to be written, so group 0 with instance 5 still
    // appears.
    if (GetKeptKey(window, kKWWinPropertyCaptionKey, key) && (key.group != 0 || key.instance != 0))
        WriteAttrKey(out, "captionres", key.group, key.instance);
    _WriteBaseComments(window, out);
    // Flags that are off are written too, so reading the text back does not depend on the first
    // pass's defaults.
    for (const sBaseFlagWord& flag : kBaseFlagWords)
        WriteAttrBool(out, flag.name, window->GetFlag(flag.mask));
}
