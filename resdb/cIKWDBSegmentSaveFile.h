#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cIKWUnknown.h"

class cIKWDBSegment;
class cIKWPersistObjectTable;
class cIKWReadRecord;
class cIKWWriteRecord;

constexpr Uint32 kKWDBSegmentSaveFileIID = 0x499899da;
// Sent at every second percent while the object table loads or saves; data word 1 is the whole
// percent reached.
constexpr Uint32 kKWMessageSaveFileProgress = 0xc9e30725;

// A city's save file: a packed database file whose records are opened as save-file records,
// with the object table that stores the city's objects.
class cIKWDBSegmentSaveFile : public cIKWUnknown
{
public:
    // Without a new reference.
    virtual cIKWDBSegment* GetDBSegment() = 0;
    // Without a new reference; null after Shutdown.
    virtual cIKWPersistObjectTable* GetObjectTable() = 0;
    // On success out holds the only reference to the open record.
    virtual bool OpenReadRecord(const cKWPersistResourceKey* key, cIKWReadRecord** out) = 0;
    // The record's Close; the caller still releases its reference.
    virtual bool CloseReadRecord(cIKWReadRecord* record) = 0;
    virtual bool LoadObjects() = 0;
    // Creates the record when it is missing; fromStart false appends to what it holds.
    virtual bool OpenWriteRecord(const cKWPersistResourceKey* key, cIKWWriteRecord** out,
                                 bool fromStart) = 0;
    virtual bool CloseWriteRecord(cIKWWriteRecord* record) = 0;
    virtual bool SaveObjects() = 0;
    virtual Uint32 GetReservedValue() = 0;
    virtual Float32 GetProgress() = 0;
    // Clamped to 0..100; the stored value only rises until the next Open.
    virtual void SetProgress(Float32 percent) = 0;
};
