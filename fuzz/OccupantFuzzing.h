#pragma once

// What the occupant manager target and its seeds share: the save file's class records of the
// manager and of plain occupants, in the layout of the save-file target, and an object factory
// that makes both kinds and keeps the managers it made.

#include "city/cVYROccupant.h"
#include "city/cVYROccupantManager.h"
#include "framework/cIKWCOM.h"
#include "fuzz/SaveFileFuzzing.h"

inline const cKWPersistResourceKey kFuzzOccupantClassKeys[] = {
    {kVYROccupantManagerCID, kSaveObjectGroup, 0},
    {kVYROccupantCID, kSaveObjectGroup, 0},
};

class cFuzzOccupantCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        if (classId == kVYROccupantManagerCID)
        {
            cKWRefPtr<cVYROccupantManager> manager(new cVYROccupantManager());
            managers.push_back(manager);
            return manager->QueryInterface(iid, out);
        }
        if (classId != kVYROccupantCID)
            return false;
        cKWRefPtr<cIKWUnknown> occupant(cVYROccupant::Create());
        return occupant->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    std::vector<cKWRefPtr<cVYROccupantManager>> managers;
};
