#pragma once

#include "util/PXTypes.h"

#include <cstddef>
#include <vector>

// The index rules the chart kinds share for their series, styles, values and labels.

// Inserts at the index, or appends for -1 and for the index just past the end; false for an
// index further out.
template <typename T>
bool KWChartInsertAt(std::vector<T>& list, Sint32 index, const T& item)
{
    if (index == -1)
        index = Sint32(list.size());
    if (index < 0 || size_t(index) > list.size())
        return false;
    list.insert(list.begin() + index, item);
    return true;
}

// Removes the item at the index, or the last one for -1; false when there is no such item.
template <typename T>
bool KWChartRemoveAt(std::vector<T>& list, Sint32 index)
{
    if (index == -1)
        index = Sint32(list.size()) - 1;
    if (index < 0 || size_t(index) >= list.size())
        return false;
    list.erase(list.begin() + index);
    return true;
}

// Overwrites the item at the index, or appends for -1; false past the end.
template <typename T>
bool KWChartSetAt(std::vector<T>& list, Sint32 index, const T& item)
{
    if (index == -1)
    {
        list.push_back(item);
        return true;
    }
    if (index < 0 || size_t(index) >= list.size())
        return false;
    list[size_t(index)] = item;
    return true;
}

// Calls f on every item for -1, else on the one at the index when there is one.
template <typename T, typename F>
void KWChartForEach(std::vector<T>& list, Sint32 index, F f)
{
    if (index == -1)
    {
        for (T& item : list)
            f(item);
        return;
    }
    if (index >= 0 && size_t(index) < list.size())
        f(list[size_t(index)]);
}

// The series a value operation means: -1 is series 0 when exactly one series exists; -1 for
// none.
inline Sint32 KWChartValueSeries(Sint32 series, size_t count)
{
    if (series == -1 && count == 1)
        return 0;
    return series >= 0 && size_t(series) < count ? series : -1;
}
