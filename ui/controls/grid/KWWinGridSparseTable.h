#pragma once

#include "util/PXTypes.h"

#include <iterator>
#include <limits>
#include <map>
#include <utility>

// The grid's sparse table: records by row, then by column, walked rows ascending and columns
// ascending within a row. The bounds leave out 0x80000000, the grid's answer for "none"; a row
// whose last record goes is dropped. Every access that may change a record counts as a change,
// so that what was worked out from the table can tell whether it still holds.
template <class tRecord>
class KWWinGridSparseTable
{
public:
    using Row = std::map<Sint32, tRecord>;
    using Rows = std::map<Sint32, Row>;
    static constexpr Sint32 kNone = std::numeric_limits<Sint32>::min();

    // Replaces the record kept at the cell or adds one, handing the replaced one to old when
    // asked; false, and nothing kept, outside the bounds.
    bool Set(Sint32 column, Sint32 row, const tRecord& record, tRecord* old = nullptr)
    {
        if (column < mMinColumn || column > mMaxColumn || row < mMinRow || row > mMaxRow)
            return false;
        ++mChanges;
        Row& columns = mRows[row];
        const auto [it, added] = columns.try_emplace(column, record);
        if (added)
            ++mCount;
        else
        {
            if (old)
                *old = it->second;
            it->second = record;
        }
        return true;
    }
    tRecord* Find(Sint32 column, Sint32 row)
    {
        ++mChanges;
        return const_cast<tRecord*>(std::as_const(*this).Find(column, row));
    }
    const tRecord* Find(Sint32 column, Sint32 row) const
    {
        const auto r = mRows.find(row);
        if (r == mRows.end())
            return nullptr;
        const auto c = r->second.find(column);
        return c == r->second.end() ? nullptr : &c->second;
    }
    // True with the removed record in out when the cell had one.
    bool Remove(Sint32 column, Sint32 row, tRecord* out = nullptr)
    {
        const auto r = mRows.find(row);
        if (r == mRows.end())
            return false;
        const auto c = r->second.find(column);
        if (c == r->second.end())
            return false;
        if (out)
            *out = c->second;
        ++mChanges;
        r->second.erase(c);
        --mCount;
        if (r->second.empty())
            mRows.erase(r);
        return true;
    }
    // Every record of rows first..last, or of columns first..last, both ends included.
    void RemoveRows(Sint32 first, Sint32 last)
    {
        ++mChanges;
        auto it = mRows.lower_bound(first);
        while (it != mRows.end() && it->first <= last)
        {
            mCount -= Uint32(it->second.size());
            it = mRows.erase(it);
        }
    }
    void RemoveColumns(Sint32 first, Sint32 last)
    {
        ++mChanges;
        for (auto r = mRows.begin(); r != mRows.end();)
        {
            auto c = r->second.lower_bound(first);
            while (c != r->second.end() && c->first <= last)
            {
                c = r->second.erase(c);
                --mCount;
            }
            r = r->second.empty() ? mRows.erase(r) : std::next(r);
        }
    }
    void Clear()
    {
        ++mChanges;
        mRows.clear();
        mCount = 0;
    }

    Uint32 GetCount() const { return mCount; }
    bool HasContent() const { return mCount != 0; }
    const Rows& GetRows() const { return mRows; }
    Rows& GetRows()
    {
        ++mChanges;
        return mRows;
    }
    Uint64 GetChanges() const { return mChanges; }
    Uint32 GetRowCount(Sint32 row) const
    {
        const auto r = mRows.find(row);
        return r == mRows.end() ? 0 : Uint32(r->second.size());
    }
    // Rows holding a record in the column.
    Uint32 GetColumnCount(Sint32 column) const
    {
        Uint32 count = 0;
        for (const auto& [row, columns] : mRows)
            count += columns.count(column) ? 1 : 0;
        return count;
    }
    Sint32 GetFirstColumn(Sint32 row) const
    {
        const auto r = mRows.find(row);
        return r == mRows.end() ? kNone : r->second.begin()->first;
    }
    Sint32 GetLastColumn(Sint32 row) const
    {
        const auto r = mRows.find(row);
        return r == mRows.end() ? kNone : r->second.rbegin()->first;
    }
    Sint32 GetFirstRow(Sint32 column) const
    {
        for (auto r = mRows.begin(); r != mRows.end(); ++r)
            if (r->second.count(column))
                return r->first;
        return kNone;
    }
    Sint32 GetLastRow(Sint32 column) const
    {
        for (auto r = mRows.rbegin(); r != mRows.rend(); ++r)
            if (r->second.count(column))
                return r->first;
        return kNone;
    }

private:
    Rows mRows;
    Uint32 mCount = 0;
    Uint64 mChanges = 0;
    Sint32 mMinColumn = -std::numeric_limits<Sint32>::max();
    Sint32 mMaxColumn = std::numeric_limits<Sint32>::max();
    Sint32 mMinRow = -std::numeric_limits<Sint32>::max();
    Sint32 mMaxRow = std::numeric_limits<Sint32>::max();
};
