/*
 * Exercises a demand object from input to posted figure: need minus supply is held between two
 * caps, raised by regional and local factors, cut by saturation, then posted under the demand's ID
 * as thousandths of the cap on its side of zero. The tests reach that path through Update,
 * CommitPending and AnnounceValue, and check the value and the posted figures separately.
 * Figures() hands over what was posted and empties the list, so a bare call before the step under
 * test discards earlier posts. The later tests write records to byte streams and read them back,
 * including damaged, older and cut-off ones.
 */
#include "city/cVYRCOMDirector.h"
#include "simulation/demand/cVYRDemand.h"
#include "tests/city/ZoneFixture.h"
#include "tests/simulation/DemandFixture.h"

#include <bit>
#include <cmath>
#include <limits>

namespace
{

using Demand = cDemandTest;

// Init runs before the ID is set, so anything posted during Init would not carry this ID. Init's
// result is ignored here; the test of a failing Init builds its demand by hand.
cKWRefPtr<cVYRDemand> NewDemand(Uint32 id)
{
    cKWRefPtr<cVYRDemand> demand(new cVYRDemand());
    demand->Init();
    demand->SetDemandID(id);
    return demand;
}

// One row of inputs with the value and the posted figure expected after a single Update. Both caps
// at 0 mean "leave the default caps alone", not caps of zero.
struct sUpdateCase
{
    const char* name;
    Float32 supply, need, lowerCap, upperCap, regional, local, saturation;
    Float32 value;
    Sint32 figure;
};

// Quarter saturation: need 100 keeps 1 - 0.25 of itself, 75, and 75 / 100 * 1000 posts 750. Boost
// by need: 40 grows by 0.25 + 0.25 of itself to 60. The rounding rows use caps of 2000 so that 1
// and 3 land on 0.5 and 1.5 thousandths, which go to the even neighbours 0 and 2; the negative
// rows mirror this.
const sUpdateCase kUpdateCases[] = {
    {"new demand", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"need beyond the upper cap", 0, 500, -100, 100, 0, 0, 0, 100, 1000},
    {"supply down to the lower cap", 500, 0, -100, 100, 0, 0, 0, -100, -1000},
    {"full saturation", 0, 50, -100, 100, 0, 0, 1, 0, 0},
    {"quarter saturation", 0, 100, -100, 100, 0, 0, 0.25f, 75, 750},
    {"boost by need", 0, 40, -1000, 1000, 0.25f, 0.25f, 0, 60, 60},
    {"boost by cap, then clamped", 0, 4000, -1000, 1000, 0.5f, 0, 0, 1000, 1000},
    {"half rounds to even below", 0, 1, -2000, 2000, 0, 0, 0, 1, 0},
    {"half rounds to even above", 0, 3, -2000, 2000, 0, 0, 0, 3, 2},
    {"negative half to even below", 1, 0, -2000, 2000, 0, 0, 0, -1, 0},
    {"negative half to even above", 3, 0, -2000, 2000, 0, 0, 0, -3, -2},
};

TEST_F(Demand, UpdateClampsBoostsSaturatesAndPostsTheRoundedFigure)
{
    for (const sUpdateCase& c : kUpdateCases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRDemand> demand = NewDemand(0x1010);
        // Setting both caps to 0 would pin the value at 0, so the first row would no longer test
        // the defaults.
        if (c.upperCap != 0 || c.lowerCap != 0)
        {
            demand->SetUpperCap(c.upperCap);
            demand->SetLowerCap(c.lowerCap);
        }
        demand->SetSupply(c.supply);
        demand->SetNeed(c.need);
        demand->SetRegionalFactor(c.regional);
        demand->SetLocalFactor(c.local);
        demand->SetSaturation(c.saturation);
        // Drops whatever setup posted, so the comparison below proves that Update posts exactly
        // one figure.
        Figures();
        demand->Update(false);
        EXPECT_FLOAT_EQ(demand->GetValue(), c.value);
        EXPECT_EQ(Figures(), (std::vector<std::pair<Uint32, Sint32>>{{0x1010, c.figure}}));
    }
}

// The caps are compared as bit patterns for an exact match; the two differ only in the sign bit,
// so the range is symmetric. With nothing pending, CommitPending returns false yet still posts a
// figure.
TEST_F(Demand, NewDemandHasTheWidestCapsAndCommitsToZero)
{
    cKWRefPtr<cVYRDemand> demand = NewDemand(7);
    EXPECT_EQ(std::bit_cast<Uint32>(demand->GetUpperCap()), 0x7e7fffffu);
    EXPECT_EQ(std::bit_cast<Uint32>(demand->GetLowerCap()), 0xfe7fffffu);
    Figures();
    EXPECT_FALSE(demand->CommitPending());
    EXPECT_EQ(demand->GetValue(), 0.0f);
    EXPECT_EQ(Figures(), (std::vector<std::pair<Uint32, Sint32>>{{7, 0}}));
}

// Added amounts wait apart from supply and need until the commit: supply reads 10 until the
// pending 5 joins it, and the value then becomes 42 - 15 = 27. The commit empties the pending
// amounts, which is why the second call returns false.
TEST_F(Demand, CommitMovesThePendingAmountsIn)
{
    cKWRefPtr<cVYRDemand> demand = NewDemand(1);
    demand->SetUpperCap(1000);
    demand->SetSupply(10);
    demand->AddToSupply(5);
    demand->AddToNeed(40);
    demand->AddToNeed(2);
    EXPECT_EQ(demand->GetSupply(), 10.0f);
    EXPECT_EQ(demand->GetPendingNeed(), 42.0f);
    EXPECT_TRUE(demand->CommitPending());
    EXPECT_EQ(demand->GetSupply(), 15.0f);
    EXPECT_EQ(demand->GetNeed(), 42.0f);
    EXPECT_EQ(demand->GetPendingSupply(), 0.0f);
    EXPECT_EQ(demand->GetPendingNeed(), 0.0f);
    EXPECT_EQ(demand->GetValue(), 27.0f);
    EXPECT_FALSE(demand->CommitPending());
}

// A cap pushed past the other stops at it instead of moving it, so lower never exceeds upper here:
// -5 becomes 0 against a lower cap of 0, and 10 becomes 5 against an upper cap of 5. The order of
// the setters therefore matters.
TEST_F(Demand, CapsStopAtEachOther)
{
    cKWRefPtr<cVYRDemand> demand = NewDemand(1);
    demand->SetLowerCap(0);
    demand->SetUpperCap(-5);
    EXPECT_EQ(demand->GetUpperCap(), 0.0f);
    EXPECT_EQ(demand->GetLowerCap(), 0.0f);
    demand->SetUpperCap(5);
    demand->SetLowerCap(10);
    EXPECT_EQ(demand->GetLowerCap(), 5.0f);
    EXPECT_EQ(demand->GetUpperCap(), 5.0f);
}

// A cap of 0 and a value that is no number would divide into no figure: the figure is 0.
TEST_F(Demand, FigureWithoutAMeaningIsZero)
{
    cKWRefPtr<cVYRDemand> zeroCaps = NewDemand(1);
    zeroCaps->SetLowerCap(0);
    zeroCaps->SetUpperCap(-5);
    cKWRefPtr<cVYRDemand> noNumber = NewDemand(2);
    noNumber->SetNeed(std::numeric_limits<Float32>::quiet_NaN());
    Figures();
    zeroCaps->Update(false);
    noNumber->Update(false);
    noNumber->AnnounceValue();
    // Demand 2 appears three times: once for Update and twice for AnnounceValue, which posts while
    // recomputing and again for the announcement.
    EXPECT_EQ(Figures(), (std::vector<std::pair<Uint32, Sint32>>{{1, 0}, {2, 0}, {2, 0}, {2, 0}}));
    EXPECT_EQ(cVYRDemand::PerMille(std::numeric_limits<Float32>::infinity(), -1, 1, true), 0);
}

// The two posts round differently. With need 3 and a cap of 2000 the figure is 1.5: the recompute
// rounds it to 2, then the announcement cuts it to 1. The supply side gives -2 and -1, so the cut
// goes towards zero.
TEST_F(Demand, AnnounceRecomputesThenPostsTheTruncatedFigure)
{
    cKWRefPtr<cVYRDemand> up = NewDemand(1);
    up->SetUpperCap(2000);
    up->SetNeed(3);
    cKWRefPtr<cVYRDemand> down = NewDemand(2);
    down->SetLowerCap(-2000);
    down->SetSupply(3);
    Figures();
    EXPECT_TRUE(up->AnnounceValue());
    EXPECT_TRUE(down->AnnounceValue());
    EXPECT_EQ(Figures(),
              (std::vector<std::pair<Uint32, Sint32>>{{1, 2}, {1, 1}, {2, -2}, {2, -1}}));
}

// The city is cleared before Init, which then fails. The demand still computes, 5 - 0 = 5, and
// AnnounceValue still returns true; only the posting is missing.
TEST_F(Demand, FailedInitPostsNothing)
{
    ClearVYRCity(city);
    cKWRefPtr<cVYRDemand> demand(new cVYRDemand());
    EXPECT_FALSE(demand->Init());
    demand->SetNeed(5);
    EXPECT_FALSE(demand->CommitPending());
    EXPECT_TRUE(demand->AnnounceValue());
    EXPECT_EQ(demand->GetValue(), 5.0f);
    EXPECT_TRUE(Figures().empty());
}

TEST_F(Demand, AnswersItsInterfacesOnly)
{
    cKWRefPtr<cVYRDemand> demand(new cVYRDemand());
    for (Uint32 iid : {kKWUnknownIID, kVYRDemandIID, kKWSerializableObjectIID})
    {
        cKWRefPtr<cIKWUnknown> answer;
        EXPECT_TRUE(demand->QueryInterface(iid, answer.AsPPVoid())) << iid;
    }
    // The pointer holds its own address as a recognisable non-null marker, so a refused query that
    // wrote anything, even null, would show.
    void* untouched = &untouched;
    EXPECT_FALSE(demand->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);
    EXPECT_EQ(demand->GetClassID(), kVYRDemandCID);
    cKWRefPtr<cIVYRDemand> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRDemandCID, kVYRDemandIID, made.AsPPVoid()));
    EXPECT_EQ(made->GetDemandID(), 0u);
}

