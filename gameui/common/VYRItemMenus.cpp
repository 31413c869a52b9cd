/*
 * Turns the exemplars of a resource group into the buttons of a menu and reads numbers out of
 * property sets for item texts. The collection lists the group's keys, loads each exemplar, drops
 * those meant for another menu and sorts the rest by order before the menu gets them. While one
 * item is built, the token formatter is registered with the collection's expander, with that
 * item's property set as context, so tokens in its texts resolve against that set. The formatter
 * relies on the same value lookup and number conversions as the property readers.
 */
#include "gameui/common/VYRItemMenus.h"

#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "app/VYRGameHelpers.h"
#include "framework/KWServiceLookups.h"
#include "framework/cIKWLanguageManager.h"
#include "gameui/panels/cVYRTokenExpander.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTypeGroupKeyFilter.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/layout/KWWinAttrReaders.h"
#include "util/PXNumbers.h"
#include "util/cIKWLanguage.h"
#include "util/cKWVariant.h"

#include <map>

namespace
{
constexpr Uint32 kItemMenusMenuProperty = 0x8a2602ba;
constexpr Uint32 kItemMenusOrderProperty = 0x8a2602b9;
constexpr Uint32 kItemMenusDefaultOrder = 1000;
constexpr Uint32 kItemMenusTitleKeyProperty = 0x8a416a99;
constexpr Uint32 kItemMenusTitleProperty = 0x899afbad;
constexpr Uint32 kItemMenusNameProperty = 0x20;
constexpr Uint32 kItemMenusTextKeyProperty = 0xca416ab5;
constexpr Uint32 kItemMenusTextProperty = 0x8a2602a9;
constexpr Uint32 kItemMenusIconProperty = 0x8a2602b8;
constexpr Uint32 kItemMenusIdProperty = 0x8a2602bb;
constexpr Uint32 kItemMenusIconGroup = 0x6a386d26;

// Null stands alike for a null set, a missing property and a property without a value, so callers
// need a single check.
const cKWVariant* ItemMenusValue(const cIKWPropertyHolder* set, Uint32 id)
{
    const cIKWProperty* property = set ? set->GetProperty(id) : nullptr;
    return property ? property->GetPropertyValue() : nullptr;
}

bool ItemMenusIsFloat(const cKWVariant& value)
{
    // With the array bit masked off, an array of Float32 counts as a float just as a scalar does.
    const Uint16 type = value.GetType() & static_cast<Uint16>(~cKWVariant::kTypeArray);
    return type == cKWVariant::kTypeFloat32 || type == cKWVariant::kTypeFloat64;
}

// Float32 or Float64, scalar or the first element of an array, in double precision.
bool ItemMenusFloat(const cKWVariant& value, Float64& out)
{
    // Integers are refused here, not converted, which lets callers give them a path of their own.
    if (!ItemMenusIsFloat(value))
        return false;
    if (!value.IsArray())
        return value.GetFloat64(out);
    if (value.GetCount() == 0)
        return false;
    // The low byte names the element type. The check at the top let only the two float types
    // through, so whatever is not Float32 here is Float64.
    out = (value.GetType() & 0xff) == cKWVariant::kTypeFloat32 ? value.GetFloat32Array()[0]
                                                               : value.GetFloat64Array()[0];
    return true;
}

// Gives back a new item with one reference for the caller to take over, or null when the set
// yields no title.
cVYRButtonMenuItem* ItemMenusMake(const cIKWPropertyHolder* set, const cKWPersistResourceKey& key,
                                  Uint32 command, cIVYRTokenExpander* tokens)
{
    // The texts may name numbers of this item's own set; the formatter goes again before the
    // set is let go, also when no item is made.
    auto* context = const_cast<cIKWPropertyHolder*>(set);
    if (tokens)
        tokens->SetResolver(&VYRFormatPropertyToken, context, true);
    cPXString title;
    // The sources are tried in this order and the first that succeeds ends the search: the
    // localized key, the title string, then the name. The title alone decides whether there is an
    // item; a missing text or icon does not prevent one.
    const bool titled =
        cVYRLocalizedString::LoadFromProperty(title, set, kItemMenusTitleKeyProperty, tokens) ||
        GetPropertyString(set, kItemMenusTitleProperty, title) ||
        GetPropertyString(set, kItemMenusNameProperty, title);
    cPXString text;
    if (titled &&
        !cVYRLocalizedString::LoadFromProperty(text, set, kItemMenusTextKeyProperty, tokens))
        GetPropertyString(set, kItemMenusTextProperty, text);
    Uint32 icon = 0;
    // An item without an id of its own is known by its set's instance.
    Uint32 id = 0xffffffff;
    // Neither result is checked: the starting values above stand for a missing property.
    GetPropertyUint32(set, kItemMenusIconProperty, icon);
    GetPropertyUint32(set, kItemMenusIdProperty, id);
    if (tokens)
        tokens->SetResolver(&VYRFormatPropertyToken, context, false);
    if (!titled)
        return nullptr;
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(LoadLayoutImage(kItemMenusIconGroup, icon));
    auto* item = new cVYRButtonMenuItem();
    // A new item counts 0 references, so this one is the caller's.
    item->AddRef();
    item->command = command;
    // 0xffffffff marks "no id": a set with instance 0x1234 and no id property gives item id
    // 0x1234. A property that holds 0xffffffff itself is treated the same way.
    item->id = id == 0xffffffff ? key.instance : id;
    item->name = title;
    item->description = text;
    if (image)
    {
        // Pure magenta becomes the colour key, so the pixels of that colour are left out when the
        // image is drawn.
        image->SetColorKey(image->MakeColor(255, 0, 255));
        item->image = image;
    }
    return item;
}
} // namespace

