#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWCursor;

// A cursor named by a resource key or by the path of a cursor file, loaded when built and held
// until the holder goes.
class cKWCursorResourceKey
{
public:
    static constexpr Uint32 kCursorType = 0xaa5c3144;

    explicit cKWCursorResourceKey(const cKWPersistResourceKey& key);
    cKWCursorResourceKey(Uint32 group, Uint32 instance);
    explicit cKWCursorResourceKey(const cPXString& name);
    cKWCursorResourceKey(const cKWCursorResourceKey& other) = default;
    cKWCursorResourceKey& operator=(const cKWCursorResourceKey& other) = default;
    virtual ~cKWCursorResourceKey() = default;

    // True when a cursor is held afterwards; a held one is kept. A key's record is read as a
    // cursor file, through a temporary copy that is deleted again.
    bool Load();
    // Without a new reference; null when none is held.
    cIKWCursor* GetCursor() const { return mpCursor.get(); }
    void GetKey(cKWPersistResourceKey& out) const { out = mKey; }

private:
    bool _LoadFromFile(const cPXString& path);

    cKWRefPtr<cIKWCursor> mpCursor;
    cKWPersistResourceKey mKey;
    cPXString mName;
};
