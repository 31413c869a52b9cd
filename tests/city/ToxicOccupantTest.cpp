/*
 * Checks a toxic spill as an occupant: how it is made and identified, its responder weight, its
 * place on the terrain, its group, its record and its visible effect. The fixture makes one fresh,
 * uninitialised spill for each test and shuts it down afterwards, so a test calls Init only where
 * it needs it. Tests that need a second spill, to read a record or to start from zero, make their
 * own. A separate test covers the byte packing function.
 */
#include "city/cVYROccupantTypeFilter.h"
#include "city/cVYRToxicOccupant.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/effects/EffectStandIns.h"

namespace
{

class ToxicOccupant : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        spill = new cVYRToxicOccupant();
    }
    void TearDown() override
    {
        // Runs after tests that did not call Init as well, which relies on Shutdown being harmless
        // on a new spill. The spill goes before the base fixture is taken down, the reverse of
        // SetUp.
        spill->Shutdown();
        spill.Reset();
        cPropVariantTest::TearDown();
    }
    cKWRefPtr<cVYRToxicOccupant> spill;
};

TEST_F(ToxicOccupant, IsMadeByIdAnswersItsInterfacesAndIsFoundByItsType)
{
    cKWRefPtr<cIVYRToxicOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRToxicOccupantCID, kVYRToxicOccupantIID,
                                                   made.AsPPVoid()));
    cIVYROccupant* occupant = made->GetOccupant();
    EXPECT_EQ(occupant->GetOccupantType(), kVYROccupantTypeToxic);
    for (Uint32 iid : {1u, kVYROccupantIID, kKWSerializableObjectIID, kVYRToxicOccupantIID})
    {
        // Declared inside the loop so that the reference from one query is released before the
        // next.
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(occupant->QueryInterface(iid, out.AsPPVoid())) << std::hex << iid;
    }
    EXPECT_EQ(made->GetResponderWeight(), 0u);
    EXPECT_FALSE(made->IsEffectActive());

    cKWRefPtr<cVYROccupantTypeFilter> filter(new cVYROccupantTypeFilter(kVYROccupantTypeToxic));
    EXPECT_TRUE(filter->IsOccupantIncluded(occupant));
    cKWRefPtr<cVYROccupant> other(new cVYROccupant());
    EXPECT_FALSE(filter->IsOccupantIncluded(other));
}

TEST_F(ToxicOccupant, ResponderWeightNeverWrapsBelowZero)
{
    struct sCase
    {
        Uint32 start;
        Sint32 delta;
        Uint32 expected;
    };
    // 3 - 5 would wrap to 0xfffffffe in unsigned arithmetic; the weight must stop at 0 instead.
    // INT32_MIN has no positive counterpart in 32 bits, so a plain negation of the delta would
    // overflow. The last case shows that a weight may pass the signed maximum.
    const sCase cases[] = {{3, -5, 0},
                           {3, -3, 0},
                           {0, 2, 2},
                           {5, -2, 3},
                           {0, -1, 0},
                           {1, INT32_MIN, 0},
                           {0x7fffffff, 0x7fffffff, 0xfffffffe}};
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRToxicOccupant> toxic(new cVYRToxicOccupant());
        // A new spill weighs 0, so the start is reached by one adjustment. The starts fit in a
        // signed integer, the largest being exactly its maximum.
        toxic->AdjustResponderWeight(static_cast<Sint32>(c.start));
        ASSERT_EQ(toxic->GetResponderWeight(), c.start);
        toxic->AdjustResponderWeight(c.delta);
        EXPECT_EQ(toxic->GetResponderWeight(), c.expected) << c.start << " " << c.delta;
    }
}

TEST_F(ToxicOccupant, StandsOnTheGroundOfItsCellWithinItsBox)
{
    // Set before SetCell, which puts the spill on the ground. Cell (6, 12) becomes x 96 and z 192
    // at 16 units a cell.
    terrain.altitude = 20;
    spill->SetCell(6, 12);
    EXPECT_EQ(spill->GetCellX(), 6);
    EXPECT_EQ(spill->GetCellZ(), 12);
    Float32 position[3];
    spill->GetPosition(position);
    EXPECT_EQ(position[0], 96);
    EXPECT_EQ(position[1], 20);
    EXPECT_EQ(position[2], 192);

    Float32 minimum[3];
    Float32 maximum[3];
    spill->GetBoundingBox(minimum, maximum);
    // The box reaches 16 units to each side, 96 - 16 = 80 to 96 + 16 = 112, and 8 units up from
    // the ground, 20 to 28.
    const Float32 expectedMin[3] = {80, 20, 176};
    const Float32 expectedMax[3] = {112, 28, 208};
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(minimum[axis], expectedMin[axis]);
        EXPECT_EQ(maximum[axis], expectedMax[axis]);
    }
}

