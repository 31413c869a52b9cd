/*
 * Turns the attributes of a script tag into typed values, loads the text and images that scripts
 * name by key, and stores script values on windows. The typed readers go through _FirstAttrValue,
 * and the composite ones then pass the string to KWScanText. Both loaders prefer the layout
 * service's resource source and turn to the resource manager only when there is none. The Keep
 * functions wrap their data in a new variant and attach it to the window under a numeric key.
 */
#include "ui/layout/KWWinAttrReaders.h"

#include "app/cIKWLayoutResolver.h"
#include "gfx/2d/cIKWBitmap.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/layout/KWLayoutScan.h"
#include "ui/layout/cIKWWinLayoutService.h"
#include "ui/window/cIKWWin.h"
#include "util/cPXString.h"

namespace
{

constexpr Uint32 kLayoutTextType = 0x2026960b;
constexpr Uint32 kLayoutImageType = 0x856ddbac;

// An entry with the right id but another type is passed over, so for an id given first as a string
// and then as a number, a Uint32 request finds the second. The pointer is borrowed from the list
// and must not outlive it.
const cKWVariant* _FirstAttrValue(const KWWinAttrList& attributes, Uint32 id, Uint16 type)
{
    for (const KWWinAttr& attribute : attributes)
    {
        if (attribute.id == id && attribute.value && attribute.value->GetType() == type)
            return attribute.value.get();
    }
    return nullptr;
}

// The layout service's resource source with a reference; empty when there is none.
cKWRefPtr<cIKWLayoutResolver> _ResourceSource()
{
    cKWRefPtr<cIKWWinLayoutService> service;
    if (!GetWindowLayoutService(service))
        return {};
    return service->GetResourceSource();
}

// The bitmap of an image resource, or the object itself when it is a bitmap.
cIKWBitmap* _BitmapOf(cIKWUnknown* image)
{
    // The buffer interface is tried first; an object that lacks it is asked for the bitmap
    // interface directly.
    cKWRefPtr<cIKWBuffer> buffer;
    if (image && image->QueryInterface(kKWBufferIID, buffer.AsPPVoid()))
        return buffer->GetBitmap();
    cIKWBitmap* bitmap = nullptr;
    return KWQuery(image, kKWBitmapIID, &bitmap) ? bitmap : nullptr;
}

void _KeepLayoutValue(cIKWWin* window, Uint32 key, const cKWRefPtr<cKWVariant>& value)
{
    if (window)
        window->SetAttachedObject(key, value.get());
}

} // namespace

bool GetAttrString(const KWWinAttrList& attributes, Uint32 id, cPXString& out)
{
    out.Clear();
    const cKWVariant* value = _FirstAttrValue(attributes, id, cKWVariant::kTypeString);
    return value && value->GetString(out);
}

bool GetAttrUint32(const KWWinAttrList& attributes, Uint32 id, Uint32& out)
{
    const cKWVariant* value = _FirstAttrValue(attributes, id, cKWVariant::kTypeUint32);
    if (!value)
        return false;
    // The address may be read as a Uint32 because the lookup accepted only that type.
    out = *value->GetUint32Address();
    return true;
}

bool GetAttrSint32(const KWWinAttrList& attributes, Uint32 id, Sint32& out)
{
    Uint32 value = 0;
    if (!GetAttrUint32(attributes, id, value))
        return false;
    out = static_cast<Sint32>(value);
    return true;
}

bool HasAttr(const KWWinAttrList& attributes, Uint32 id)
{
    for (const KWWinAttr& attribute : attributes)
    {
        if (attribute.id == id)
            return true;
    }
    return false;
}

Uint32 ApplyAttrFlags(const KWWinAttrList& attributes, const KWWinAttrFlag* table, Uint32 flags)
{
    // A null table has no rows, so the flags come back unchanged.
    for (const KWWinAttrFlag* row = table; row && row->id != 0; ++row)
    {
        Uint32 value = 0;
        if (!GetAttrUint32(attributes, row->id, value))
            continue;
        // Clearing first means that any value other than 1 turns the bits off: with flags 5 and
        // mask 4, value 0 or 2 gives 1 and value 1 gives 5. Where rows share bits, the later row
        // wins.
        flags &= ~row->mask;
        if (value == 1)
            flags |= row->mask;
    }
    return flags;
}

