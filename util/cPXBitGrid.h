#pragma once

#include "util/PXTypes.h"

// A rectangle of bits, rows by columns. Bit (r, c) is bit c mod 32 of word c / 32 of row r. The
// row table and each row are blocks of the program allocator; when one cannot be had the grid is
// left without rows, reading as all clear and ignoring writes.
class cPXBitGrid
{
public:
    cPXBitGrid(Uint32 rows, Uint32 columns, bool fill);
    virtual ~cPXBitGrid();
    cPXBitGrid(const cPXBitGrid& other);
    cPXBitGrid& operator=(const cPXBitGrid& other);
    cPXBitGrid(cPXBitGrid&& other) noexcept;
    cPXBitGrid& operator=(cPXBitGrid&& other) noexcept;

    Uint32 GetRows() const { return mRows; }
    Uint32 GetColumns() const { return mColumns; }
    Uint32 GetWordsPerRow() const { return mWordsPerRow; }

    // Bits outside the grid read as clear and are not written.
    bool IsSet(Uint32 row, Uint32 column) const;
    void Set(Uint32 row, Uint32 column, bool value = true);
    void Clear(Uint32 row, Uint32 column) { Set(row, column, false); }
    void Fill(bool value);

    // The words of a row, or null when the grid has none.
    const Uint32* GetRow(Uint32 row) const { return mRowTable ? mRowTable[row] : nullptr; }

private:
    bool _Allocate();
    void _Free();

    Uint32 mRows;
    Uint32 mColumns;
    Uint32 mWordsPerRow;
    Uint32** mRowTable = nullptr;
};
