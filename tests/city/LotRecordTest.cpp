/*
 * Stores lots and business units in a scratch save file, loads them back and checks what the
 * loaded objects hold. Records of versions 5 to 8 are written field by field under the lot's class
 * id, so that the reading code of cVYRLot has to take them in. Save and Load share one root key,
 * and a Load expects what the Save before it wrote. The last test saves real objects, to check
 * that the links between a unit and its lots come back.
 */
#include "city/cVYRBusinessUnit.h"
#include "city/cVYRLot.h"
#include "resdb/cIKWReadRecord.h"
#include "resdb/cIKWWriteRecord.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRTripRequest.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/ZoneFixture.h"

namespace
{

const cKWPersistResourceKey kLotRootKey(0x7e5d0201, 0x7e5d0202, 1);

// The fields of a lot record as one version wrote them.
struct sOldLot
{
    // The defaults fit together: cells x 3 to 5 at z 4 with facing 1 give the anchor (5, 4), a
    // width of 1 and a depth of 3. Change one and the others must follow.
    Uint16 version = 5;
    Sint32 rect[4] = {3, 4, 5, 4};
    Sint32 anchor[2] = {5, 4};
    Sint32 size[2] = {1, 3};
    // With the 0x01 written as flags these give 0x40 + 0x08 + 0x20 + 0x01 = 0x69 in the loaded
    // lot.
    bool oldFlags[4] = {true, true, false, true}; // bits 6, 3, 4 and 5
};

void _WriteOldLot(cIKWWriteStream& r, const sOldLot& old)
{
    const bool wide = old.version < 6;
    const auto coordinates = [&](const Sint32* values, int count)
    {
        // The cast wraps values outside 0 to 255, so cases with such values need a version below
        // 6, which stores them in four bytes.
        for (int i = 0; i < count; ++i)
            wide ? r.WriteSint32(values[i]) : r.WriteUint8(static_cast<Uint8>(values[i]));
    };
    r.WriteUint16(old.version);
    r.WriteUint32(0);
    r.WriteUint8(0x01);
    coordinates(old.rect, 4);
    coordinates(old.anchor, 2);
    for (Float32 value : {3.5f, 0.25f, 0.5f})
        r.WriteFloat32(value);
    coordinates(old.size, 2);
    for (Uint8 value : {1, 3, 2, 8, 1})
        r.WriteUint8(value);
    // Before version 6 the four flag bytes are split: this one comes ahead of the two ids, the
    // other three after them.
    if (wide)
        r.WriteUint8(old.oldFlags[0]);
    r.WriteUint32(40);
    r.WriteUint32(99);
    if (wide)
        for (int i = 1; i < 4; ++i)
            r.WriteUint8(old.oldFlags[i]);
    r.WriteUint8(4);
    VYRWriteObjectRef(r, nullptr);
    VYRWriteObjectRef(r, nullptr);
    r.WriteUint8(1);
    r.WriteUint8(1);
    r.WriteUint32(0x1010);
    r.WriteUint16(12);
    r.WriteUint8(1);
    r.WriteUint32(0x2020);
    r.WriteUint16(5);
    for (Float32 value : {1.0f, 2.0f, 3.0f})
        r.WriteFloat32(value);
    cKWPropertyHolder().Write(r);
    // From here on versions only append: 7 adds a counted trip list, 8 adds the drawn byte after
    // it.
    if (old.version >= 7)
    {
        r.WriteUint32(1);
        sVYRTripRequest trip;
        trip.needed = 6;
        trip.subKind = 2;
        VYRWriteTripRequest(r, trip);
    }
    if (old.version >= 8)
        r.WriteUint8(42);
}

} // namespace

class LotRecord : public cZoneTest
{
protected:
    void Save(std::initializer_list<cIKWUnknown*> objects) { file.SaveRoot(kLotRootKey, objects); }
    // The objects of the root record in the interface, null for one that did not read.
    std::vector<cKWRefPtr<cIKWUnknown>> Load(Uint32 iid, size_t count)
    {
        std::vector<cKWRefPtr<cIKWUnknown>> loaded(count);
        std::vector<void*> raw = file.LoadRoot(kLotRootKey, iid, count);
        // Slots stay null where nothing was read. A void pointer carries no type, so the cast
        // holds only if the interface and its cIKWUnknown base share one address.
        for (size_t i = 0; i < count; ++i)
            if (raw[i])
                loaded[i].Attach(static_cast<cIKWUnknown*>(raw[i]));
        return loaded;
    }
    cKWRefPtr<cVYRLot> LoadOldLot(const sOldLot& old)
    {
        // The lot's class id on the record makes the loader create a cVYRLot and hand it these
        // bytes. The lambda only refers to the caller's fields, which stay alive during the save.
        cKWRefPtr<cHandMadeRecord> made(
            new cHandMadeRecord(kVYRLotCID, [&](cIKWWriteStream& r) { _WriteOldLot(r, old); }));
        Save({made.get()});
        const cKWRefPtr<cIKWUnknown> lot = Load(kVYRLotIID, 1)[0];
        return static_cast<cVYRLot*>(static_cast<cIVYRLot*>(lot.get()));
    }

    cScratchSaveFile file;
};

