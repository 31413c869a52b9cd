#pragma once

#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

// What the save file's read and write records share: the open record of the segment, the sticky
// failure state and the context object. tDirect is the typed record's own kind when it is the
// one the save file's records mostly are: values then pass without a virtual call.
template <class tInterface, class tDirect>
class cKWSaveFileRecordOf : public cKWRefCountOf<tInterface>
{
public:
    cKWSaveFileRecordOf(const cKWSaveFileRecordOf&) = delete;
    cKWSaveFileRecordOf& operator=(const cKWSaveFileRecordOf&) = delete;

    bool IsFailed() const override { return !mbOK; }
    bool IsOK() const override { return mbOK; }
    void SetContextObject(cIKWUnknown* object) override { mpContext = object; }
    cIKWUnknown* GetContextObject() const override { return mpContext.get(); }
    // The typed record keeps the byte order of the save file.
    void SetSwapBytes(bool) override {}

    // The record goes back to the segment either way; a failed one still reports its failure.
    bool Close() override
    {
        if (!mpSegment || !mpRecord)
            return mbOK;
        cIKWDBSegment* database = mpSegment->GetDBSegment();
        if (!database || !database->CloseRecord(*mpRecord->GetRecord()))
        {
            mbOK = false;
            return false;
        }
        mpRecord.Reset();
        mpDirect = nullptr;
        mpSegment.Reset();
        return mbOK;
    }
    bool IsOpen() const override { return mpSegment && mpRecord; }
    cIKWDBTypedRecord* GetTypedRecord() const override { return mpRecord.get(); }
    cIKWDBSegmentSaveFile* GetSegment() const override { return mpSegment.get(); }

protected:
    cKWSaveFileRecordOf() { this->mbHeap = true; }

    // Runs the step unless the record has failed, and keeps its result.
    template <typename tStep>
    bool DoStep(tStep step)
    {
        if (!mbOK)
            return false;
        mbOK = mpDirect ? step(*mpDirect) : mpRecord && step(*mpRecord);
        return mbOK;
    }

    bool mbOK = true;
    cKWRefPtr<cIKWDBTypedRecord> mpRecord;
    tDirect* mpDirect = nullptr;
    cKWRefPtr<cIKWDBSegmentSaveFile> mpSegment;
    cKWRefPtr<cIKWUnknown> mpContext;
};
