#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// A record kind that supplies only the raw operations it must.
class cPlainRecord : public cKWDBTypedRecord
{
public:
    cPlainRecord(cIKWDBSegment* segment, int* deaths)
        : cKWDBTypedRecord(segment, true), mpDeaths(deaths)
    {
    }
    ~cPlainRecord() override { ++*mpDeaths; }
    bool ReadBytes(void*, Uint32) override { return false; }
    bool WriteBytes(const void*, Uint32) override { return false; }
    Uint32 GetSize() override { return 0; }
    bool SetSize(Uint32) override { return false; }
    Uint32 GetPosition() override { return 0; }

private:
    int* mpDeaths;
};

// Holds a fresh segment with one reference, as its creator's query does.
cKWRefPtr<cTestSegment> _Segment(int* deaths)
{
    auto* segment = new cTestSegment;
    segment->deaths = deaths;
    return cKWRefPtr<cTestSegment>(segment);
}

} // namespace

TEST(SegmentBase, AnswersTheSegmentAndBaseIdsWithAReference)
{
    int deaths = 0;
    auto segment = _Segment(&deaths);
    for (Uint32 iid : {kKWDBSegmentIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(segment->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIKWDBSegment*>(segment.get()));
        EXPECT_EQ(segment->RefCount(), 2u);
        segment->Release();
    }
    void* untouched = &untouched;
    EXPECT_FALSE(segment->QueryInterface(kKWDBRecordIID, &untouched));
    EXPECT_EQ(untouched, &untouched);
}

TEST(SegmentBase, TheLastReleaseDestroysTheSegment)
{
    int deaths = 0;
    auto* segment = new cTestSegment;
    segment->deaths = &deaths;
    segment->AddRef();
    segment->AddRef();
    EXPECT_EQ(segment->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(segment->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}

// Closing a segment on its way out may hand out and take back references to it, as records
// that hold their segment do; the segment is still destroyed once.
TEST(SegmentBase, ReferencesTakenWhileTheSegmentIsDestroyedDoNotDestroyItAgain)
{
    class cSelfHoldingSegment : public cTestSegment
    {
    protected:
        void Destroy() override
        {
            for (int i = 0; i < 3; ++i)
            {
                AddRef();
                EXPECT_EQ(Release(), 1u);
            }
            cTestSegment::Destroy();
        }
    };
    int deaths = 0;
    auto* segment = new cSelfHoldingSegment;
    segment->deaths = &deaths;
    segment->AddRef();
    EXPECT_EQ(segment->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}

TEST(SegmentBase, OneArgumentKeyListTellsWhetherAnyKeyWasFound)
{
    int deaths = 0;
    auto segment = _Segment(&deaths);
    EXPECT_FALSE(segment->GetResourceKeyList(static_cast<cIKWResourceKeyList*>(nullptr)));
    segment->Put({1, 2, 3}, {});
    EXPECT_TRUE(segment->GetResourceKeyList(static_cast<cIKWResourceKeyList*>(nullptr)));
}

TEST(SegmentBase, ClosingByPointerReleasesTheCallersReferenceOnlyWhenTheSegmentTookIt)
{
    int deaths = 0;
    auto segment = _Segment(&deaths);
    segment->Put({1, 2, 3}, {4, 5});
    for (bool abort : {false, true})
    {
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord({1, 2, 3}, &record, kKWDBRecordModeRead));
        cKWRefPtr<cTestRecord> observer(static_cast<cTestRecord*>(record));
        cIKWDBRecord* const opened = record;

        // A record the segment does not know, or a close it refuses, keeps every reference.
        cKWRefPtr<cTestRecord> stranger(new cTestRecord({1, 2, 3}, nullptr, true));
        cIKWDBRecord* strangerPointer = stranger.get();
        EXPECT_FALSE(abort ? segment->AbortRecord(strangerPointer)
                           : segment->CloseRecord(strangerPointer));
        EXPECT_EQ(stranger->RefCount(), 1);
        segment->refuseClose = true;
        if (!abort)
        {
            EXPECT_FALSE(segment->CloseRecord(record));
        }
        segment->refuseClose = false;
        EXPECT_EQ(observer->RefCount(), 3);

        EXPECT_TRUE(abort ? segment->AbortRecord(record) : segment->CloseRecord(record));
        EXPECT_EQ(record, opened);
        EXPECT_EQ(observer->RefCount(), 1);
    }
    EXPECT_EQ(segment->OpenRecordCount(), 0u);
    EXPECT_EQ(segment->aborts, 2);
}

TEST(SegmentBase, RecordCloseGoesThroughItsSegmentAndDropsTheSegment)
{
    int deaths = 0;
    auto segment = _Segment(&deaths);
    segment->Put({1, 2, 3}, {});
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord({1, 2, 3}, &record, kKWDBRecordModeReadWrite));
    EXPECT_EQ(segment->RefCount(), 2u);
    ASSERT_TRUE(record->Write("x", 1));
    EXPECT_TRUE(record->Close());
    EXPECT_EQ(segment->closes, 1);
    EXPECT_EQ(segment->RefCount(), 1u);
    EXPECT_EQ(segment->records[cKWPersistResourceKey(1, 2, 3)], cBytes{'x'});
    EXPECT_FALSE(record->Close());
    record->Release();
}

TEST(SegmentBase, RecordBaseCountsDestroysAndRefusesSeeks)
{
    int deaths = 0;
    auto* record = new cPlainRecord(nullptr, &deaths);
    EXPECT_EQ(record->AddRef(), 1u);
    EXPECT_EQ(record->AddRef(), 2u);
    EXPECT_EQ(record->GetOpenMode(), 0);
    record->SetOpenMode(kKWDBRecordModeReadWrite);
    record->SetKey({7, 8, 9});
    cKWPersistResourceKey key;
    record->GetKey(key);
    EXPECT_EQ(key, cKWPersistResourceKey(7, 8, 9));
    EXPECT_EQ(record->GetOpenMode(), kKWDBRecordModeReadWrite);
    EXPECT_FALSE(record->Seek(0));
    EXPECT_FALSE(record->SeekRelative(0));
    EXPECT_FALSE(record->Close());
    EXPECT_EQ(record->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(record->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}
