#pragma once

#include "util/cPXFixedSizePool.h"
#include "util/cPXString.h"

#include <memory>

// Records of the plain vehicles, pedestrians and train cars come in pages of 64 KiB.
constexpr Uint32 kVYRAutomataRecordPageLog2 = 16;

// The record pool of one automaton kind. Its first page is made with it, so that the first
// automaton of the kind after program start is served without making one; a full page takes
// requests again at three quarters of its records.
class cVYRAutomataRecordPool : public cPXFixedSizePool
{
public:
    explicit cVYRAutomataRecordPool(Uint32 recordBytes,
                                    PXBlockSource source = PXDefaultBlockSource())
        : cPXFixedSizePool(recordBytes, kVYRAutomataRecordPageLog2, kAsManyAsFit, kThreeQuarters,
                           source)
    {
        // The only page of its ring stays when it empties.
        Free(Allocate());
    }
};

// The text one debug-text operation formats into, kept for the whole run: the buffer is made on
// the first call, and every call overwrites the text of the one before.
class cVYRDebugTextBuffer
{
public:
    cPXString& Take()
    {
        if (!mText)
            mText = std::make_unique<cPXString>();
        return *mText;
    }
    bool IsMade() const { return mText != nullptr; }

private:
    std::unique_ptr<cPXString> mText;
};
