#include "util/cPXBitGrid.h"

#include "util/PXMemory.h"

#include <cstring>
#include <utility>

cPXBitGrid::cPXBitGrid(Uint32 rows, Uint32 columns, bool fill)
    : mRows(rows), mColumns(columns), mWordsPerRow((columns + 31) / 32)
{
    if (_Allocate())
        Fill(fill);
}

cPXBitGrid::~cPXBitGrid()
{
    _Free();
}

cPXBitGrid::cPXBitGrid(const cPXBitGrid& other)
    : mRows(other.mRows), mColumns(other.mColumns), mWordsPerRow(other.mWordsPerRow)
{
    if (other.mRowTable && _Allocate())
        for (Uint32 r = 0; r < mRows; ++r)
            std::memcpy(mRowTable[r], other.mRowTable[r], mWordsPerRow * sizeof(Uint32));
}

cPXBitGrid& cPXBitGrid::operator=(const cPXBitGrid& other)
{
    if (this != &other)
    {
        cPXBitGrid copy(other);
        *this = std::move(copy);
    }
    return *this;
}

cPXBitGrid::cPXBitGrid(cPXBitGrid&& other) noexcept
    : mRows(other.mRows), mColumns(other.mColumns), mWordsPerRow(other.mWordsPerRow),
      mRowTable(std::exchange(other.mRowTable, nullptr))
{
}

cPXBitGrid& cPXBitGrid::operator=(cPXBitGrid&& other) noexcept
{
    if (this != &other)
    {
        _Free();
        mRows = other.mRows;
        mColumns = other.mColumns;
        mWordsPerRow = other.mWordsPerRow;
        mRowTable = std::exchange(other.mRowTable, nullptr);
    }
    return *this;
}

bool cPXBitGrid::_Allocate()
{
    if (mRows == 0)
        return false;
    mRowTable = static_cast<Uint32**>(PXAlloc(mRows * sizeof(Uint32*)));
    if (!mRowTable)
        return false;
    std::memset(mRowTable, 0, mRows * sizeof(Uint32*));
    // A grid without columns still gets real rows, so only failure leaves it without them.
    const size_t rowBytes = (mWordsPerRow ? mWordsPerRow : 1) * sizeof(Uint32);
    for (Uint32 r = 0; r < mRows; ++r)
        if (!(mRowTable[r] = static_cast<Uint32*>(PXAlloc(rowBytes))))
        {
            _Free();
            return false;
        }
    return true;
}

void cPXBitGrid::_Free()
{
    if (!mRowTable)
        return;
    for (Uint32 r = 0; r < mRows; ++r)
        PXFree(mRowTable[r]);
    PXFree(mRowTable);
    mRowTable = nullptr;
}

bool cPXBitGrid::IsSet(Uint32 row, Uint32 column) const
{
    if (!mRowTable || row >= mRows || column >= mColumns)
        return false;
    return (mRowTable[row][column / 32] >> (column % 32)) & 1u;
}

void cPXBitGrid::Set(Uint32 row, Uint32 column, bool value)
{
    if (!mRowTable || row >= mRows || column >= mColumns)
        return;
    Uint32& word = mRowTable[row][column / 32];
    const Uint32 bit = 1u << (column % 32);
    word = value ? (word | bit) : (word & ~bit);
}

void cPXBitGrid::Fill(bool value)
{
    if (!mRowTable)
        return;
    // Rows of one word, as a path along a row makes, are stored without a call each.
    if (mWordsPerRow == 1)
    {
        const Uint32 word = value ? 0xFFFFFFFFu : 0;
        for (Uint32 r = 0; r < mRows; ++r)
            *mRowTable[r] = word;
        return;
    }
    for (Uint32 r = 0; r < mRows; ++r)
        std::memset(mRowTable[r], value ? 0xFF : 0, mWordsPerRow * sizeof(Uint32));
}
