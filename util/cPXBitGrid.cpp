#include "util/cPXBitGrid.h"

cPXBitGrid::cPXBitGrid(Uint32 rows, Uint32 columns, bool fill)
    : mRows(rows), mColumns(columns), mWordsPerRow((columns + 31) / 32),
      mRowWords(rows, std::vector<Uint32>(mWordsPerRow, fill ? 0xFFFFFFFFu : 0u))
{
}

bool cPXBitGrid::IsSet(Uint32 row, Uint32 column) const
{
    if (row >= mRows || column >= mColumns)
        return false;
    return (mRowWords[row][column / 32] >> (column % 32)) & 1u;
}

void cPXBitGrid::Set(Uint32 row, Uint32 column, bool value)
{
    if (row >= mRows || column >= mColumns)
        return;
    Uint32& word = mRowWords[row][column / 32];
    const Uint32 bit = 1u << (column % 32);
    word = value ? (word | bit) : (word & ~bit);
}

void cPXBitGrid::Fill(bool value)
{
    for (auto& row : mRowWords)
        for (Uint32& word : row)
            word = value ? 0xFFFFFFFFu : 0u;
}
