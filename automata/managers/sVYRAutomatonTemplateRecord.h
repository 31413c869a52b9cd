#pragma once

#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

// One exemplar of a manager's exemplar type: the groups an automaton of it belongs to, the
// occupant group that drives it, its model and the cells and flags it may be chosen for.
struct sVYRAutomatonTemplateRecord
{
    static constexpr Uint32 kMaxGroups = 10;

    Uint32 mCellMask1 = 0;
    Uint32 mCellMask2 = 0;
    Uint32 mCellMask3 = 0;
    Uint32 mFlagMask = 0;
    cKWPersistResourceKey mKey;
    cPXString mName;
    // Held from load to the manager's Shutdown.
    cKWRefPtr<cIKWExemplar> mExemplar;
    bool mSetsFlag100000 = false;
    Uint32 mTag = 0;
    Uint32 mGroups[kMaxGroups] = {};
    Uint8 mGroupCount = 0;
    Uint32 mOccupantGroupId = 0;
};