// Every field but the kind, in record order.
cKWRefPtr<cVYRDemand> FilledDemand()
{
    // The amounts differ from one another so that two fields swapped in the record would be
    // noticed. The caps come first because later figures depend on them, and the pending 3 and 4
    // are left uncommitted so that they reach the record as pending.
    cKWRefPtr<cVYRDemand> demand = NewDemand(0x21010);
    demand->SetUpperCap(900);
    demand->SetLowerCap(-800);
    demand->SetSupply(11);
    demand->SetNeed(22);
    demand->AddToSupply(3);
    demand->AddToNeed(4);
    demand->SetRegionalFactor(0.5f);
    demand->SetLocalFactor(0.125f);
    demand->SetSaturation(0.75f);
    // A kind other than 0 is needed to show that the record leaves it out: the loaded demand
    // reports 0.
    demand->SetKind(2);
    demand->Update(false);
    return demand;
}

TEST_F(Demand, RecordRoundTripKeepsEveryFieldButTheKind)
{
    cKWRefPtr<cVYRDemand> saved = FilledDemand();
    cBytesWriteStream out;
    ASSERT_TRUE(saved->Write(out));
    cBytesReadStream in(out.bytes);
    cKWRefPtr<cVYRDemand> loaded(new cVYRDemand());
    ASSERT_TRUE(loaded->Read(in));
    // Read must consume exactly the bytes that Write produced.
    EXPECT_EQ(in.position, in.bytes.size());
    // A loaded demand keeps what it read through Init and announces it unchanged.
    loaded->Init();
    EXPECT_EQ(loaded->GetDemandID(), 0x21010u);
    EXPECT_EQ(loaded->GetSupply(), 11.0f);
    EXPECT_EQ(loaded->GetNeed(), 22.0f);
    EXPECT_EQ(loaded->GetPendingSupply(), 3.0f);
    EXPECT_EQ(loaded->GetPendingNeed(), 4.0f);
    EXPECT_EQ(loaded->GetUpperCap(), 900.0f);
    EXPECT_EQ(loaded->GetLowerCap(), -800.0f);
    EXPECT_EQ(loaded->GetValue(), saved->GetValue());
    EXPECT_EQ(loaded->GetRegionalFactor(), 0.5f);
    EXPECT_EQ(loaded->GetLocalFactor(), 0.125f);
    EXPECT_EQ(loaded->GetSaturation(), 0.75f);
    EXPECT_EQ(loaded->GetKind(), 0u);
    // A recompute would pick up this new need. The single post expected below, made from the saved
    // value, shows that the loaded demand skips the recompute that a fresh one does.
    loaded->SetNeed(500);
    Figures();
    loaded->AnnounceValue();
    // The value is positive, since need 22 exceeds supply 11, so it is measured against the upper
    // cap of 900; the cast truncates as the announcement does.
    const Sint32 figure = static_cast<Sint32>(saved->GetValue() / 900.0f * 1000.0f);
    EXPECT_EQ(Figures(), (std::vector<std::pair<Uint32, Sint32>>{{0x21010, figure}}));
}

