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

// Overwrites the item at the index; nothing for an index outside the list.
template <typename T>
void KWChartReplaceAt(std::vector<T>& list, Sint32 index, const T& item)
{
    if (index >= 0 && size_t(index) < list.size())
        list[size_t(index)] = item;
}

// A chart's series and their styles, kept side by side: count series, each with the style the
// default gives its index.
template <typename V, typename S, typename D>
void KWChartResizeSeries(std::vector<V>& series, std::vector<S>& styles, Uint32 count,
                         D defaultStyle)
{
    series.resize(count);
    styles.resize(count);
    for (size_t i = 0; i < styles.size(); ++i)
        styles[i] = defaultStyle(i);
}

// An empty series inserted at the index (appended for -1) with the default style of where it
// lands among the styles.
template <typename V, typename S, typename D>
void KWChartAddSeries(std::vector<V>& series, std::vector<S>& styles, Sint32 index, D defaultStyle)
{
    if (!KWChartInsertAt(series, index, V()))
        return;
    const Sint32 at = index == -1 ? Sint32(styles.size())
                                  : (index < Sint32(styles.size()) ? index : Sint32(styles.size()));
    KWChartInsertAt(styles, at, defaultStyle(size_t(at)));
}

// The series at the index (the last for -1) and its style removed.
template <typename V, typename S>
void KWChartRemoveSeries(std::vector<V>& series, std::vector<S>& styles, Sint32 index)
{
    const Sint32 at = index == -1 ? Sint32(series.size()) - 1 : index;
    if (!KWChartRemoveAt(series, at))
        return;
    if (at >= 0 && size_t(at) < styles.size())
        KWChartRemoveAt(styles, at);
}

// The label at the index, the list growing to hold it; -1 appends.
template <typename T>
void KWChartSetLabel(std::vector<T>& labels, Sint32 index, const T& label)
{
    if (index == -1)
        index = Sint32(labels.size());
    if (index < 0)
        return;
    if (size_t(index) >= labels.size())
        labels.resize(size_t(index) + 1);
    labels[size_t(index)] = label;
}

// The label at the index (the last for -1) emptied; the list keeps its length.
template <typename T>
void KWChartClearLabel(std::vector<T>& labels, Sint32 index)
{
    KWChartForEach(labels, index == -1 ? Sint32(labels.size()) - 1 : index,
                   [](T& label) { label = T(); });
}