// Adds to whatever the menu already holds. Without a resource manager or a key list it returns
// with the menu unchanged.
void VYRCollectMenuItems(cVYRWinButtonMenu& menu, Uint32 group, Uint32 command, Uint32 menuId,
                         Uint32 requiredProperty)
{
    // An expander of its own for the collection, so that the property formatter is asked only
    // for these items.
    const cKWRefPtr<cVYRCityInfoTokens> tokens(new cVYRCityInfoTokens());
    tokens->Init();
    cKWPersistResourceManagerPtr resources;
    const cKWTypeGroupKeyFilter filter(kKWExemplarType, group);
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources || !resources->GetResourceKeyList(keys.AsOutParam(), &filter) || !keys)
        return;
    // Equal orders keep the order they were found in.
    std::multimap<Sint32, cKWRefPtr<cVYRButtonMenuItem>> items;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        // An exemplar that cannot be loaded is passed over, and the rest of the group still fills
        // the menu.
        if (!key || !resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
            !exemplar)
            continue;
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        // Starting from 0, an exemplar whose menu property cannot be read matches only a menuId of
        // 0.
        Uint32 value = 0;
        GetPropertyUint32(set, kItemMenusMenuProperty, value);
        if (value != menuId || (requiredProperty != 0 && !set->HasProperty(requiredProperty)))
            continue;
        cKWRefPtr<cVYRButtonMenuItem> item;
        // Attach takes over the reference the maker added; assigning the pointer would add a
        // second one that nobody releases.
        item.Attach(ItemMenusMake(set, *key, command, tokens.get()));
        if (!item)
            continue;
        // An item without an order of its own sorts as 1000: orders 2000, none and 5 come out as
        // 5, none, 2000.
        Uint32 order = kItemMenusDefaultOrder;
        GetPropertyUint32(set, kItemMenusOrderProperty, order);
        // The key is signed, so an order of 0xffffffff counts as -1 and comes before 0.
        items.emplace(static_cast<Sint32>(order), item);
    }
    for (auto& [order, item] : items)
        menu.AddItem(item.get());
}

// The caller owns the one reference added here and must release it. When no exemplar matches, the
// menu comes back empty, not null.
cVYRWinButtonMenu* VYRBuildItemMenu(Uint32 group, Uint32 command, Uint32 menuId,
                                    Uint32 requiredProperty)
{
    auto* menu = new cVYRWinButtonMenu();
    menu->AddRef();
    VYRCollectMenuItems(*menu, group, command, menuId, requiredProperty);
    return menu;
}

