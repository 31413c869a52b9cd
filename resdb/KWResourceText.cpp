/*
 * Opens a resource's record for reading and wraps it in a file adaptor built here directly, whose
 * file goes to the caller.
 */
#include "resdb/KWResourceText.h"

#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWObjectFileAdapter.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/cKWRefPtr.h"

bool ReadResourceAsText(const cKWPersistResourceKey& key, cIPXFile** out, Uint32)
{
    if (!out)
        return false;
    *out = nullptr;
    cIKWPersistResourceManager* resources = KWGetCachedResourceManager();
    cIKWDBRecord* record = nullptr;
    if (!resources || !resources->OpenRecord(key, &record, false) || !record)
        return false;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    if (!KWQuery(record, kKWDBTypedRecordIID, typed.AsOutParam()))
    {
        resources->CloseRecord(key, record);
        return false;
    }
    // The typed interface keeps its own reference, so the one from OpenRecord can go.
    record->Release();
    cKWRefPtr<cKWObjectFileAdapter> adapter(new cKWObjectFileAdapter());
    adapter->Attach(typed);
    cIPXFile* file = adapter->GetFile();
    // This reference is the caller's; the local adaptor pointer drops its own on return.
    file->AddRef();
    *out = file;
    return true;
}
