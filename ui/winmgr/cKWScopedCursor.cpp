/*
 * Pushes a cursor on construction and pops it on destruction, looking the cursor manager up each
 * time. mbPushed records whether the push succeeded, so a failed one never pops an entry that
 * belongs to someone else.
 */
#include "ui/winmgr/cKWScopedCursor.h"

#include "framework/KWServiceLookups.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "ui/winmgr/cIKWWinMgr.h"

namespace
{

cIKWCursorManager* ScopedCursorManager()
{
    cIKWWinMgr* manager = KWGetCachedWinManager();
    return manager ? manager->GetCursorManager() : nullptr;
}

} // namespace

cKWScopedCursor::cKWScopedCursor(Uint32 cursorId)
{
    if (cIKWCursorManager* cursors = ScopedCursorManager())
        mbPushed = cursors->PushCursor(cursorId);
}

cKWScopedCursor::~cKWScopedCursor()
{
    // Asked again: the manager may have gone meanwhile.
    if (mbPushed)
        if (cIKWCursorManager* cursors = ScopedCursorManager())
            cursors->PopCursor();
}
