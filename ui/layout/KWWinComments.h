#pragma once

#include "util/cKWRefCount.h"
#include "util/cPXString.h"

#include <array>

// Where a window keeps the comment texts of its record.
constexpr Uint32 kKWWinPropertyComments = 0xbaca6879;
// The comments answer the number of the property they are kept under.
constexpr Uint32 kKWWinCommentsIID = kKWWinPropertyComments;

// The eight comment texts of a record, in the order of the comment attributes; an absent
// attribute leaves its text empty.
class KWWinComments final : public cKWRefCountOf<cIKWUnknown>
{
public:
    static constexpr Uint32 kCount = 8;

    KWWinComments() { mbHeap = true; }
    KWWinComments(const KWWinComments&) = delete;
    KWWinComments& operator=(const KWWinComments&) = delete;

    // Ids 1 and kKWWinCommentsIID.
    bool QueryInterface(Uint32 iid, void** out) override;

    // Index below kCount.
    const cPXString& GetText(Uint32 index) const { return mTexts[index]; }
    cPXString& GetText(Uint32 index) { return mTexts[index]; }

private:
    ~KWWinComments() override = default;

    std::array<cPXString, kCount> mTexts;
};
