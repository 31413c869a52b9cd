#include "gameui/common/VYRItemMenus.h"

#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWTypeGroupKeyFilter.h"
#include "resdb/cVYRLocalizedString.h"
#include "ui/layout/KWWinAttrReaders.h"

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

cVYRButtonMenuItem* ItemMenusMake(const cIKWPropertyHolder* set, const cKWPersistResourceKey& key,
                                  Uint32 command)
{
    cPXString title;
    if (!cVYRLocalizedString::LoadFromProperty(title, set, kItemMenusTitleKeyProperty, nullptr) &&
        !GetPropertyString(set, kItemMenusTitleProperty, title) &&
        !GetPropertyString(set, kItemMenusNameProperty, title))
        return nullptr;
    cPXString text;
    if (!cVYRLocalizedString::LoadFromProperty(text, set, kItemMenusTextKeyProperty, nullptr))
        GetPropertyString(set, kItemMenusTextProperty, text);
    Uint32 icon = 0;
    Uint32 id = 0;
    GetPropertyUint32(set, kItemMenusIconProperty, icon);
    GetPropertyUint32(set, kItemMenusIdProperty, id);
    cKWRefPtr<cIKWBitmap> image;
    image.Attach(LoadLayoutImage(kItemMenusIconGroup, icon));
    auto* item = new cVYRButtonMenuItem();
    item->AddRef();
    item->command = command;
    item->id = id == 0xffffffff ? key.instance : id;
    item->name = title;
    item->description = text;
    if (image)
    {
        image->SetColorKey(image->MakeColor(255, 0, 255));
        item->image = image;
    }
    return item;
}
} // namespace

void VYRCollectMenuItems(cVYRWinButtonMenu& menu, Uint32 group, Uint32 command, Uint32 menuId,
                         Uint32 requiredProperty)
{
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
        if (!key || !resources->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) ||
            !exemplar)
            continue;
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        Uint32 value = 0;
        GetPropertyUint32(set, kItemMenusMenuProperty, value);
        if (value != menuId || (requiredProperty != 0 && !set->HasProperty(requiredProperty)))
            continue;
        cKWRefPtr<cVYRButtonMenuItem> item;
        item.Attach(ItemMenusMake(set, *key, command));
        if (!item)
            continue;
        Uint32 order = kItemMenusDefaultOrder;
        GetPropertyUint32(set, kItemMenusOrderProperty, order);
        items.emplace(static_cast<Sint32>(order), item);
    }
    for (auto& [order, item] : items)
        menu.AddItem(item.get());
}

cVYRWinButtonMenu* VYRBuildItemMenu(Uint32 group, Uint32 command, Uint32 menuId,
                                    Uint32 requiredProperty)
{
    auto* menu = new cVYRWinButtonMenu();
    menu->AddRef();
    VYRCollectMenuItems(*menu, group, command, menuId, requiredProperty);
    return menu;
}
