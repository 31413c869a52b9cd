#pragma once

#include "resdb/cIKWCursorResource.h"
#include "resdb/cKWPersistResourceBase.h"
#include "util/cKWRefPtr.h"

// A cursor resource: one cursor object of the window toolkit, made with it by class id, whose
// interfaces it answers as its own.
class cKWCursorResource final : public cKWPersistResourceBase, public cIKWCursorResource
{
public:
    cKWCursorResource();

    // The cursor object is asked first.
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }

    bool SetCursorObject(cIKWCursor* cursor) override;
    void GetCursorObject(cIKWCursor** out) override;
    bool QueryCursorObject(Uint32 iid, void** out) override;
    bool LoadFromStream(cIKWDBTypedRecord* record) override;

private:
    ~cKWCursorResource() override;

    cKWRefPtr<cIKWCursor> mpCursor;
};
