/*
 * Declares one object with two faces: the general resource factory, and cIKWCursorIO, which gives
 * out a cursor without its resource. QueryInterface leads from one to the other.
 */
#pragma once

#include "resdb/cIKWCursorResource.h"
#include "resdb/cKWPersistResourceFactoryBase.h"

constexpr Uint32 kKWCursorFactoryCID = 0xc8696797;

// Makes and reads the cursor resources; cursors are never written back.
class cKWCursorFactory final : public cKWPersistResourceFactoryBase, public cIKWCursorIO
{
public:
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // Both bases declare the counting calls; sending them to one implementation keeps a single
    // count whichever face is used.
    Uint32 AddRef() override { return cKWPersistResourceFactoryBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceFactoryBase::Release(); }

    using cKWPersistResourceFactoryBase::CreateInstance;
    // The using declaration keeps the base's other CreateInstance overloads visible, which this
    // override would otherwise hide.
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource*, cIKWDBTypedRecord*) override { return false; }

    bool LoadCursor(cIKWCursor** out, cIKWDBTypedRecord* record) override;

private:
    ~cKWCursorFactory() override = default;
};
