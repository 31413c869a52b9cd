/*
 * Resolves a cursor from a file path or from a database key and holds it. Each constructor stores
 * its source and calls Load at once; a failure shows only as a null GetCursor, and Load may be
 * called again to retry. A path goes straight to _LoadFromFile, while a key's record is first
 * found, read whole and written to a temporary file, which then takes the same route.
 */
#include "resdb/cKWCursorResourceKey.h"

#include "framework/cIKWCOM.h"
#include "resdb/cIKWCursorResource.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/winmgr/cIKWCursorManager.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"

#include <cstdio>
#include <new>
#include <vector>

cKWCursorResourceKey::cKWCursorResourceKey(const cKWPersistResourceKey& key) : mKey(key)
{
    Load();
}

cKWCursorResourceKey::cKWCursorResourceKey(Uint32 group, Uint32 instance)
    : cKWCursorResourceKey(cKWPersistResourceKey(kCursorType, group, instance))
{
}

cKWCursorResourceKey::cKWCursorResourceKey(const cPXString& name) : mName(name)
{
    Load();
}

bool cKWCursorResourceKey::_LoadFromFile(const cPXString& path)
{
    cIKWCOM* com = KWGetCOM();
    cIKWCursor* cursor = nullptr;
    if (!com ||
        !com->GetClassObject(kKWCursorObjectCID, kKWCursorIID, reinterpret_cast<void**>(&cursor)) ||
        !cursor)
        return false;
    // The new cursor stays in a local pointer until its file has loaded, so a failure frees it and
    // leaves mpCursor as it was.
    cKWRefPtr<cIKWCursor> made;
    made.Attach(cursor);
    if (!made->LoadFromFile(path))
        return false;
    mpCursor = made;
    return true;
}

bool cKWCursorResourceKey::Load()
{
    if (mpCursor)
        return true;
    // A name takes precedence; the key is used only when the name is empty.
    if (!mName.IsEmpty())
        return _LoadFromFile(mName);
    // The default type goes into a copy, so GetKey still returns the key as it was given.
    cKWPersistResourceKey key = mKey;
    if (key.type == 0)
        key.type = kCursorType;
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWDBSegment> segment;
    if (!manager || !manager->FindSegmentForKey(key, segment.AsOutParam()) || !segment)
        return false;
    Uint32 size = 0;
    // The first read passes no buffer and only learns the stored size; zero or a negative result
    // ends the load before anything is allocated.
    const Sint32 stored = segment->ReadRecord(key, nullptr, size);
    if (stored <= 0)
        return false;
    std::vector<Uint8> bytes(static_cast<size_t>(stored));
    size = static_cast<Uint32>(stored);
    if (segment->ReadRecord(key, bytes.data(), size) < 0)
        return false;
    // Cursors are read from files only: the record goes through a copy of its own.
    cPXString path;
    if (!PXMakeTempFileName(cPXString(), path, ".cur"))
        return false;
    bool written = false;
    if (std::FILE* file = std::fopen(PXToSystemPath(path.str()).c_str(), "wb"))
    {
        written = std::fwrite(bytes.data(), 1, size, file) == size;
        // The close comes first in the condition so that it runs even after a short write. Its
        // result counts too, because buffered bytes may reach the disk only then.
        written = std::fclose(file) == 0 && written;
    }
    if (written)
        _LoadFromFile(path);
    // Deleted whether or not the write and the load succeeded, so no temporary file is left by a
    // failed attempt.
    PXDeleteFile(path);
    return mpCursor != nullptr;
}
