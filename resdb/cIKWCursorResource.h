#pragma once

#include "util/cIKWUnknown.h"

class cIKWCursor;
class cIKWDBTypedRecord;

constexpr Uint32 kKWCursorResourceType = 0x686aa4b0;
constexpr Uint32 kKWCursorResourceIID = 0x88696706;
constexpr Uint32 kKWCursorIOIID = 0x08696779;
// The window toolkit's cursor object that a cursor resource holds.
constexpr Uint32 kKWCursorObjectCID = 0x286a98a8;

// A cursor resource's own face: the cursor object it holds and its loading from a cursor record.
class cIKWCursorResource : public cIKWUnknown
{
public:
    // Holds the new cursor and drops the old one.
    virtual bool SetCursorObject(cIKWCursor* cursor) = 0;
    // The held cursor with one reference; null without one.
    virtual void GetCursorObject(cIKWCursor** out) = 0;
    virtual bool QueryCursorObject(Uint32 iid, void** out) = 0;
    // A system cursor object gets a window-system cursor, any other a picture; true when the
    // cursor has one.
    virtual bool LoadFromStream(cIKWDBTypedRecord* record) = 0;
};

// The cursor factory's loading face.
class cIKWCursorIO : public cIKWUnknown
{
public:
    // A new cursor object loaded from the record, with one reference.
    virtual bool LoadCursor(cIKWCursor** out, cIKWDBTypedRecord* record) = 0;
};
