#pragma once

// An object factory that makes the game's classes by id through the game's class director, as
// the object table of a loading city does.

#include "city/cVYRCOMDirector.h"
#include "framework/cIKWCOM.h"

class cVYRDirectorCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return VYRGetCOMDirector().GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};
