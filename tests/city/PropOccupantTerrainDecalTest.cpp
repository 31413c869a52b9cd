#include "city/cVYRPropOccupantTerrainDecal.h"
#include "tests/city/PropVariantFixture.h"

namespace
{

// The decal's own fields at the end of its record: handle, key, size, position, four fade
// values, mode, self hold and tick flag.
constexpr size_t kDecalFieldBytes = 4 + 12 + 4 + 8 + 16 + 3;
const cKWPersistResourceKey kScorchKey(0x7ab50e44, 0x1abe787d, 0x2a2ef55d);

class PropOccupantTerrainDecal : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        decal = new cVYRPropOccupantTerrainDecal();
    }
    void TearDown() override
    {
        decal.Reset();
        cPropVariantTest::TearDown();
    }
    static std::vector<Uint8> RecordOf(cVYRPropOccupantTerrainDecal& from)
    {
        cBytesWriteStream out;
        EXPECT_TRUE(from.Write(out));
        return out.bytes;
    }
    // A decal restored from a save in which it lay in a layer under the handle, then shown.
    cKWRefPtr<cVYRPropOccupantTerrainDecal> PlacedDecal(Float32 seconds, Uint8 mode)
    {
        decal->Init();
        decal->SetTexture(kScorchKey, 8.0f);
        decal->StartFade(seconds, mode, 1.0f, 0.0f);
        std::vector<Uint8> record = RecordOf(*decal);
        const Uint8 handle[4] = {0, 0, 0, 5};
        std::memcpy(&record[record.size() - kDecalFieldBytes], handle, sizeof(handle));
        decal->Shutdown();
        cKWRefPtr<cVYRPropOccupantTerrainDecal> placed =
            Restored<cVYRPropOccupantTerrainDecal>(record);
        placed->Init();
        placed->SetFlags(kVYROccupantFlagShown);
        return placed;
    }

    cKWRefPtr<cVYRPropOccupantTerrainDecal> decal;
};

TEST_F(PropOccupantTerrainDecal, NewDecalHasItsBoxAndNoFade)
{
    decal->Init();
    Float32 minimum[3], maximum[3];
    decal->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[1], -16);
    EXPECT_EQ(maximum[0], 16);
    decal->SetTexture(kScorchKey, 6.0f);
    decal->SetPosition(100, 2, 50);
    decal->GetBoundingBox(minimum, maximum);
    EXPECT_FLOAT_EQ(minimum[0], 97);
    EXPECT_FLOAT_EQ(maximum[2], 53);
    EXPECT_FLOAT_EQ(minimum[1], 2);
    EXPECT_FLOAT_EQ(maximum[1], 2.2f);
    // A rate of 0 leaves a shown decal as it is.
    decal->SetFlags(kVYROccupantFlagShown);
    EXPECT_TRUE(decal->DoMessage(Tick(500)));
    EXPECT_EQ(decal->GetAlpha(), 1.0f);
    EXPECT_FALSE(decal->DoMessage(KWCreateMessage(kVYRMessagePropStateChange)));
}

TEST_F(PropOccupantTerrainDecal, FadeKeepsTheLastValueBeforeTheTarget)
{
    cKWRefPtr<cVYRPropOccupantTerrainDecal> placed = PlacedDecal(2.0f, kVYRDecalFadeKeep);
    const Float32 expected[] = {0.75f, 0.5f, 0.25f, 0.25f, 0.25f};
    for (Float32 alpha : expected)
    {
        placed->DoMessage(Tick(500));
        EXPECT_FLOAT_EQ(placed->GetAlpha(), alpha);
    }
    EXPECT_EQ(placed->GetDecalHandle(), 5);

    // A hidden decal does not fade.
    cKWRefPtr<cVYRPropOccupantTerrainDecal> hidden = PlacedDecal(2.0f, kVYRDecalFadeKeep);
    hidden->ClearFlags(kVYROccupantFlagShown);
    hidden->DoMessage(Tick(500));
    EXPECT_EQ(hidden->GetAlpha(), 1.0f);
}

