#pragma once

#include "ui/winmgr/cIKWCursorManager.h"
#include "util/cKWRefPtr.h"

#include <deque>
#include <map>

// The window manager's registry of cursors by id, the cursor shown now and the stack of cursors
// to return to. The registry, the stack and the current slot each hold a reference.
class cKWCursorManager final : public cIKWCursorManager
{
public:
    // The group of the data set's cursor records, whose instance is the cursor id.
    static constexpr Uint32 kShippedCursorGroup = 0x46a006b0;

    cKWCursorManager() = default;
    cKWCursorManager(const cKWCursorManager&) = delete;
    cKWCursorManager& operator=(const cKWCursorManager&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;
    // Registers the standard cursors 1, 3, 15, 16 and 17 and shows the arrow.
    bool Init() override;
    // Empties the registry and the current slot; the stack keeps its cursors.
    bool Shutdown() override;
    // Registers the cursor even when its file could not be read.
    bool AddCursorFromFile(const cIKWString& path, Uint32 id) override;
    // A null cursor only removes what id held.
    bool AddCursor(cIKWCursor* cursor, Uint32 id) override;
    bool RemoveCursor(Uint32 id) override;
    cIKWCursor* GetCurrentCursor() override { return mpCurrent.get(); }
    // An id not registered is looked for among the data set's cursors while initialised, and
    // registered when found.
    cIKWCursor* FindCursor(Uint32 id) override;
    bool SetCurrentCursor(cIKWCursor* cursor) override;
    bool SetCursorByID(Uint32 id) override;
    // False, pushing nothing, for an id not registered and while no cursor is current.
    bool PushCursor(Uint32 id) override;
    bool PopCursor() override;
    void ShowSystemCursor() override;
    void HideSystemCursor() override;

private:
    ~cKWCursorManager() = default;

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    std::map<Uint32, cKWRefPtr<cIKWCursor>> mCursors;
    std::deque<cKWRefPtr<cIKWCursor>> mStack;
    cKWRefPtr<cIKWCursor> mpCurrent;
};
