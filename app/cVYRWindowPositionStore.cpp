/*
 * Keeps one position per window id in a map; saving again replaces the former one, and restoring
 * reads it without changing it.
 */
#include "app/cVYRWindowPositionStore.h"

#include "ui/window/cIKWWin.h"

namespace
{

constexpr Sint64 kPositionStoreMargin = 8;

} // namespace

bool cVYRWindowPositionStore::SavePosition(cIKWWin* window)
{
    if (!window)
        return false;
    mPositions[window->GetID()] = {window->GetLeft(), window->GetTop()};
    return true;
}

bool cVYRWindowPositionStore::RestorePosition(cIKWWin* window, bool keepInsideParent) const
{
    if (!window)
        return false;
    const auto found = mPositions.find(window->GetID());
    if (found == mPositions.end())
        return false;
    // These are copies, so the correction below leaves the stored position as it was.
    auto [left, top] = found->second;
    cIKWWin* parent = keepInsideParent ? window->GetParent() : nullptr;
    if (parent)
    {
        // In 64 bits: a layout's sizes near the 32-bit limit must not wrap the sums.
        const Sint64 x = left, y = top;
        // In a parent 800 wide, a left of 792 still counts as inside and 793 does not; a window
        // 100 wide may stand at -92 but not at -93.
        const bool inside = x <= Sint64(parent->GetWidth()) - kPositionStoreMargin &&
                            y <= Sint64(parent->GetHeight()) - kPositionStoreMargin &&
                            x + window->GetWidth() >= kPositionStoreMargin &&
                            y + window->GetHeight() >= kPositionStoreMargin;
        if (!inside)
            left = top = Sint32(kPositionStoreMargin);
    }
    window->MoveTo(left, top);
    return true;
}
