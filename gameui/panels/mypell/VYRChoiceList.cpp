/*
 * Filters, orders and pages the templates for the choice dialog, and limits car categories by the
 * resident's wealth. Nothing is stored between calls. VYRChoiceOffered returns positions in the
 * caller's vector, so a result fits only that vector as it was passed in. The size of that result
 * is the natural item count for VYRChoicePaging, whose start then indexes into it.
 */
#include "gameui/panels/mypell/VYRChoiceList.h"

#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWPropertyHolder.h"

#include <algorithm>

namespace
{
constexpr Uint32 kChoiceCategories = 3;
} // namespace

std::vector<Uint32> VYRChoiceOffered(const std::vector<const cIKWPropertyHolder*>& sets,
                                     bool pedestrian, Uint32 category, bool male)
{
    std::vector<std::pair<Sint32, Uint32>> kept;
    for (Uint32 i = 0; i < sets.size(); ++i)
    {
        const cIKWPropertyHolder* set = sets[i];
        Uint32 value = 0;
        if (!set || !set->HasProperty(kVYRChoiceCategoryProperty))
            continue;
        // Pedestrians need the category property only to be present; its value is not compared.
        // One without a sex property is offered for both sexes.
        if (!pedestrian)
        {
            if (!GetPropertyUint32(set, kVYRChoiceCategoryProperty, value) || value != category)
                continue;
        }
        else if (GetPropertyUint32(set, kVYRChoiceSexProperty, value) && (value == 0) != male)
            continue;
        Sint32 key = 0;
        // A set without a sort key counts as 0: after negative keys, before positive ones.
        if (!GetPropertySint32(set, kVYRChoiceSortKeyProperty, key))
            key = 0;
        kept.emplace_back(key, i);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Uint32> order;
    order.reserve(kept.size());
    for (const auto& [key, index] : kept)
        order.push_back(index);
    return order;
}

sVYRChoicePage VYRChoicePaging(Uint32 itemCount, Uint32 perPage, Sint32 pageIndex)
{
    sVYRChoicePage page;
    if (perPage == 0)
        perPage = 1;
    // Rounds up: 57 items at 28 a page give (57 + 27) / 28 = 3 pages, and an index of 9 is then
    // held to 2, starting at item 56.
    page.pages = std::max<Uint32>(1, (itemCount + perPage - 1) / perPage);
    page.pageIndex = std::clamp<Sint32>(pageIndex, 0, static_cast<Sint32>(page.pages) - 1);
    page.start = std::min<Uint32>(static_cast<Uint32>(page.pageIndex) * perPage, itemCount);
    // Index 7 gives 2, so six buttons cover pages 2 to 7 with the current one last.
    page.firstPageButton = page.pageIndex > 5 ? static_cast<Uint32>(page.pageIndex - 5) : 0;
    return page;
}

// With wealth 2 the highest category is 1, so a remembered 2 becomes 1 and a remembered 0 stays.
Uint32 VYRChoiceCategory(Uint32 remembered, Uint32 wealth)
{
    // A wealth of 0 opens the first tab only, as wealth 1 does.
    const Uint32 highest = std::min(std::max<Uint32>(wealth, 1), kChoiceCategories) - 1;
    return std::min(remembered, highest);
}

bool VYRChoiceTabOpen(Uint32 category, Uint32 wealth)
{
    return category == 0 || wealth > category;
}
