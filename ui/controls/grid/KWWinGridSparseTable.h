#pragma once

#include "util/PXTypes.h"

#include <limits>
#include <map>

// The grid's sparse table: records by row, then by column, walked rows ascending and columns
// ascending within a row. The bounds leave out 0x80000000, the grid's answer for "none".
template <class tRecord>
class KWWinGridSparseTable
{
public:
    using Row = std::map<Sint32, tRecord>;
    using Rows = std::map<Sint32, Row>;

    // Replaces the record kept at the cell or adds one; false, and nothing kept, outside the
    // bounds.
    bool Set(Sint32 column, Sint32 row, const tRecord& record)
    {
        if (column < mMinColumn || column > mMaxColumn || row < mMinRow || row > mMaxRow)
            return false;
        if (mRows[row].insert_or_assign(column, record).second)
            ++mCount;
        return true;
    }
    Uint32 GetCount() const { return mCount; }
    const Rows& GetRows() const { return mRows; }

private:
    Rows mRows;
    Uint32 mCount = 0;
    Sint32 mMinColumn = -std::numeric_limits<Sint32>::max();
    Sint32 mMaxColumn = std::numeric_limits<Sint32>::max();
    Sint32 mMinRow = -std::numeric_limits<Sint32>::max();
    Sint32 mMaxRow = std::numeric_limits<Sint32>::max();
};