TEST_F(ToxicOccupant, InitJoinsItsGroupOnceAndShutdownOfANewSpillChangesNothing)
{
    EXPECT_TRUE(spill->Shutdown());
    EXPECT_FALSE(spill->IsInitialized());
    EXPECT_TRUE(spill->Init());
    // A repeated Init succeeds without joining again, and the single Shutdown below is enough to
    // undo both calls.
    EXPECT_TRUE(spill->Init());
    EXPECT_TRUE(spill->IsInGroup(cVYRToxicOccupant::kGroup));
    // Without an effects manager the spill works without a visible effect.
    EXPECT_FALSE(spill->IsEffectActive());
    EXPECT_TRUE(spill->Shutdown());
    EXPECT_FALSE(spill->IsInitialized());
}

TEST_F(ToxicOccupant, RecordKeepsAmountAndWeightAndRefusesOtherVersions)
{
    spill->SetAmount(120);
    spill->AdjustResponderWeight(3);
    terrain.altitude = 7;
    spill->SetCell(2, 3);
    const std::vector<Uint8> record = StoredRecord(*spill);
    ASSERT_GE(record.size(), 10u);
    // The record starts with version 1 in two bytes, high byte first, and ends with the amount and
    // the weight in four bytes each.
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[1], 1);
    EXPECT_EQ(std::vector<Uint8>(record.end() - 8, record.end()),
              (std::vector<Uint8>{0, 0, 0, 120, 0, 0, 0, 3}));

    cKWRefPtr<cVYRToxicOccupant> read(new cVYRToxicOccupant());
    cBytesReadStream in(record);
    ASSERT_TRUE(read->Read(in));
    // The whole record must be used up; bytes left over would be taken for the start of whatever
    // follows in a stream.
    EXPECT_EQ(in.position, record.size());
    EXPECT_EQ(read->GetAmount(), 120u);
    EXPECT_EQ(read->GetResponderWeight(), 3u);
    // Neither the cell nor the position is stored.
    Float32 position[3];
    read->GetPosition(position);
    EXPECT_EQ(position[1], 0);
    EXPECT_EQ(StoredRecord(*read), record);

    // The versions on either side of the accepted one. Reading must stop right after the two
    // version bytes and leave the amount at 0.
    for (Uint8 version : {0, 2})
    {
        std::vector<Uint8> other = record;
        other[1] = version;
        cKWRefPtr<cVYRToxicOccupant> refused(new cVYRToxicOccupant());
        cBytesReadStream otherIn(other);
        EXPECT_FALSE(refused->Read(otherIn));
        EXPECT_EQ(otherIn.position, 2u);
        EXPECT_EQ(refused->GetAmount(), 0u);
    }

    // Leaves two of the four bytes of the weight, so the last read runs out of data and Read has
    // to report it.
    std::vector<Uint8> cut(record.begin(), record.end() - 2);
    cKWRefPtr<cVYRToxicOccupant> shortRead(new cVYRToxicOccupant());
    cBytesReadStream cutIn(cut);
    EXPECT_FALSE(shortRead->Read(cutIn));
}

TEST(VYRPackFourBytes, PutsTheFourthArgumentInTheSecondHighestByte)
{
    struct sCase
    {
        Uint32 a, b, c, d, packed;
    };
    // The order is a, d, b, c from the highest byte down. Only the low byte of each argument is
    // used: 0x1ff gives ff and 0x3ef gives ef.
    const sCase cases[] = {{0x12, 0x34, 0x56, 0x78, 0x12783456},
                           {0x1ff, 0x1ab, 0x2cd, 0x3ef, 0xffefabcd},
                           {0, 0, 0, 0, 0}};
    for (const sCase& c : cases)
        EXPECT_EQ(VYRPackFourBytes(c.a, c.b, c.c, c.d), c.packed) << std::hex << c.a;
}

} // namespace

TEST_F(ToxicOccupant, PlaysTheSpillEffectWhileItStands)
{
    cStandInEffectKind kind;
    {
        const cKWRefPtr<cVYREffectsManager> effects = VYRStandInEffects("toxic_disaster_fx", kind);
        testCity->subsystems[kVYRSubsystemEffectsManager] = effects.get();
        // The slots are read through a cache, so it has to be refreshed after each change to a
        // slot, both here and when the manager is taken out.
        CacheCitySubsystems();
        spill->Init();
        EXPECT_TRUE(spill->IsEffectActive());
        EXPECT_TRUE(kind.parts.at(0)->active);
        spill->SetCell(6, 12);
        // The playing effect moves with the spill: cell 6 times 16 units is 96.
        EXPECT_EQ(kind.parts.at(0)->parent.translation[0], 96.0f);
        spill->Shutdown();
        EXPECT_FALSE(spill->IsEffectActive());
        EXPECT_FALSE(kind.parts.at(0)->active);
        // The slot holds a plain pointer. It is emptied and the cache refreshed before the manager
        // shuts down and is released, so neither keeps a pointer to it.
        testCity->subsystems[kVYRSubsystemEffectsManager] = nullptr;
        CacheCitySubsystems();
        effects->Shutdown();
    }
    // Without an effects manager the spill is unseen.
    cKWRefPtr<cVYRToxicOccupant> unseen(new cVYRToxicOccupant());
    unseen->Init();
    EXPECT_FALSE(unseen->IsEffectActive());
    unseen->Shutdown();
}
