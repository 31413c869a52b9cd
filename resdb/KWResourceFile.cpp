/*
 * Turns a resource key into a file by opening the record, asking what KWGetCOM returns for a
 * stream adaptor by class id, and joining the two once both are in hand.
 */
#include "resdb/KWResourceFile.h"

#include "framework/cIKWCOM.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWStreamAdapter.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cIPXFile.h"
#include "util/cKWRefPtr.h"

bool KWOpenResourceAsFile(const cKWPersistResourceKey& key, cIPXFile** file, bool write)
{
    if (!file)
        return false;
    *file = nullptr;
    cKWPersistResourceManagerPtr manager;
    cIKWDBRecord* record = nullptr;
    if (!manager || !manager->OpenRecord(key, &record, write) || !record)
        return false;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    cKWRefPtr<cIKWStreamAdapter> adapter;
    void* raw = nullptr;
    cIKWCOM* com = KWGetCOM();
    if (record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) && com &&
        com->GetClassObject(kKWObjectFileAdapterCID, kKWStreamAdapterIID, &raw))
        adapter.Attach(static_cast<cIKWStreamAdapter*>(raw));
    // The file interface is taken before the adaptor gets the record, so a failure up to here can
    // still close the record through the manager.
    if (!adapter || !adapter->QueryInterface(kPXFileIID, reinterpret_cast<void**>(file)))
    {
        manager->CloseRecord(key, record);
        return false;
    }
    adapter->Attach(typed);
    // The adaptor holds the record now.
    record->Release();
    return true;
}