TEST_F(LotRecord, OlderVersionsReadIntoTheSameFields)
{
    for (Uint16 version : {5, 6, 7, 8})
    {
        sOldLot old;
        old.version = version;
        cKWRefPtr<cVYRLot> lot = LoadOldLot(old);
        ASSERT_TRUE(lot) << version;
        EXPECT_TRUE(lot->IsInitialized());
        Sint32 x1, z1, x2, z2, ax, az;
        lot->GetCellRect(x1, z1, x2, z2);
        EXPECT_EQ((std::vector<Sint32>{x1, z1, x2, z2}), (std::vector<Sint32>{3, 4, 5, 4}));
        lot->GetAnchor(ax, az);
        EXPECT_EQ(std::make_pair(ax, az), std::make_pair(5, 4)) << version;
        Uint8 width, depth;
        lot->GetSize(width, depth);
        EXPECT_EQ(std::make_pair(width, depth), std::make_pair(Uint8(1), Uint8(3))) << version;
        EXPECT_EQ(lot->GetElevation(), 3.5f);
        EXPECT_EQ(lot->GetLevelledSlope(), 0.25f);
        EXPECT_EQ(lot->GetSlope(), 0.5f);
        EXPECT_EQ(lot->GetFacing(), 1);
        EXPECT_EQ(lot->GetState(), kVYRLotStateOccupied);
        EXPECT_EQ(lot->GetCondition(), 2);
        EXPECT_EQ(lot->GetZoneType(), 8);
        EXPECT_EQ(lot->GetLevel(), 1);
        EXPECT_EQ(lot->GetBuildingTypeId(false), 99u);
        EXPECT_EQ(lot->GetReason(), 4);
        EXPECT_EQ(lot->GetUsageGroups(), (cVYRUsageGroups{{{0x1010, 12}}}));
        EXPECT_EQ(lot->GetTotal(0x2020), 5);
        EXPECT_EQ(lot->GetTrafficFigure(3), 3.0f);
        // Old records keep four flag bits apart; the levelled bit reads without levelling.
        EXPECT_EQ(lot->GetFlags(), version < 6 ? 0x69 : 0x01) << version;
        EXPECT_TRUE(terrain.levelled.empty());
        EXPECT_EQ(lot->GetTripRecords().size(), version >= 7 ? 1u : 0u) << version;
        if (version >= 7)
            EXPECT_EQ(lot->GetTripRecords()[0].needed, 6u);
        // A record before version 8 has no drawn byte, so the lot reports kNotDrawn until Init
        // draws one below 100.
        EXPECT_EQ(lot->GetRandomByte(), version >= 8 ? 42 : cVYRLot::kNotDrawn) << version;
        lot->Init();
        EXPECT_LT(lot->GetRandomByte(), 100) << "drawn once loaded";
        EXPECT_EQ(lot->GetElevation(), 3.5f) << "a loaded lot keeps its height";
    }
}

TEST_F(LotRecord, OldWideCoordinatesOutsideAByteAreRefused)
{
    // The field number indexes the pointer table in the loop: 0 to 3 rectangle, 4 and 5 anchor, 6
    // and 7 size. Cut to a byte, 300 would pass as 44, -1 as 255 and 256 as 0.
    const struct
    {
        const char* name;
        int field;
        Sint32 value;
    } cases[] = {
        {"rectangle holding 300", 2, 300},
        {"negative anchor", 4, -1},
        {"size above a byte", 6, 256},
    };
    for (const auto& c : cases)
    {
        sOldLot old;
        Sint32* fields[] = {old.rect,   old.rect + 1,   old.rect + 2, old.rect + 3,
                            old.anchor, old.anchor + 1, old.size,     old.size + 1};
        *fields[c.field] = c.value;
        // The refusal is recognised by its log text, so capture must start before the load, and a
        // reworded message breaks this test.
        testing::internal::CaptureStderr();
        LoadOldLot(old);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("stored rectangle or facing refused"), std::string::npos) << c.name;
    }
}

TEST_F(LotRecord, BusinessUnitsAndOwnerLotsSurviveASave)
{
    cKWRefPtr<cVYRBusinessUnit> unit(new cVYRBusinessUnit());
    cKWRefPtr<cVYRLot> first(new cVYRLot(1, 1, 2, 2, 0));
    cKWRefPtr<cVYRLot> second(new cVYRLot(3, 1, 1, 2, 2));
    for (cVYRLot* lot : {first.get(), second.get()})
    {
        lot->Init();
        unit->AddLot(lot);
    }
    second->SetOwnerLot(first);
    // Only the unit is named as a root object; its lots are reached through the references it
    // writes.
    Save({static_cast<cIVYRBusinessUnit*>(unit.get())});
    for (cVYRLot* lot : {first.get(), second.get()})
        unit->RemoveLot(lot);

    const auto loaded = Load(kVYRBusinessUnitIID, 1);
    ASSERT_TRUE(loaded[0]);
    auto* back = static_cast<cIVYRBusinessUnit*>(loaded[0].get());
    ASSERT_EQ(back->GetLots().size(), 2u);
    // Lots are expected back in the order they were added, which lets the test tell them apart by
    // index.
    cIVYRLot* lot1 = back->GetLots()[0];
    cIVYRLot* lot2 = back->GetLots()[1];
    EXPECT_EQ(lot1->GetBusinessUnit(), back);
    EXPECT_EQ(lot2->GetBusinessUnit(), back);
    EXPECT_EQ(lot2->GetOwnerLot(), lot1);
    EXPECT_EQ(lot1->GetOwnerLot(), nullptr);
    Sint32 x1, z1, x2, z2;
    lot2->GetCellRect(x1, z1, x2, z2);
    EXPECT_EQ((std::vector<Sint32>{x1, z1, x2, z2}), (std::vector<Sint32>{3, 1, 3, 2}));
    // The links hold each other: break them.
    cKWRefPtr<cIVYRLot> keep1(lot1), keep2(lot2);
    // keep1 and keep2 hold the lots, so they outlive their removal from the unit.
    keep2->SetOwnerLot(nullptr);
    back->RemoveLot(keep1);
    back->RemoveLot(keep2);
}
