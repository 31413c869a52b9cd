/*
 * Builds and changes the index vectors through which the move-in dialog shows its candidates, and
 * does the arithmetic for its pages. The gender and zodiac sorts make a new order from the entries
 * alone, while the name sort rearranges the order it is given. The entries themselves are not
 * moved, so an order is valid only for the entry list it was made from.
 */
#include "gameui/panels/mypell/VYRMoveInOrder.h"

#include <algorithm>
#include <string>

tVYRMoveInOrder VYRMoveInIdentityOrder(Uint32 count)
{
    tVYRMoveInOrder order(count);
    for (Uint32 i = 0; i < count; ++i)
        order[i] = i;
    return order;
}

tVYRMoveInOrder VYRMoveInSortByGender(const std::vector<cVYRMyPellCandidate>& entries, bool male)
{
    tVYRMoveInOrder order;
    order.reserve(entries.size());
    // Two passes over the same entries keep entry order within each group. With male true, pass 0
    // takes the entries whose flag is 0 and pass 1 the rest.
    for (int pass = 0; pass < 2; ++pass)
        for (Uint32 i = 0; i < entries.size(); ++i)
            if (((entries[i].gender != 0) != male) == (pass == 0))
                order.push_back(i);
    return order;
}

tVYRMoveInOrder VYRMoveInSortByZodiac(const std::vector<cVYRMyPellCandidate>& entries,
                                      bool ascending)
{
    // Without this limit a sign such as 200 would match no round below, and the order would come
    // out shorter than the entries.
    const auto sign = [&](Uint32 i)
    { return std::min<Uint32>(entries[i].zodiac, kVYRZodiacSigns); };
    tVYRMoveInOrder order;
    order.reserve(entries.size());
    const auto count = static_cast<Sint32>(entries.size());
    // Thirteen rounds, the last value being the place for out-of-range signs. Descending starts
    // with it, so those entries come first there and last when ascending.
    for (Uint32 k = 0; k <= kVYRZodiacSigns; ++k)
    {
        const Uint32 wanted = ascending ? k : kVYRZodiacSigns - k;
        if (ascending)
        {
            for (Sint32 i = 0; i < count; ++i)
                if (sign(i) == wanted)
                    order.push_back(i);
        }
        else
        {
            for (Sint32 i = count - 1; i >= 0; --i)
                if (sign(i) == wanted)
                    order.push_back(i);
        }
    }
    return order;
}

void VYRMoveInSortByName(tVYRMoveInOrder& order, const std::vector<cVYRMyPellCandidate>& entries,
                         bool ascending, const tVYRTextCompare& compare)
{
    // An empty order skips the loop. Only strictly misplaced neighbours are swapped, so equal
    // names keep the order they came in with.
    for (size_t n = order.size(); n >= 1; --n)
        for (size_t i = 1; i < n; ++i)
        {
            const Sint32 result =
                compare(entries[order[i]].displayName, entries[order[i - 1]].displayName);
            if (ascending ? result < 0 : result > 0)
                std::swap(order[i], order[i - 1]);
        }
}

Uint32 VYRMoveInGridStart(Uint32 start, Uint32 count)
{
    // Tested first because the unsigned subtraction below would wrap. With 50 entries a start of
    // 42 becomes 29, so the last page shows positions 29 to 49.
    if (count < kVYRMoveInPerPage)
        return 0;
    return std::min(start, count - kVYRMoveInPerPage);
}

Uint32 VYRMoveInVisiblePageRows(Uint32 count)
{
    Uint32 rows = 1;
    // 50 entries give 3 rows, as 42 is too few and 63 enough; from 106 entries on it stays at 6.
    while (rows < kVYRMoveInPageRows && count > rows * kVYRMoveInPerPage)
        ++rows;
    return rows;
}

bool VYRMoveInReplaceHash(cPXString& text, const cPXString& number)
{
    const std::string source(text.c_str());
    const size_t at = source.find('#');
    if (at == std::string::npos)
        return false;
    text = cPXString(source.substr(0, at) + number.c_str() + source.substr(at + 1));
    return true;
}
