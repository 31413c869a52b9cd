/*
 * Maps ids to cursors, shows one of them and remembers earlier ones on a stack. Lookups go through
 * FindCursor, which falls back on the data set and registers what it finds there. Showing a cursor
 * means making it current and calling its Apply, so the current slot and the screen change
 * together. The map, the slot and the stack hold separate references, so a cursor dropped from one
 * lives on in the others.
 */
#include "ui/services/cKWCursorManager.h"

#include "platform/PXPlatformInputState.h"
#include "resdb/cKWCursorResourceKey.h"
#include "ui/services/cKWCursor.h"

bool cKWCursorManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWCursorManagerIID)
        return false;
    *out = static_cast<cIKWCursorManager*>(this);
    AddRef();
    return true;
}

Uint32 cKWCursorManager::Release()
{
    if (--mRefCount)
        return mRefCount;
    delete this;
    return 0;
}

bool cKWCursorManager::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    for (const Uint32 id :
         {kKWCursorArrow, kKWCursorIBeam, kKWCursorWait, kKWCursorHelp, kKWCursorAppStarting})
    {
        // A new cursor starts with a count of 0; the temporary pointer holds it until the map has
        // its own reference.
        AddCursor(cKWRefPtr<cIKWCursor>(new cKWSystemCursor(id)).get(), id);
        if (id == kKWCursorArrow)
            SetCurrentCursor(FindCursor(id));
    }
    return true;
}

bool cKWCursorManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    mpCurrent.Reset();
    mCursors.clear();
    mbInitialized = false;
    return true;
}

bool cKWCursorManager::AddCursorFromFile(const cIKWString& path, Uint32 id)
{
    AddCursor(cKWRefPtr<cIKWCursor>(new cKWFileCursor(path)).get(), id);
    return true;
}

bool cKWCursorManager::AddCursor(cIKWCursor* cursor, Uint32 id)
{
    // Held across the erase: the cursor may be the very entry it replaces.
    const cKWRefPtr<cIKWCursor> held(cursor);
    mCursors.erase(id);
    if (held)
        mCursors.emplace(id, held);
    return true;
}

bool cKWCursorManager::RemoveCursor(Uint32 id)
{
    // If the cursor is current or on the stack it stays alive and shown; only the lookup by id
    // ends.
    return mCursors.erase(id) != 0;
}

cIKWCursor* cKWCursorManager::FindCursor(Uint32 id)
{
    const auto found = mCursors.find(id);
    if (found != mCursors.end())
        return found->second.get();
    // The game's own cursors are known by id only: the data set keeps each under its id, read
    // the first time the id is asked for and kept from then on.
    if (!mbInitialized || id == 0)
        return nullptr;
    const cKWCursorResourceKey shipped(kShippedCursorGroup, id);
    cIKWCursor* cursor = shipped.GetCursor();
    if (!cursor)
        return nullptr;
    // The map takes its reference here, which keeps the returned pointer valid while the entry
    // stays.
    mCursors.emplace(id, cursor);
    return cursor;
}

bool cKWCursorManager::SetCurrentCursor(cIKWCursor* cursor)
{
    if (!cursor)
        return false;
    mpCurrent = cursor;
    cursor->Apply(true);
    return true;
}

bool cKWCursorManager::SetCursorByID(Uint32 id)
{
    // Looked up first, so an unknown id leaves the current cursor untouched.
    cIKWCursor* cursor = FindCursor(id);
    if (!cursor)
        return false;
    cursor->Apply(true);
    mpCurrent = cursor;
    return true;
}

bool cKWCursorManager::PushCursor(Uint32 id)
{
    // Nothing to come back to before Init.
    if (!mpCurrent)
        return false;
    // Saved now because SetCursorByID overwrites the slot, but pushed only once that has
    // succeeded, so a failed push leaves the stack as it was.
    const cKWRefPtr<cIKWCursor> previous = mpCurrent;
    if (!SetCursorByID(id))
        return false;
    mStack.push_back(previous);
    return true;
}

bool cKWCursorManager::PopCursor()
{
    if (mStack.empty())
        return false;
    // Taken before pop_back, which drops the stack's reference and might otherwise destroy the
    // cursor.
    const cKWRefPtr<cIKWCursor> top = mStack.back();
    mStack.pop_back();
    SetCurrentCursor(top.get());
    return true;
}

void cKWCursorManager::ShowSystemCursor()
{
    // The window system counts shows and hides, so one call may not be enough. From -3 the calls
    // return -2, -1 and 0, and the loop ends after the third.
    while (PXPlatformShowCursorCounted(true) < 0)
    {
    }
}

void cKWCursorManager::HideSystemCursor()
{
    // The reverse: from 1 the calls return 0 and -1, so two are needed.
    while (PXPlatformShowCursorCounted(false) >= 0)
    {
    }
}