bool KWScanColor(const char* text, Uint8& red, Uint8& green, Uint8& blue)
{
    Sint32 r = 0;
    Sint32 g = 0;
    Sint32 b = 0;
    // Scanning into locals keeps a partial read such as "(10,20" away from the caller's colour.
    if (KWScanText(text, "(%d,%d,%d)", {&r, &g, &b}) != 3)
        return false;
    // The cast keeps the low 8 bits without clamping: 300 becomes 44 and -1 becomes 255.
    red = static_cast<Uint8>(r);
    green = static_cast<Uint8>(g);
    blue = static_cast<Uint8>(b);
    return true;
}

bool GetAttrColor(const KWWinAttrList& attributes, Uint32 id, Uint8& red, Uint8& green, Uint8& blue)
{
    cPXString text;
    return GetAttrString(attributes, id, text) && KWScanColor(text.ToChar(), red, green, blue);
}

bool GetAttrPoint(const KWWinAttrList& attributes, Uint32 id, Sint32& x, Sint32& y)
{
    cPXString text;
    // "(5,x)" answers false but has already set x to 5, so outputs count only after a true result.
    return GetAttrString(attributes, id, text) &&
           KWScanText(text.ToChar(), "(%d,%d)", {&x, &y}) == 2;
}

bool GetAttrRect(const KWWinAttrList& attributes, Uint32 id, KWRect& out)
{
    cPXString text;
    return GetAttrString(attributes, id, text) && KWScanRect(text.ToChar(), out);
}

bool KWScanRect(const char* text, KWRect& out)
{
    return KWScanText(text, "(%d,%d,%d,%d)", {&out.left, &out.top, &out.right, &out.bottom}) == 4;
}

Uint32 KWScanResourceKey(const char* text, Uint32& group, Uint32& instance)
{
    // "{1a,2b}" gives 0x1a and 0x2b and answers 2. The count covers numbers alone, so the closing
    // brace does not affect it.
    return KWScanText(text, "{%x,%x}", {&group, &instance});
}

bool LoadLayoutText(Uint32 group, Uint32 instance, cIKWString& out)
{
    const cKWPersistResourceKey key(kLayoutTextType, group, instance);
    // Once a source exists its answer is final; a miss there does not fall through to the resource
    // manager.
    if (cKWRefPtr<cIKWLayoutResolver> source = _ResourceSource())
        return source->GetText(key, out);
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWString> text;
    if (!manager || !manager->LoadResource(key, kKWStringIID, text.AsPPVoid(), 0, 0))
        return false;
    // The text is copied because the local reference to the loaded string ends with this function.
    out.Assign(*text);
    return true;
}

cIKWBitmap* LoadLayoutImage(Uint32 group, Uint32 instance)
{
    const cKWPersistResourceKey key(kLayoutImageType, group, instance);
    cKWRefPtr<cIKWUnknown> image;
    if (cKWRefPtr<cIKWLayoutResolver> source = _ResourceSource())
        image.Attach(source->GetResource(key));
    else
    {
        cKWPersistResourceManagerPtr manager;
        if (manager)
            manager->GetResource(key, kKWBufferIID, image.AsPPVoid(), 0, 0);
    }
    return _BitmapOf(image.get());
}

void KeepBlockProperty(cIKWWin* window, Uint32 key, const Uint32* words, Uint32 count)
{
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    // The count is in words and the block size in bytes, so 3 words make a 12-byte block.
    value->SetBlock(words, count * sizeof(Uint32));
    _KeepLayoutValue(window, key, value);
}

void KeepKeyProperty(cIKWWin* window, Uint32 key, const cKWPersistResourceKey& resource)
{
    const Uint32 words[3] = {resource.type, resource.group, resource.instance};
    KeepBlockProperty(window, key, words, 3);
}

void KeepPairProperty(cIKWWin* window, Uint32 index, Uint32 first, Uint32 second)
{
    const Uint32 words[2] = {first, second};
    KeepBlockProperty(window, kKWWinPropertyPairBase + index, words, 2);
}

void KeepFontIdProperty(cIKWWin* window, Uint32 index, Uint32 fontId)
{
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    value->SetUint32(fontId);
    // The font name variant below uses the same key for the same index, so a reader must tell id
    // from name by the variant's type.
    _KeepLayoutValue(window, kKWWinPropertyFontBase + index, value);
}

void KeepFontNameProperty(cIKWWin* window, Uint32 index, const cIKWString& name)
{
    cKWRefPtr<cKWVariant> value(cKWVariant::Create());
    value->SetString(name);
    _KeepLayoutValue(window, kKWWinPropertyFontBase + index, value);
}