// A saved demand whose figures are no numbers, or lie past a demand's own caps, loads with
// every figure a number: caps within the default caps, the value between the caps, the others
// 0 for a NaN and the nearest cap's bound for an infinity; a sound record loads as it was.
TEST_F(Demand, ASavedFigureThatIsNoNumberLoadsWithinTheCaps)
{
    constexpr Float32 kNaN = std::numeric_limits<Float32>::quiet_NaN();
    constexpr Float32 kInf = std::numeric_limits<Float32>::infinity();
    const Float32 top = std::bit_cast<Float32>(0x7e7fffffu);
    const struct
    {
        const char* name;
        // Supply, need, lower cap, upper cap, value, saturation as saved.
        Float32 saved[6];
        Float32 loaded[6];
    } cases[] = {
        {"a sound record", {11, 22, -800, 900, 5, 0.75f}, {11, 22, -800, 900, 5, 0.75f}},
        {"no number anywhere", {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}, {0, 0, -top, top, 0, 0}},
        {"infinities", {kInf, -kInf, -kInf, kInf, kInf, kInf}, {top, -top, -top, top, top, 1}},
        {"a value past its caps", {0, 0, -100, 100, -kInf, -2}, {0, 0, -100, 100, -100, 0}},
        {"caps the wrong way round", {0, 0, 100, -100, 7, 0.5f}, {0, 0, 100, 100, 100, 0.5f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cBytesWriteStream out;
        // The record is laid out by hand because the setters would not let such figures in
        // unchanged: version, ID, nine floats ending in lower cap, upper cap and value, one byte,
        // then the two factors and saturation.
        out.WriteUint16(2);
        out.WriteUint32(0x4100);
        for (Float32 figure :
             {c.saved[0], c.saved[1], 0.0f, 0.0f, 0.0f, 0.0f, c.saved[2], c.saved[3], c.saved[4]})
            out.WriteFloat32(figure);
        out.WriteUint8(1);
        out.WriteFloat32(kNaN);
        out.WriteFloat32(0.5f);
        out.WriteFloat32(c.saved[5]);
        cBytesReadStream in(out.bytes);
        cKWRefPtr<cVYRDemand> loaded(new cVYRDemand());
        ASSERT_TRUE(loaded->Read(in));
        EXPECT_EQ(loaded->GetSupply(), c.loaded[0]);
        EXPECT_EQ(loaded->GetNeed(), c.loaded[1]);
        EXPECT_EQ(loaded->GetLowerCap(), c.loaded[2]);
        EXPECT_EQ(loaded->GetUpperCap(), c.loaded[3]);
        EXPECT_EQ(loaded->GetValue(), c.loaded[4]);
        EXPECT_EQ(loaded->GetSaturation(), c.loaded[5]);
        EXPECT_EQ(loaded->GetRegionalFactor(), 0.0f);
        EXPECT_EQ(loaded->GetLocalFactor(), 0.5f);
    }
}

// Version 1 ends in a single byte of percent where version 2 has a float, so 25 loads as 0.25. The
// position check proves that only that one byte was taken.
TEST_F(Demand, OlderRecordCarriesTheSaturationAsPercent)
{
    cBytesWriteStream out;
    out.WriteUint16(1);
    out.WriteUint32(5);
    for (int i = 0; i < 9; ++i)
        out.WriteFloat32(1.0f);
    out.WriteUint8(1);
    out.WriteFloat32(0);
    out.WriteFloat32(0);
    out.WriteUint8(25);
    cBytesReadStream in(out.bytes);
    cKWRefPtr<cVYRDemand> loaded(new cVYRDemand());
    ASSERT_TRUE(loaded->Read(in));
    EXPECT_FLOAT_EQ(loaded->GetSaturation(), 0.25f);
    EXPECT_EQ(in.position, in.bytes.size());
}

TEST_F(Demand, RecordRefusesLaterVersionsAndShortRecords)
{
    cBytesWriteStream later;
    later.WriteUint16(3);
    later.WriteUint32(5);
    cBytesReadStream laterIn(later.bytes);
    cKWRefPtr<cVYRDemand> loaded(new cVYRDemand());
    EXPECT_FALSE(loaded->Read(laterIn));
    // Only the two version bytes were read: an unknown version is refused before the ID is
    // touched.
    EXPECT_EQ(laterIn.position, 2u);

    cBytesWriteStream full;
    FilledDemand()->Write(full);
    // Losing one byte cuts into the saturation float at the very end, so Read must fail even
    // though the fields before it are complete.
    full.bytes.pop_back();
    cBytesReadStream shortIn(full.bytes);
    EXPECT_FALSE(cKWRefPtr<cVYRDemand>(new cVYRDemand())->Read(shortIn));
}

} // namespace
