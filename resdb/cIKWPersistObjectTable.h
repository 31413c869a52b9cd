#pragma once

#include "util/cIKWUnknown.h"

class cIKWDBSegmentSaveFile;
class cIKWReadRecord;
class cIKWSerializableObject;
class cIKWWriteRecord;

constexpr Uint32 kKWPersistObjectTableIID = 0x699899ea;

// The keys of the object table's records: the table record, and one record per class of
// stored object whose type is the class id.
constexpr Uint32 kSaveObjectTableType = 0x499b23fe;
constexpr Uint32 kSaveObjectGroup = 0x299b2d1b;

// Object table modes.
constexpr Uint32 kKWObjectTableClosed = 0;
constexpr Uint32 kKWObjectTableRead = 1;
constexpr Uint32 kKWObjectTableWrite = 2;

// Keeps every object of a save file once, in one record per class, and turns object references
// into a reference id and a class id and back.
class cIKWPersistObjectTable : public cIKWUnknown
{
public:
    virtual bool Open(cIKWDBSegmentSaveFile* segment, Uint32 mode) = 0;
    // Saves first when in write mode and not saved yet; then forgets every object.
    virtual bool Close() = 0;
    virtual Uint32 GetMode() const = 0;
    // Read mode, once: creates every stored object by class id and lets it read its data.
    virtual bool LoadAll() = 0;
    // Write mode, once: writes every registered object, and those they reference in turn.
    virtual bool SaveAll() = 0;
    virtual bool WriteObjectRef(cIKWWriteRecord* record, cIKWSerializableObject* object) = 0;
    virtual bool ReadObjectRef(cIKWReadRecord* record, cIKWSerializableObject** out,
                               bool loadNow) = 0;
    // Calls back with every object the table holds, in no set order.
    virtual void ForEachObject(void (*callback)(cIKWSerializableObject* object, void* context),
                               void* context) = 0;
};
