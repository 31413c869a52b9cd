#pragma once

#include "util/PXTypes.h"

#include <vector>

// A rectangle of bits, rows by columns. Bit (r, c) is bit c mod 32 of word c / 32 of row r.
class cPXBitGrid
{
public:
    cPXBitGrid(Uint32 rows, Uint32 columns, bool fill);
    virtual ~cPXBitGrid() = default;
    cPXBitGrid(const cPXBitGrid& other) = default;
    cPXBitGrid& operator=(const cPXBitGrid& other) = default;
    cPXBitGrid(cPXBitGrid&& other) noexcept = default;
    cPXBitGrid& operator=(cPXBitGrid&& other) noexcept = default;

    Uint32 GetRows() const { return mRows; }
    Uint32 GetColumns() const { return mColumns; }
    Uint32 GetWordsPerRow() const { return mWordsPerRow; }

    // Bits outside the grid read as clear and are not written.
    bool IsSet(Uint32 row, Uint32 column) const;
    void Set(Uint32 row, Uint32 column, bool value = true);
    void Clear(Uint32 row, Uint32 column) { Set(row, column, false); }
    void Fill(bool value);

    const Uint32* GetRow(Uint32 row) const { return mRowWords[row].data(); }

private:
    Uint32 mRows;
    Uint32 mColumns;
    Uint32 mWordsPerRow;
    std::vector<std::vector<Uint32>> mRowWords;
};