TEST_F(PropOccupantTerrainDecal, FadeEndDropsTheDecalOrRemovesTheProp)
{
    cKWRefPtr<cVYRPropOccupantTerrainDecal> dropped = PlacedDecal(1.0f, kVYRDecalFadeDrop);
    dropped->DoMessage(Tick(1000));
    EXPECT_EQ(dropped->GetDecalHandle(), cVYRPropOccupantTerrainDecal::kNoDecal);
    EXPECT_TRUE(dropped->IsInitialized()) << "the prop stays";

    cKWRefPtr<cVYRPropOccupantTerrainDecal> removed = PlacedDecal(1.0f, kVYRDecalFadeRemoveProp);
    ASSERT_TRUE(occupants->InsertOccupant(removed, 0));
    const Uint32 held = CountOf(removed);
    removed->DoMessage(Tick(400));
    EXPECT_TRUE(removed->TestFlags(kVYROccupantFlagFiled));
    removed->DoMessage(Tick(600));
    EXPECT_FALSE(removed->IsInitialized());
    EXPECT_FALSE(removed->TestFlags(kVYROccupantFlagFiled));
    EXPECT_FALSE(removed->HoldsSelf());
    EXPECT_EQ(CountOf(removed), held - 2) << "the manager's and the self reference are given back";
}

TEST_F(PropOccupantTerrainDecal, HoldsItselfOnceAndRegistersItsTick)
{
    decal->Init();
    const Uint32 before = CountOf(decal);
    decal->StartFade(1.0f, kVYRDecalFadeRemoveProp, 1.0f, 0.0f);
    decal->StartFade(1.0f, kVYRDecalFadeRemoveProp, 1.0f, 0.0f);
    EXPECT_EQ(CountOf(decal), before + 1);
    EXPECT_TRUE(decal->IsTickRegistered());
    EXPECT_TRUE(IsTicked(decal, cVYRPropOccupantTerrainDecal::kTickPriority));
    decal->Shutdown();
    EXPECT_EQ(CountOf(decal), before);
    EXPECT_FALSE(IsTicked(decal, cVYRPropOccupantTerrainDecal::kTickPriority));
}

TEST_F(PropOccupantTerrainDecal, RestoredSelfHoldIsTakenAgainSoShutdownBalances)
{
    decal->Init();
    decal->SetTexture(kScorchKey, 4.0f);
    decal->StartFade(3.0f, kVYRDecalFadeRemoveProp, 0.8f, 0.2f);
    const std::vector<Uint8> record = RecordOf(*decal);
    decal->Shutdown();

    cKWRefPtr<cVYRPropOccupantTerrainDecal> read(new cVYRPropOccupantTerrainDecal());
    const Uint32 before = CountOf(read);
    cBytesReadStream in(record);
    ASSERT_TRUE(read->Read(in));
    EXPECT_TRUE(read->HoldsSelf());
    EXPECT_EQ(CountOf(read), before + 1);
    read->Init();
    EXPECT_TRUE(IsTicked(read, cVYRPropOccupantTerrainDecal::kTickPriority))
        << "a restored fade ticks again";
    read->Shutdown();
    EXPECT_EQ(CountOf(read), before);
}

TEST_F(PropOccupantTerrainDecal, RecordRestoresEveryFieldAndRefusesOtherVersions)
{
    decal->Init();
    decal->SetTexture(kScorchKey, 4.0f);
    decal->SetValue(0.7f);
    decal->SetPosition(20, 1, 30);
    decal->StartFade(2.0f, kVYRDecalFadeDrop, 0.7f, 0.1f);
    const std::vector<Uint8> record = RecordOf(*decal);
    cKWRefPtr<cVYRPropOccupantTerrainDecal> read = Restored<cVYRPropOccupantTerrainDecal>(record);
    EXPECT_EQ(RecordOf(*read), record);
    EXPECT_FLOAT_EQ(read->GetAlpha(), 0.7f);

    for (Uint16 version : {Uint16{2}, Uint16{4}})
    {
        std::vector<Uint8> other = record;
        other[0] = 0;
        other[1] = static_cast<Uint8>(version);
        cKWRefPtr<cVYRPropOccupantTerrainDecal> refused(new cVYRPropOccupantTerrainDecal());
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in)) << version;
        EXPECT_EQ(refused->GetAlpha(), 1.0f);
    }
    cBytesReadStream cut(std::vector<Uint8>(record.begin(), record.end() - 2));
    EXPECT_FALSE(
        cKWRefPtr<cVYRPropOccupantTerrainDecal>(new cVYRPropOccupantTerrainDecal())->Read(cut));
}

} // namespace