// Scalars go through the variant's own conversion, arrays through the switch on the element type.
// On false, out keeps its old value.
bool VYRGetPropertyAsUint32(const cIKWPropertyHolder* set, Uint32 id, Uint32& out)
{
    const cKWVariant* value = ItemMenusValue(set, id);
    if (!value)
        return false;
    if (!value->IsArray())
    {
        Sint32 converted = 0;
        if (!value->GetSint32(converted))
            return false;
        // A negative number keeps its bit pattern: -1 is stored as 0xffffffff, and a cast back to
        // Sint32 restores it.
        out = static_cast<Uint32>(converted);
        return true;
    }
    if (value->GetCount() == 0)
        return false;
    switch (value->GetType() & 0xff)
    {
        case cKWVariant::kTypeBool:
            out = value->GetBoolArray()[0] ? 1 : 0;
            return true;
        case cKWVariant::kTypeUint8:
            out = value->GetUint8Array()[0];
            return true;
        case cKWVariant::kTypeSint8:
            out = static_cast<Uint32>(static_cast<Sint32>(value->GetSint8Array()[0]));
            return true;
        case cKWVariant::kTypeUint16:
            out = value->GetUint16Array()[0];
            return true;
        case cKWVariant::kTypeSint16:
            out = static_cast<Uint32>(static_cast<Sint32>(value->GetSint16Array()[0]));
            return true;
        // Both signs share the same 32 bits, so one accessor serves both types. The 64-bit case
        // below works alike and drops the high half: 0x100000005 gives 5.
        case cKWVariant::kTypeUint32:
        case cKWVariant::kTypeSint32:
            out = value->GetUint32Array()[0];
            return true;
        case cKWVariant::kTypeUint64:
        case cKWVariant::kTypeSint64:
            out = static_cast<Uint32>(value->GetUint64Array()[0]);
            return true;
        case cKWVariant::kTypeFloat32:
        case cKWVariant::kTypeFloat64:
        {
            Float64 real = 0.0;
            // A value out of the 32-bit range has no number to give.
            if (!ItemMenusFloat(*value, real) || !(real > -2147483649.0 && real < 4294967296.0))
                return false;
            // A negative float has no defined conversion to an unsigned type, so it goes through
            // Sint32: -3.7 becomes -3, stored as 0xfffffffd. 4000000000.0 is too large for Sint32
            // and is converted directly.
            out = real < 0.0 ? static_cast<Uint32>(static_cast<Sint32>(real))
                             : static_cast<Uint32>(real);
            return true;
        }
        default:
            return false;
    }
}

bool VYRGetPropertyAsFloat(const cIKWPropertyHolder* set, Uint32 id, Float32& out)
{
    const cKWVariant* value = ItemMenusValue(set, id);
    Float64 real = 0.0;
    if (!value || !ItemMenusFloat(*value, real))
        return false;
    // Narrowed only here, so a Float32 property comes out unchanged while a Float64 may lose
    // digits.
    out = static_cast<Float32>(real);
    return true;
}

bool VYRFormatPropertyToken(const cIKWString& token, cPXString& out, void* context)
{
    const char* text = token.ToChar();
    // Ten characters are the letter, the colon and eight hexadecimal digits. The length is tested
    // before text[1] is read, so a shorter token is refused without reading past its end.
    if (!text || token.Strlen() != 10 || text[1] != ':')
        return false;
    const char kind = text[0];
    const bool money = kind == 'm' || kind == 'M';
    if (!money && kind != 'd' && kind != 'D')
        return false;
    const auto* set = static_cast<const cIKWPropertyHolder*>(context);
    // For "m:8a2602ba" the digits start at the third character and give the id 0x8a2602ba.
    const Uint32 id = PXHexToUint32(text + 2);
    const cKWVariant* value = ItemMenusValue(set, id);
    if (!value)
        return false;
    // Floats are taken first because the integer path below would cut their fraction: 12.75 is
    // shown as 12.75, not as 12.
    if (ItemMenusIsFloat(*value))
    {
        Float64 real = 0.0;
        if (!ItemMenusFloat(*value, real))
            return false;
        if (money)
            VYRFormatMoneyReal(real, "%.2f", out);
        else
            out.Sprintf("%.2f", real);
        return true;
    }
    Uint32 raw = 0;
    if (!VYRGetPropertyAsUint32(set, id, raw))
        return false;
    // The bits are read as signed before widening, so 0xffffffff is shown as -1, not as
    // 4294967295.
    const auto number = static_cast<Sint64>(static_cast<Sint32>(raw));
    if (money)
    {
        VYRFormatMoney(number, out);
        return true;
    }
    cIKWLanguageManager* languages = KWGetCachedLanguageManager();
    cIKWLanguage* language =
        languages ? languages->GetLanguageSettings(languages->GetCurrentLanguage()) : nullptr;
    // Without a language, or when it cannot format the number, plain decimal digits are written.
    // The cast makes the argument match %lld whatever type Sint64 is.
    if (!language || !language->FormatInteger(number, out))
        out.Sprintf("%lld", static_cast<long long>(number));
    return true;
}
