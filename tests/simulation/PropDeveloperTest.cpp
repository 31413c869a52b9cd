// The prop developer: the prop properties it reads, its own wealth requester, its life and
// requesters, the block pass that shares a block's props among the requesters, and its record.
#include "app/VYRAppMessages.h"
#include "tests/advisors/24HourClockDefaults.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "advisors/cIVYR24HourClock.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/cVYRPropManager.h"
#include "city/cVYRPropOccupant.h"
#include "city/cVYRSignpostOccupant.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRView3DWin.h"
#include "render/VYRCurrentView.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/props/VYRPropProperties.h"
#include "simulation/props/cVYRPropDeveloper.h"
#include "simulation/props/cVYRWealthRequester.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/ZoneFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/cTestLighting.h"
#include "tests/simulation/LotDeveloperFixture.h"
#include "tests/simulation/PowerStandIn.h"
#include "tests/simulation/WrappedLot.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <map>
#include <string>
#include <vector>

namespace
{

// Non-zero, because a building id of 0 leaves the lot out of the block pass.
constexpr Uint32 kBuilding = 0x7101;
// Never entered among the prop types, so IsPropID denies it and ResolvePropIDs has to expand it.
constexpr Uint32 kFamily = 0x5e000100;

// A requester with a fixed weight and id; when it chooses it takes the first candidate, unless
// told to refuse everything.
class cFixedRequester final : public cIVYRWealthRequester
{
public:
    cFixedRequester(Uint32 w, Uint32 requesterID, bool chooses) : weight(w), id(requesterID),
        choosing(chooses) {}
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is kept but never frees the object, because the fixture's deque owns it. Release
    // stops at 0 instead of wrapping.
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    // Each call notes the rectangle it was asked about, so a test can read the order of the block
    // visits from rects.
    Uint32 GetRequestWeight(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override
    {
        rects.push_back({x0, z0, x1, z1});
        return weight;
    }
    Uint32 GetRequesterID() override { return id; }
    bool ChoosesProps() override { return choosing; }
    // The count goes up even when the answer is a refusal, so asked tells whether the requester
    // was consulted at all. A result of 0 means no prop.
    Uint32 ChooseProp(const std::vector<Uint32>& candidates, Sint32, Sint32) override
    {
        ++asked;
        return refuse || candidates.empty() ? 0 : candidates[0];
    }
    Uint32 weight;
    Uint32 id;
    bool choosing;
    bool refuse = false;
    Uint32 asked = 0;
    Uint32 refs = 0;
    std::vector<std::vector<Sint32>> rects;
};

// A lot that answers its state, building and occupancy as the test sets them.
class cBlockLot final : public cWrappedLot
{
public:
    cBlockLot(Uint8 x, Uint8 z) : cWrappedLot(new cVYRLot(x, z, 1, 1, 0)) {}
    // Answers the lot interface with this object and not with the wrapped lot, otherwise callers
    // would get past the overrides below. The reference is counted before it is handed out, and
    // the caller releases it.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRLotIID)
            return cWrappedLot::QueryInterface(iid, out);
        AddRef();
        *out = static_cast<cIVYRLot*>(this);
        return true;
    }
    Uint8 GetState() const override { return state; }
    Uint32 GetBuildingTypeId(bool) const override { return building; }
    // The share of the block's slots that should be filled follows from this: 1.0 asks for all of
    // them, 0.0 for none.
    void GetOccupancyRatio(Float32& out) override { out = ratio; }
    Uint8 GetLevel() const override { return wealth; }
    cIVYRLotConfiguration* GetLotConfiguration() const override { return configuration; }
    Uint8 state = kVYRLotStateOccupied;
    Uint32 building = kBuilding;
    Float32 ratio = 1.0f;
    Uint8 wealth = 1;
    cIVYRLotConfiguration* configuration = nullptr;
};

// Props kept by the test as real prop occupants, each on the lot of its position; prop types
// by their requester id and wealth.
class cBlockProps final : public cKeptLotProps
{
public:
    // Places the prop at the centre of its cell, 16 units wide: cell 3 gives 3 * 16 + 8 = 56. The
    // base appends to placed, so the last entry is the new prop. The object id ties it to a slot
    // of the lot's configuration.
    cVYRPropOccupant* Make(Uint32 propID, Sint32 x, Sint32 z, Uint32 objectId)
    {
        const Float32 at[3] = {x * 16.0f + 8.0f, 0.0f, z * 16.0f + 8.0f};
        PlaceLotProp(propID, at, 0);
        cVYRPropOccupant* prop = placed.back();
        prop->SetLotObjectId(objectId);
        return prop;
    }
    // Counts removals made through the manager. A test that clears placed directly leaves the
    // count as it was.
    bool RemoveProp(cIVYROccupant* occupant) override
    {
        ++removed;
        return cKeptLotProps::RemoveProp(occupant);
    }
    // Knows single types only. A family id gives false here and has its members listed by
    // ResolvePropIDs.
    bool IsPropID(Uint32 id) const override { return types.count(id) > 0; }
    // An unknown family returns 0 and leaves the output vector as it was.
    Uint32 ResolvePropIDs(Uint32 id, std::vector<Uint32>& out) const override
    {
        const auto it = families.find(id);
        if (it == families.end())
            return 0;
        out = it->second;
        return static_cast<Uint32>(out.size());
    }
    // The pointer leads into the map: it survives later AddType calls, since map nodes do not
    // move, but not types.clear().
    const sVYRPropRecord* FindPropRecord(Uint32 propID) const override
    {
        const auto it = types.find(propID);
        return it == types.end() ? nullptr : &it->second;
    }
    // The requester id stored here is what links a prop type to the requester that may place it.
    // Calling it again for the same type overwrites both values.
    void AddType(Uint32 propID, Uint32 requesterID, bool wealth = false)
    {
        types[propID].value49a1e05a = requesterID;
        types[propID].flagE9a316eb = wealth;
    }
    // How many props stand with each requester index, -1 for none.
    std::map<Sint64, Uint32> CountByRequester() const
    {
        // The key is wider than the index and signed, so -1 cannot collide with any Uint32 index.
        std::map<Sint64, Uint32> counts;
        for (const auto& prop : placed)
        {
            Uint32 index = 0;
            const bool has = GetPropertyUint32(prop->GetOccupant()->GetPropertyHolder(),
                                               kVYRPropWealthRequesterIndexProperty, index);
            ++counts[has ? static_cast<Sint64>(index) : -1];
        }
        return counts;
    }
    std::map<Uint32, sVYRPropRecord> types;
    std::map<Uint32, std::vector<Uint32>> families;
    Uint32 removed = 0;
};

// Places the chosen prop in the lot's slot, tagged with the slot's object id.
class cBlockLotDeveloper final : public cFakeLotDeveloper
{
public:
    // The index is a position in the configuration's object list, while the tag is the objectId
    // stored there: index 0 of a test lot carries id 1. Without the tag the next survey could not
    // match the prop to its slot.
    cIVYROccupant* CreateLotConfigurationProp(cIVYRLot* lot, Uint32 index, Uint32 propID) override
    {
        Sint32 x1, z1, x2, z2;
        lot->GetCellRect(x1, z1, x2, z2);
        const cVYRLotObject& record = lot->GetLotConfiguration()->GetObjects()[index];
        return props->Make(propID, x1, z1, record.objectId)->GetOccupant();
    }
    cBlockProps* props = nullptr;
};

// Sets up a city whose prop manager and lot developer are fakes that share one prop store. A test
// describes lots, standing props and requesters through the helpers, runs the developer and then
// counts what stands in the store.
class cPropDeveloperTest : public cZoneTest
{
protected:
    // The base comes first because it provides testCity. The cache is refreshed last, since code
    // that uses the cached subsystems would otherwise miss the two entered here.
    void SetUp() override
    {
        cZoneTest::SetUp();
        lotDevelopment.props = props;
        testCity->subsystems[kVYRSubsystemPropManager] = props;
        testCity->subsystems[kVYRSubsystemLotDeveloper] = &lotDevelopment;
        CacheCitySubsystems();
    }
    // The developer is shut down and dropped while the lots and props it worked on still exist.
    // The base goes last, after everything that used its city.
    void TearDown() override
    {
        if (developer)
            developer->Shutdown();
        developer.Reset();
        blockLots.clear();
        configurationsKept.clear();
        props->placed.clear();
        cZoneTest::TearDown();
    }
    // Creates the developer on the first call and returns the same one afterwards. Init runs on
    // every call, which works because a repeated Init changes nothing.
    cVYRPropDeveloper& Developer()
    {
        if (!developer)
        {
            developer = new cVYRPropDeveloper();
            // A fixed seed makes the random choices the same in every run.
            developer->GetRandom().Seed(0x4c09c51f);
        }
        EXPECT_TRUE(developer->Init());
        return *developer;
    }
    // A developer whose requesters are only the given ones.
    cVYRPropDeveloper& DeveloperOf(std::initializer_list<cIVYRWealthRequester*> requesters)
    {
        cVYRPropDeveloper& d = Developer();
        // Init has added the default requester. It must go first, so that the given ones get the
        // indices 0, 1, 2 in the order of the list.
        while (!d.GetWealthRequesters().empty())
            d.RemoveWealthRequester(d.GetWealthRequesters().front());
        for (cIVYRWealthRequester* requester : requesters)
            d.AddWealthRequester(requester);
        return d;
    }
    // A 1 x 1 lot at the cell with `slots` managed prop slots of object ids 1, 2, ... offering
    // the prop types.
    cBlockLot& Lot(Uint8 x, Uint8 z, Uint32 slots, std::vector<Uint32> offered, Float32 ratio)
    {
        // A deque keeps earlier elements in place when it grows, so the configuration pointers
        // held by older lots stay valid.
        cFakeConfiguration* configuration = &configurationsKept.emplace_back();
        for (Uint32 i = 0; i < slots; ++i)
        {
            cVYRLotObject record;
            record.type = kVYRLotObjectProp;
            // Marks the slot as one the developer manages; its prop may be added and removed by
            // the block pass.
            record.flags = cVYRLotObject::kOptionalFlag;
            record.objectId = i + 1;
            record.ids = offered;
            configuration->GetObjects().push_back(record);
        }
        cKWRefPtr<cBlockLot> lot(new cBlockLot(x, z));
        lot->configuration = configuration;
        lot->ratio = ratio;
        blockLots.push_back(lot);
        // The map makes the lot visible to the developer. blockLots holds a second reference, so
        // clearing the map in a test does not free the lot the caller still refers to.
        lotMap.lots.emplace_back(lot);
        return *lot;
    }
    // A prop standing in a slot of the lot at the cell, placed for a requester index or none.
    cVYRPropOccupant* Standing(Sint32 x, Sint32 z, Uint32 type, Uint32 objectId, Sint64 index)
    {
        // Goes straight into the store without an insert message, so the developer learns of the
        // prop only when it looks at the lot. An index of -1 leaves the property absent, which
        // differs from index 0.
        cVYRPropOccupant* prop = props->Make(type, x, z, objectId);
        if (index >= 0)
            SetPropertyUint32(prop->GetOccupant()->GetPropertyHolder(),
                              kVYRPropWealthRequesterIndexProperty, static_cast<Uint32>(index));
        return prop;
    }

    // Requesters outlive the developer that holds them.
    cFixedRequester& Requester(Uint32 weight, Uint32 id, bool chooses)
    {
        // Tests keep several of these references at once, which a deque allows: adding at the end
        // does not move the earlier elements.
        return requesters.emplace_back(weight, id, chooses);
    }

    // Declared ahead of the developer, so it is destroyed after it even if TearDown did not run to
    // its end.
    std::deque<cFixedRequester> requesters;
    // A stand-in: counting never frees it.
    cBlockProps propStore;
    cBlockProps* props = &propStore;
    cBlockLotDeveloper lotDevelopment;
    cKWRefPtr<cVYRPropDeveloper> developer;
    std::vector<cKWRefPtr<cBlockLot>> blockLots;
    // Stand-ins: counting never frees them.
    std::deque<cFakeConfiguration> configurationsKept;
};

} // namespace

// ---- Prop properties

TEST(PropProperties, ReadTheirDefaultsAndPresence)
{
    cKWRefPtr<cKWPropertyHolder> bare(new cKWPropertyHolder());
    const sVYRPropConditions none = VYRReadPropConditions(bare);
    EXPECT_FALSE(none.exempt);
    EXPECT_FALSE(none.nightLit);
    EXPECT_EQ(none.activationChance, 100) << "absent, the prop always switches on";
    EXPECT_EQ(none.dateSpan, 1u);
    EXPECT_FALSE(none.IsConditional());

    struct sCase
    {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*fill)(cIKWPropertyHolder*);
        bool nightLit;
        bool conditional;
        bool timeWindowUsable;
    };
    const sCase cases[] = {
        {"night lights 2 is not lit",
         [](cIKWPropertyHolder* s) { SetPropertyUint8(s, kVYRPropNightLightsProperty, 2); },
         false, false, false},
        {"night lights 1 is lit",
         [](cIKWPropertyHolder* s) { SetPropertyUint8(s, kVYRPropNightLightsProperty, 1); },
         true, false, false},
        {"a power need of false still makes the prop conditional",
         [](cIKWPropertyHolder* s) { SetPropertyBool(s, kVYRPropNeedsPowerProperty, false); },
         false, true, false},
        {"a time window of equal hours is no window",
         [](cIKWPropertyHolder* s)
         { SetPropertyFloat32Array(s, kVYRPropTimeOfDayProperty, {6.0f, 6.0f}); },
         false, true, false},
        {"a time window across midnight",
         [](cIKWPropertyHolder* s)
         { SetPropertyFloat32Array(s, kVYRPropTimeOfDayProperty, {20.0f, 4.0f}); },
         false, true, true},
        {"a view condition of 0 is present",
         [](cIKWPropertyHolder* s) { SetPropertyUint32(s, kVYRPropViewConditionProperty, 0); },
         false, true, false},
    };
    for (const sCase& c : cases)
    {
        // Every case gets a holder of its own, so the one property it sets is the only one
        // present.
        cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder());
        c.fill(set);
        const sVYRPropConditions read = VYRReadPropConditions(set);
        EXPECT_EQ(read.nightLit, c.nightLit) << c.what;
        EXPECT_EQ(read.IsConditional(), c.conditional) << c.what;
        EXPECT_EQ(read.timeWindowUsable, c.timeWindowUsable) << c.what;
        EXPECT_EQ(read.activationChance, 100) << c.what;
    }

    // Here several properties are set together, and each must land in its own field, with the two
    // date flags in their order.
    cKWRefPtr<cKWPropertyHolder> dated(new cKWPropertyHolder());
    SetPropertyUint32(dated, kVYRPropDateStartProperty, 0x0c19);
    SetPropertyUint8Array(dated, kVYRPropDateFlagsProperty, {3, 7});
    SetPropertyUint8(dated, kVYRPropActivationChanceProperty, 40);
    SetPropertyUint8(dated, kVYRSimulationExemptProperty, 0);
    const sVYRPropConditions date = VYRReadPropConditions(dated);
    EXPECT_TRUE(date.hasDateStart);
    EXPECT_EQ(date.dateStart, 0x0c19u);
    EXPECT_EQ(date.dateFlags[0], 3);
    EXPECT_EQ(date.dateFlags[1], 7);
    EXPECT_EQ(date.activationChance, 40);
    EXPECT_TRUE(date.exempt) << "presence alone exempts";
}

// ---- The default requester

TEST_F(cPropDeveloperTest, TheDefaultRequesterWeighsTenAndMatchesTheWealthOfItsPlace)
{
    // Asked directly, without a developer, so weight and choice are tested apart from the sharing
    // in the block pass.
    cKWRefPtr<cVYRWealthRequester> requester(new cVYRWealthRequester());
    EXPECT_EQ(requester->GetRequestWeight(0, 0, 7, 7), 10u);
    EXPECT_EQ(requester->GetRequestWeight(800, 800, 807, 807), 10u) << "a block with no lots";
    EXPECT_EQ(requester->GetRequesterID(), 0x49a1e995u);
    EXPECT_TRUE(requester->ChoosesProps());

    cBlockLot& lot = Lot(3, 3, 1, {}, 1.0f);
    lot.wealth = 1;
    // Both types name this requester and differ only in the wealth flag, so the choice below rests
    // on the flag alone.
    props->AddType(0x5e000001, 0x49a1e995, false);
    props->AddType(0x5e000002, 0x49a1e995, true);
    EXPECT_EQ(cVYRWealthRequester::GetWealthAt(3, 3), 1);
    // The lot has wealth 1, so the type with the flag set is taken although it stands second.
    EXPECT_EQ(requester->ChooseProp({0x5e000001, 0x5e000002}, 3, 3), 0x5e000002u);
    EXPECT_EQ(requester->ChooseProp({0x5e000001}, 3, 3), 0u) << "no candidate of the wealth";
    EXPECT_EQ(cVYRWealthRequester::GetWealthAt(20, 20), 0) << "no lot and no network lots";

    // The lot's own wealth is still 1, so the 2 read below can only come from the zone.
    ASSERT_TRUE(Zone({3, 3, 3, 3}, 12));
    EXPECT_EQ(cVYRWealthRequester::GetWealthAt(3, 3), 2) << "zone type 12 asks for wealth 2";

    void* serial = nullptr;
    ASSERT_TRUE(requester->QueryInterface(kKWSerializableObjectIID, &serial));
    auto* object = static_cast<cIKWSerializableObject*>(serial);
    EXPECT_EQ(object->GetClassID(), 0x89c49986u);
    cKWRefPtr<cBytesWriteStream> out(new cBytesWriteStream());
    EXPECT_TRUE(object->Write(*out));
    EXPECT_TRUE(out->bytes.empty()) << "its record is empty";
    // QueryInterface handed out a counted reference in a raw pointer, which no smart pointer will
    // release.
    object->Release();
}

// ---- Life and requesters

TEST_F(cPropDeveloperTest, InitAddsTheDefaultRequesterOnceAndSetsTheWalkerToTheCity)
{
    // This is the first Init, made inside the helper; the call below is the second.
    cVYRPropDeveloper& d = Developer();
    ASSERT_TRUE(d.Init()) << "a second Init changes nothing";
    ASSERT_EQ(d.GetWealthRequesters().size(), 1u);
    EXPECT_EQ(d.GetWealthRequesters()[0]->GetRequesterID(), 0x49a1e995u);
    EXPECT_TRUE(d.GetRequestersRegistered());
    EXPECT_EQ(d.GetWalkerStage(), cVYRPropDeveloper::kWalkerArmed);
    // The index of the last block, not the number of blocks: 64 / 8 - 1 = 7.
    EXPECT_EQ(d.GetWalker().lastX, 7) << "64 cells are 8 blocks";
    EXPECT_EQ(d.GetWalker().lastZ, 7);
    EXPECT_EQ(d.GetWalker().state, sVYRPropBlockWalker::kFresh);

    cKWRefPtr<cKWMessage> tick(new cKWMessage(0x86ad10ee));
    tick->SetData(2, 400000);
    EXPECT_FALSE(d.DoMessage(tick)) << "no lights walk runs";

    EXPECT_TRUE(d.GetSignsVisible());
    d.ToggleSignsVisible();
    EXPECT_FALSE(d.GetSignsVisible());
    d.ToggleSignsVisible();
    EXPECT_TRUE(d.GetSignsVisible());

    ASSERT_TRUE(d.Shutdown());
    EXPECT_TRUE(d.GetWealthRequesters().empty());
    EXPECT_EQ(d.GetWalkerStage(), cVYRPropDeveloper::kWalkerIdle);
}

// A requester's index is its position in the list, the same number that the props' index property
// holds. The list a, b, c, b must become a, c, b after one removal, and removing a requester that
// is not in it must change nothing.
TEST_F(cPropDeveloperTest, RemovingARequesterShiftsTheLaterOnesDown)
{
    cFixedRequester& a = Requester(1, 0xa, false);
    cFixedRequester& b = Requester(1, 0xb, false);
    cFixedRequester& c = Requester(1, 0xc, false);
    cVYRPropDeveloper& d = DeveloperOf({&a, &b, &c, &b});
    d.RemoveWealthRequester(&b);
    ASSERT_EQ(d.GetWealthRequesters().size(), 3u);
    EXPECT_EQ(d.GetWealthRequesters()[1].get(), &c) << "only the first entry goes";
    EXPECT_EQ(d.GetWealthRequesters()[2].get(), &b);
    cFixedRequester& absent = Requester(1, 0xd, false);
    d.RemoveWealthRequester(&absent);
    EXPECT_EQ(d.GetWealthRequesters().size(), 3u);
}

// ---- Block walk

TEST_F(cPropDeveloperTest, TheWalkerArmsOnTheFirstEventThenTakesABlockAnEventAndWrapsAround)
{
    cFixedRequester& r = Requester(1, 0xa, false);
    cVYRPropDeveloper& d = DeveloperOf({&r});
    // Both the new day and the idle message drive the walker, so the test mixes them.
    const auto deliver = [&](Uint32 type)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        EXPECT_TRUE(d.DoMessage(message));
    };
    deliver(kVYRMessageZurNewDay);
    EXPECT_TRUE(r.rects.empty()) << "the first event only arms the walker";
    deliver(kVYRMessageZurIdle);
    deliver(kVYRMessageZurNewDay);
    for (Uint32 i = 0; i < 63; ++i)
        deliver(kVYRMessageZurIdle);
    // The idle, the new day and the 63 further idles make 65 visits: the 64 blocks of the city and
    // then the first one again.
    ASSERT_EQ(r.rects.size(), 65u);
    EXPECT_EQ(r.rects[0], (std::vector<Sint32>{0, 0, 7, 7}));
    EXPECT_EQ(r.rects[1], (std::vector<Sint32>{8, 0, 15, 7})) << "x runs fastest";
    // Eight blocks fill a row, so entry 8 is the first block of the next row, with z from 8 to 15.
    EXPECT_EQ(r.rects[8], (std::vector<Sint32>{0, 8, 7, 15}));
    EXPECT_EQ(r.rects[63], (std::vector<Sint32>{56, 56, 63, 63}));
    EXPECT_EQ(r.rects[64], (std::vector<Sint32>{0, 0, 7, 7})) << "the walk starts again";

    r.rects.clear();
    d.DevelopAllBlocks();
    // The walker's position plays no part here: each block is visited once, whatever the walker
    // did before.
    ASSERT_EQ(r.rects.size(), 64u);
    EXPECT_EQ(r.rects[1], (std::vector<Sint32>{0, 8, 7, 15})) << "all blocks run z fastest";
}

// ---- Block pass

TEST_F(cPropDeveloperTest, TheTargetIsSharedAmongTheRequestersByWeight)
{
    // The weights are listed by requester index, and expected maps that index to the number of
    // props placed for it.
    struct sCase
    {
        const char* what;
        Float32 ratio;
        Uint32 slots;
        std::vector<Uint32> weights;
        std::map<Sint64, Uint32> expected;
    };
    // The target is ratio times slots, rounded down: 0.5 * 7 = 3.5 gives 3. The counts fit whole
    // shares of target / weight sum, then single units dealt in turn from index 1. With weights 1,
    // 1, 0 and target 5, 5 / 2 = 2 units each leave one, which goes to index 1. With 3, 0, 10 the
    // sum of 13 exceeds 5, so there are no whole shares, and the five units go to 2, 0, 2, 0, 2,
    // passing index 1.
    const sCase cases[] = {
        {"half of 7 is 3: weights 10 and 20 give 1 and 2", 0.5f, 7, {10, 20}, {{0, 1}, {1, 2}}},
        {"exactly 4.0 gives 4", 1.0f, 4, {1}, {{0, 4}}},
        {"extra units start at index 1 and pass a requester of no weight", 1.0f, 5, {3, 0, 10},
         {{0, 2}, {2, 3}}},
        {"whole shares by weight, the rest from index 1", 1.0f, 5, {1, 1, 0}, {{0, 2}, {1, 3}}},
        {"no weight at all gives no quotas", 1.0f, 5, {0, 0}, {}},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<cFixedRequester*> caseRequesters;
        for (size_t i = 0; i < c.weights.size(); ++i)
        {
            caseRequesters.push_back(
                &Requester(c.weights[i], 0x100 + static_cast<Uint32>(i), false));
            // Every requester gets one prop type of its own, matched by the requester id.
            props->AddType(0x5e000010 + static_cast<Uint32>(i), 0x100 + static_cast<Uint32>(i));
        }
        std::vector<Uint32> offered;
        // Every slot offers all the types, so no requester runs short of candidates and only the
        // quotas decide the counts.
        for (const auto& [id, type] : props->types)
            offered.push_back(id);
        cVYRPropDeveloper& d = Developer();
        while (!d.GetWealthRequesters().empty())
            d.RemoveWealthRequester(d.GetWealthRequesters().front());
        for (cFixedRequester* requester : caseRequesters)
            d.AddWealthRequester(requester);
        Lot(2, 2, c.slots, offered, c.ratio);
        // The lot at cell (2, 2) lies in the first block, which covers the cells 0 to 7 both ways.
        d.DevelopBlock(0, 0);
        EXPECT_EQ(props->CountByRequester(), c.expected);
        // The next case needs its requesters at index 0 onwards, and the lots and props left by
        // this one would change its target and counts.
        while (!d.GetWealthRequesters().empty())
            d.RemoveWealthRequester(d.GetWealthRequesters().front());
        lotMap.lots.clear();
        props->placed.clear();
        props->types.clear();
    }
}

// Three set-ups run through the same developer: a prop that fits no slot, two props in one slot,
// and a requester that rejects its standing prop. Lots and props are cleared in between, while the
// requesters keep the indices 0 and 1.
TEST_F(cPropDeveloperTest, TheSurveyCountsSlotsAndStandingProps)
{
    cFixedRequester& picky = Requester(1, 0xa, true);
    cFixedRequester& plain = Requester(1, 0xb, false);
    props->AddType(0x5e000001, 0xa);
    props->AddType(0x5e000002, 0xb);
    cVYRPropDeveloper& d = DeveloperOf({&picky, &plain});

    // A prop whose object id matches no slot lowers the capacity of 4 to 3.
    Lot(1, 1, 4, {0x5e000001, 0x5e000002}, 1.0f);
    // The lot's slots have the ids 1 to 4, so 77 fits none of them.
    Standing(1, 1, 0x5e000009, 77, -1);
    // The remaining 3 units go one to each requester and the odd one to index 1, which gives the
    // counts 1 and 2 below.
    d.DevelopBlock(0, 0);
    EXPECT_EQ(props->placed.size(), 1u + 3u);

    // Two props in one slot: the second is ignored and stays; a prop without an index fills
    // its slot for no one.
    EXPECT_EQ(props->CountByRequester(), (std::map<Sint64, Uint32>{{-1, 1}, {0, 1}, {1, 2}}));
    props->placed.clear();
    lotMap.lots.clear();
    // The first pass has already asked this requester, and the check below must see only the next
    // one.
    picky.asked = 0;
    Lot(4, 4, 1, {0x5e000001}, 1.0f);
    // This prop comes first and has no index, so it holds slot 1 without counting for a requester.
    // The next one has index 0 but finds the slot taken.
    cVYRPropOccupant* first = Standing(4, 4, 0x5e000001, 1, -1);
    cVYRPropOccupant* second = Standing(4, 4, 0x5e000001, 1, 0);
    d.DevelopBlock(0, 0);
    ASSERT_EQ(props->placed.size(), 2u);
    EXPECT_EQ(props->placed[0].get(), first);
    EXPECT_EQ(props->placed[1].get(), second);
    EXPECT_EQ(picky.asked, 0u) << "the second prop is never judged";

    // A choosing requester that no longer wants its prop loses it and gets no other; one that
    // does not choose keeps its prop unjudged.
    props->placed.clear();
    lotMap.lots.clear();
    Lot(5, 5, 2, {0x5e000001, 0x5e000002}, 1.0f);
    // Both slots are full and the target is 2, one unit for each requester, so nothing would
    // change if the first one did not refuse.
    Standing(5, 5, 0x5e000001, 1, 0);
    cVYRPropOccupant* kept = Standing(5, 5, 0x5e000002, 2, 1);
    picky.refuse = true;
    d.DevelopBlock(0, 0);
    ASSERT_EQ(props->placed.size(), 1u);
    EXPECT_EQ(props->placed[0].get(), kept);
    // Counts removals in the whole test: the two earlier passes removed nothing, and clearing the
    // store is not counted.
    EXPECT_EQ(props->removed, 1u);
}

// An occupancy ratio of 0 makes the target 0, so standing props are surplus. They go gradually,
// one for each requester in a visit, and not all at once.
TEST_F(cPropDeveloperTest, AnEmptyBlockTrimsOnePropPerRequesterAVisit)
{
    cFixedRequester& a = Requester(1, 0xa, false);
    cFixedRequester& b = Requester(1, 0xb, false);
    props->AddType(0x5e000001, 0xa);
    props->AddType(0x5e000002, 0xb);
    cVYRPropDeveloper& d = DeveloperOf({&a, &b});
    Lot(1, 1, 4, {0x5e000001, 0x5e000002}, 0.0f);
    for (Uint32 slot = 1; slot <= 3; ++slot)
        Standing(1, 1, 0x5e000001, slot, 0);
    Standing(1, 1, 0x5e000002, 4, 1);
    // From 3 and 1 props one of each goes: index 0 keeps 2, and index 1 drops out of the counts.
    d.DevelopBlock(0, 0);
    EXPECT_EQ(props->CountByRequester(), (std::map<Sint64, Uint32>{{0, 2}}));
    d.DevelopBlock(0, 0);
    EXPECT_EQ(props->CountByRequester(), (std::map<Sint64, Uint32>{{0, 1}}));

    // An index past the requesters counts for no one: it is neither trimmed nor indexed.
    Standing(1, 1, 0x5e000002, 4, 9);
    // The last prop of index 0 goes here, while the one with index 9 stays, as there are only two
    // requesters.
    d.DevelopBlock(0, 0);
    EXPECT_EQ(props->CountByRequester(), (std::map<Sint64, Uint32>{{9, 1}}));

    // A block without an occupied lot that has a building is left alone.
    blockLots.back()->building = 0;
    // Index 0 is valid and the target is still 0, so this prop would be trimmed if the block were
    // visited in full.
    Standing(1, 1, 0x5e000001, 1, 0);
    d.DevelopBlock(0, 0);
    EXPECT_EQ(props->placed.size(), 2u);
}

// The family's first member belongs to another requester. Since the requester takes the first
// candidate it is offered, the second member is placed only if the developer has filtered the
// family by requester id beforehand.
TEST_F(cPropDeveloperTest, FamiliesOfferTheirMembersOfTheRequester)
{
    cFixedRequester& r = Requester(1, 0xa, true);
    props->AddType(0x5e000001, 0xb);
    props->AddType(0x5e000002, 0xa);
    props->families[kFamily] = {0x5e000001, 0x5e000002};
    cVYRPropDeveloper& d = DeveloperOf({&r});
    Lot(1, 1, 1, {kFamily}, 1.0f);
    d.DevelopBlock(0, 0);
    ASSERT_EQ(props->placed.size(), 1u);
    EXPECT_EQ(props->placed[0]->GetPropID(), 0x5e000002u);
}

// ---- Record

TEST_F(cPropDeveloperTest, TheRecordKeepsTheWalkerAndTheRequestersAndReadsVersionFour)
{
    cVYRPropDeveloper& d = Developer();
    // The first step only arms the walker; the next two take the blocks x = 0 and x = 1, so x
    // stands at 1 when the record is written.
    d.StepBlockWalker();
    d.StepBlockWalker();
    d.StepBlockWalker();
    d.SetSignsVisible(false);
    cScratchSaveFile file;
    std::vector<Uint8> bytes;
    // The raw bytes are kept as well, for the layout check and for building an older record below.
    cKWRefPtr<cVYRPropDeveloper> back = file.RoundTrip(d, &bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWalkerStage(), cVYRPropDeveloper::kWalkerRunning);
    EXPECT_EQ(back->GetWalker().x, 1);
    EXPECT_EQ(back->GetWalker().lastX, 7);
    EXPECT_TRUE(back->GetRequestersRegistered());
    ASSERT_EQ(back->GetWealthRequesters().size(), 1u);
    ASSERT_TRUE(back->GetWealthRequesters()[0]);
    EXPECT_EQ(back->GetWealthRequesters()[0]->GetRequesterID(), 0x49a1e995u);
    EXPECT_FALSE(back->GetSignsVisible());
    // An empty map is a single 0, then three empty lists, the signs switch and no signs.
    ASSERT_GE(bytes.size(), 21u);
    // Four bytes of map count, three list counts of four bytes each, one byte for the signs switch
    // and four for the sign count: 4 + 12 + 1 + 4 = 21. The switch is 0 because the signs were
    // hidden above.
    const std::vector<Uint8> tail(bytes.end() - 21, bytes.end());
    EXPECT_EQ(tail, (std::vector<Uint8>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0}));

    // Init after a load keeps the requesters and the walk.
    back->Init();
    // The registered flag came back as true, and Init must not add a second default requester,
    // which would make this 2.
    EXPECT_EQ(back->GetWealthRequesters().size(), 1u);
    EXPECT_EQ(back->GetWalker().x, 1);
    back->Shutdown();

    // Without the signs switch and the sign count, 1 + 4 bytes, the record ends where a version 4
    // record ends.
    std::vector<Uint8> four(bytes.begin(), bytes.end() - 5);
    // The version stands at the very start, low byte first.
    four[0] = 4;
    four[1] = 0;
    cKWRefPtr<cVYRPropDeveloper> old(new cVYRPropDeveloper());
    ASSERT_TRUE(file.LoadRecord(*old, &four, true));
    EXPECT_TRUE(old->GetSignsVisible()) << "version 4 keeps the signs visible";
    EXPECT_TRUE(old->GetSigns().empty());
}

TEST_F(cPropDeveloperTest, TheRecordRefusesOtherVersionsAndCountsBeyondTheStream)
{
    cVYRPropDeveloper& d = Developer();
    cScratchSaveFile file;
    // One good record serves as the base. Each case damages a single field of a copy, so a refusal
    // can be put down to that field.
    const std::vector<Uint8> bytes = file.SaveRecord(d);
    ASSERT_GE(bytes.size(), 21u);
    // Overwrites the four bytes that begin fromEnd bytes before the end, low byte first. Offsets
    // are taken from the end because the last 21 bytes have a known layout.
    const auto patched = [&](size_t fromEnd, Uint32 value)
    {
        std::vector<Uint8> changed = bytes;
        const size_t at = changed.size() - fromEnd;
        for (size_t i = 0; i < 4; ++i)
            changed[at + i] = static_cast<Uint8>(value >> (8 * i));
        return changed;
    };
    // Only the version byte changes and the rest stays readable, so the version alone must cause
    // the refusal.
    std::vector<Uint8> three = bytes;
    three[0] = 3;
    std::vector<Uint8> six = bytes;
    six[0] = 6;
    const struct
    {
        const char* what;
        std::vector<Uint8> record;
    } cases[] = {
        {"version 3", three},
        {"version 6", six},
        {"a map count beyond the record", patched(21, 0x40000000)},
        {"timed props beyond the record", patched(17, 0x40000000)},
        {"signs beyond the record", patched(4, 0x0fffffff)},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRPropDeveloper> back(new cVYRPropDeveloper());
        EXPECT_FALSE(file.LoadRecord(*back, &c.record)) << c.what;
    }
}

// ---- Registries and lights

namespace
{

// The fields can be changed in mid-test. Nothing is sent when they change, so a test also delivers
// the clock message.
class cTestClock final : public cStandIn<c24HourClockDefaults>
{
public:
    Uint32 GetHour() const override { return hour; }
    Uint32 GetMinute() const override { return minute; }
    Uint32 GetMode() const override { return mode; }
    Uint32 hour = 12;
    Uint32 minute = 0;
    Uint32 mode = kVYRClockModeCycle;
};

// Setting all powers every cell; otherwise just the listed cells have power. Only the non-const
// form is overridden, so the const one still answers false.
class cCellPower final : public cPowerStandIn
{
public:
    bool IsPoweredAt(Sint32 x, Sint32 z) override { return all || cells.count({x, z}) > 0; }
    bool all = false;
    std::set<std::pair<Sint32, Sint32>> cells;
};

// Tags missing from active do not hold, and active starts empty.
class cConditionView final : public cView3DWinPlain
{
public:
    bool HasViewTag(Uint32 id) const override { return active.count(id) > 0; }
    std::set<Uint32> active;
};

// Adds a clock, a power simulator and a view to the fixture, and sends the developer its messages
// by hand. A prop enters the registries through the insert message and leaves them through the
// remove message, so tests can follow each list exactly.
class cPropRegistryTest : public cPropDeveloperTest
{
protected:
    void SetUp() override
    {
        cPropDeveloperTest::SetUp();
        testCity->subsystems[kVYRSubsystem24HourClock] = &clock;
        testCity->subsystems[kVYRSubsystemPowerSimulator] = &power;
        // The base has filled the cache already, but before the clock and the power simulator were
        // entered.
        CacheCitySubsystems();
        VYRSetCachedView3DWin(&view);
        // Created here and not on demand, since Tell, Deliver and CountLit use the developer
        // member directly.
        Developer();
    }
    void TearDown() override
    {
        // The cached pointer leads to a member of this fixture and must not outlive it.
        VYRSetCachedView3DWin(nullptr);
        cPropDeveloperTest::TearDown();
    }
    // A prop at the cell with the properties the filler sets, told to the developer.
    cVYRPropOccupant* Prop(Sint32 x, Sint32 z, const std::function<void(cIKWPropertyHolder*)>& fill)
    {
        // The properties are set before the message goes out, because the developer reads them
        // when it hears of the prop.
        cVYRPropOccupant* prop = props->Make(0x5e000050, x, z, 0);
        if (fill)
            fill(prop->GetOccupant()->GetPropertyHolder());
        Tell(kVYRMessageInsertOccupant, prop);
        return prop;
    }
    // The occupant travels twice, as a plain pointer in slot 1 and as an object in slot 2, with
    // its type in slot 3.
    void Tell(Uint32 type, cVYRPropOccupant* prop)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetDataPointer(1, prop->GetOccupant());
        message->SetObject(2, prop->GetOccupant());
        message->SetData(3, prop->GetOccupant()->GetOccupantType());
        EXPECT_TRUE(developer->DoMessage(message));
    }
    // The words fill the data slots from 1 on: {0, 150000} puts 0 in slot 1 and 150000 in slot 2.
    // The result tells whether the developer handled the message.
    bool Deliver(Uint32 type, std::initializer_list<Uint32> words = {})
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        Uint32 word = 1;
        for (Uint32 value : words)
            message->SetData(word++, value);
        return developer->DoMessage(message);
    }
    // Lit props among the night-lit ones.
    Uint32 CountLit() const
    {
        Uint32 lit = 0;
        for (const auto& prop : developer->GetNightLitProps())
            lit += prop->GetState() == 1 ? 1 : 0;
        return lit;
    }
    // The lot checks posted since the last call.
    std::vector<cKWRefPtr<cIKWMessage>> PostedChecks()
    {
        // Lives on the stack, so its reference count is a constant and never leads to a delete.
        struct sRecorder final : cIKWMessageTarget
        {
            bool QueryInterface(Uint32, void**) override { return false; }
            Uint32 AddRef() override { return 1; }
            Uint32 Release() override { return 1; }
            bool DoMessage(cIKWMessage* message) override
            {
                heard.emplace_back(message);
                return true;
            }
            std::vector<cKWRefPtr<cIKWMessage>> heard;
        } recorder;
        // The developer hears them too; it only listens here.
        messages->RemoveTarget(developer, kVYRMessagePropDeveloperLotCheck);
        messages->AddTarget(&recorder, kVYRMessagePropDeveloperLotCheck);
        messages->ProcessQueue(1000);
        // The recorder ends with this function and has to leave the target list first. The
        // developer then goes back on it, so that later messages reach it again.
        messages->RemoveTarget(&recorder, kVYRMessagePropDeveloperLotCheck);
        messages->AddTarget(developer, kVYRMessagePropDeveloperLotCheck);
        // The copied list holds counted references, so the messages live on for the caller to
        // inspect or deliver.
        return recorder.heard;
    }
    static void NightLit(cIKWPropertyHolder* s) { SetPropertyUint8(s, kVYRPropNightLightsProperty, 1); }

    cTestClock clock;
    cCellPower power;
    cConditionView view;
};

} // namespace

// Takes props with one condition each through the registries. A conditional prop starts switched
// off unless its condition already holds, and the message for its kind of condition switches it
// later.
TEST_F(cPropRegistryTest, ConditionalPropsWaitForTheirConditions)
{
    cVYRPropOccupant* unwindowed = Prop(1, 1, [](cIKWPropertyHolder* s)
                                        { SetPropertyFloat32Array(s, kVYRPropTimeOfDayProperty,
                                                                  {6.0f, 6.0f}); });
    EXPECT_EQ(unwindowed->GetState(), kVYRPropStateOff);
    EXPECT_FALSE(unwindowed->HasConditionFlag(1)) << "an empty window is never timed";
    EXPECT_TRUE(developer->GetTimedProps().empty());

    cVYRPropOccupant* powered = Prop(2, 2, [](cIKWPropertyHolder* s)
                                     { SetPropertyBool(s, kVYRPropNeedsPowerProperty, true); });
    EXPECT_EQ(powered->GetState(), kVYRPropStateOff);
    EXPECT_EQ(developer->GetPoweredProps().size(), 1u);
    power.cells.insert({2, 2});
    // The message only makes the developer ask again: the cell was powered in the line above. The
    // four words span the cells 0 to 3, which takes in the prop at (2, 2).
    Deliver(kMessageTractPowerChanged, {0, 0, 3, 3});
    EXPECT_EQ(powered->GetState(), kVYRPropStateOn) << "power reaches it";

    cVYRPropOccupant* powerless = Prop(5, 5, [](cIKWPropertyHolder* s)
                                       { SetPropertyBool(s, kVYRPropNeedsPowerProperty, false); });
    EXPECT_TRUE(powerless->HasConditionFlag(8));
    EXPECT_EQ(powerless->GetState(), kVYRPropStateOn) << "every condition holds at once";
    // Still 1: a prop that declares it needs no power is not put on the list of powered props.
    EXPECT_EQ(developer->GetPoweredProps().size(), 1u);

    const auto viewed = [](cIKWPropertyHolder* s)
    { SetPropertyUint32(s, kVYRPropViewConditionProperty, 0x77); };
    cVYRPropOccupant* a = Prop(6, 6, viewed);
    cVYRPropOccupant* b = Prop(6, 7, viewed);
    ASSERT_EQ(developer->GetConditionMap().count(0x77), 1u);
    EXPECT_EQ(developer->GetConditionMap().at(0x77).size(), 2u);
    EXPECT_EQ(a->GetState(), kVYRPropStateOff);
    // The view's own set stays empty, so the new state comes from the message: the condition id
    // and 1 for holding.
    Deliver(kVYRMessageViewConditionChanged, {0x77, 1});
    EXPECT_EQ(a->GetState(), kVYRPropStateOn);
    EXPECT_EQ(b->GetState(), kVYRPropStateOn);
    Tell(kVYRMessageRemoveOccupant, a);
    EXPECT_EQ(developer->GetConditionMap().at(0x77).size(), 1u);
    Tell(kVYRMessageRemoveOccupant, b);
    EXPECT_EQ(developer->GetConditionMap().count(0x77), 0u) << "the last prop takes the id";

    Tell(kVYRMessageRemoveOccupant, powered);
    EXPECT_TRUE(developer->GetPoweredProps().empty());

    // This prop is both night-lit and exempt, and the exemption keeps it off the list.
    cVYRPropOccupant* exempt = Prop(7, 7, [](cIKWPropertyHolder* s)
                                    { SetPropertyUint8(s, kVYRPropNightLightsProperty, 1);
                                      SetPropertyUint8(s, kVYRSimulationExemptProperty, 1); });
    EXPECT_TRUE(developer->GetNightLitProps().empty());
    (void)exempt;
}

// The developer handles the state change in two stages. Managed props of a lot that is no longer
// developed go at once, while the props that depend on the lot state wait for a posted check,
// which the test collects and delivers itself.
TEST_F(cPropRegistryTest, ALotChangingStateChecksItsPropsAndDropsManagedOnes)
{
    cBlockLot& lot = Lot(3, 3, 2, {0x5e000001}, 1.0f);
    Standing(3, 3, 0x5e000001, 1, 0);
    // The lot has the slots 1 and 2, so id 9 marks a prop outside the managed ones, which must
    // survive the lot's decline.
    cVYRPropOccupant* lotState = Standing(3, 3, 0x5e000002, 9, -1);
    SetPropertyUint8(lotState->GetOccupant()->GetPropertyHolder(), kVYRPropLotStateProperty, 3);
    // Starts switched off, so that the later change to on can be seen.
    lotState->SetState(kVYRPropStateOff);

    cKWRefPtr<cKWMessage> built(new cKWMessage(kMessageStateChanged));
    built->SetObject(2, static_cast<cIVYRLot*>(&lot));
    // Slot 1 holds the state the lot leaves, slot 2 the one it enters.
    built->SetData(1, kVYRLotStateConstructing);
    built->SetData(2, kVYRLotStateOccupied);
    EXPECT_TRUE(developer->DoMessage(built));
    EXPECT_EQ(props->placed.size(), 2u) << "a developed lot keeps its props";
    auto checks = PostedChecks();
    ASSERT_EQ(checks.size(), 1u);
    // The check carries the lot's cell in slots 1 and 2, and in slot 3 a 1 for a developed lot or
    // 0 for one that is not.
    EXPECT_EQ(checks[0]->GetData(1), 3u);
    EXPECT_EQ(checks[0]->GetData(2), 3u);
    EXPECT_EQ(checks[0]->GetData(3), 1u);
    // Delivered by hand, because the developer was off the target list while the queue ran.
    EXPECT_TRUE(developer->DoMessage(checks[0]));
    EXPECT_EQ(lotState->GetState(), kVYRPropStateOn) << "its lot state came";

    // The lot's own answer must agree with the message that announces the change.
    lot.state = kVYRLotStateVacant;
    cKWRefPtr<cKWMessage> abandoned(new cKWMessage(kMessageStateChanged));
    abandoned->SetObject(2, static_cast<cIVYRLot*>(&lot));
    abandoned->SetData(1, kVYRLotStateOccupied);
    abandoned->SetData(2, kVYRLotStateVacant);
    EXPECT_TRUE(developer->DoMessage(abandoned));
    ASSERT_EQ(props->placed.size(), 1u) << "the prop of a managed slot goes";
    EXPECT_EQ(props->placed[0].get(), lotState);
    checks = PostedChecks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]->GetData(3), 0u);
    EXPECT_TRUE(developer->DoMessage(checks[0]));
    EXPECT_EQ(lotState->GetState(), kVYRPropStateOff);
}

// A batch is an eighth of the props, rounded up: 17 / 8 gives 3 and 16 / 8 gives 2. The walk ends
// at the first step that cannot fill its batch, so the number of steps depends on whether the
// props divide evenly.
TEST_F(cPropRegistryTest, ALightsWalkSwitchesAnEighthRoundedUpEveryStep)
{
    power.all = true;
    // Props come in with the lights as they are: dark for the first walk, lit for the second.
    struct sCase
    {
        Uint32 props;
        bool on;
        Uint32 batch;
        std::vector<Uint32> switchedAfterSteps;
        Uint32 stepOfIdle;
    };
    // With 17 props the sixth step finds only 2 and ends the walk. With 16 the eighth step is
    // still a full batch, so a ninth, which switches nothing, is needed to end it.
    const sCase cases[] = {
        {17, true, 3, {3, 6, 9, 12, 15, 17}, 6},
        {16, false, 2, {2, 4, 6, 8, 10, 12, 14, 16, 16}, 9},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.props);
        // Walks over a copy, because each removal message takes an entry out of the list itself.
        for (const auto& prop : std::vector(developer->GetNightLitProps()))
            Tell(kVYRMessageRemoveOccupant, static_cast<cVYRPropOccupant*>(prop.get()));
        for (Uint32 i = 0; i < c.props; ++i)
            Prop(static_cast<Sint32>(i), 0, &NightLit);
        // Counts the props that have reached the new state, so the same expectations serve both
        // directions.
        const auto switched = [&] { return c.on ? CountLit() : c.props - CountLit(); };
        EXPECT_TRUE(Deliver(c.on ? kVYRMessageLightsOn : kVYRMessageLightsOff));
        EXPECT_EQ(developer->GetLightsBatchSize(), c.batch);
        // Slot 2 holds the elapsed time in microseconds. 150000 falls short of a step, while the
        // 201000 used below brings one step for each tick.
        EXPECT_TRUE(Deliver(kVYRMessageAnimationTick, {0, 150000}));
        EXPECT_EQ(switched(), 0u) << "150 ms is not yet a step";
        for (size_t step = 0; step < c.switchedAfterSteps.size(); ++step)
        {
            EXPECT_TRUE(Deliver(kVYRMessageAnimationTick, {0, 201000}));
            EXPECT_EQ(switched(), c.switchedAfterSteps[step]) << step;
            // Mode 1 switches lights on, 2 switches them off, and 0 means no walk is running.
            const Uint32 walking = c.on ? 1 : 2;
            EXPECT_EQ(developer->GetLightsWalkMode(), step + 1 < c.stepOfIdle ? walking : 0u)
                << step;
        }
        // With the walk over, the tick is no longer handled.
        EXPECT_FALSE(Deliver(kVYRMessageAnimationTick, {0, 201000}));
    }
}

// Opening a city sets all the night-lit props at once from the view's lighting, with no walk in
// steps. Going from night to day and back shows that both directions work from either state.
TEST_F(cPropRegistryTest, TheCityOpensWithTheLightsOfTheViewsNightLighting)
{
    class cNightLighting : public cTestLighting
    {
    public:
        bool IsNight() const override { return night; }
        bool night = false;
    } lighting;
    cTestRenderScene scene;
    scene.lighting = &lighting;
    // Power must not decide here, so every cell has it.
    power.all = true;
    for (Sint32 x = 0; x < 3; ++x)
        Prop(x, 0, &NightLit);
    VYRSetCurrent3DRender(&scene);
    for (const bool night : {true, false, true})
    {
        lighting.night = night;
        Deliver(kVYRMessagePostCityInit);
        EXPECT_EQ(CountLit(), night ? 3u : 0u) << night;
    }
    // Without a view the lights stay as they were.
    VYRSetCurrent3DRender(nullptr);
    // The last pass was a night, so all 3 lights are on and must stay on.
    Deliver(kVYRMessagePostCityInit);
    EXPECT_EQ(CountLit(), 3u);
}

// While the clock is fixed, the day and night message switches the lights itself, without a walk.
// In cycle mode the same message changes nothing.
TEST_F(cPropRegistryTest, AFixedClockSwitchesEveryPoweredLightAtOnce)
{
    power.cells = {{0, 0}, {1, 0}};
    for (Sint32 x = 0; x < 3; ++x)
        Prop(x, 0, &NightLit);
    clock.mode = kVYRClockModeNightOnly;
    // Slot 2 is 1 when day begins and 0 when night begins.
    Deliver(kVYRMessageDayNightChange, {0, 1});
    EXPECT_EQ(CountLit(), 0u) << "day begins: nothing while fixed at night";
    Deliver(kVYRMessageDayNightChange, {0, 0});
    EXPECT_EQ(CountLit(), 2u) << "the unpowered prop stays dark";
    clock.mode = kVYRClockModeCycle;
    Deliver(kVYRMessageDayNightChange, {0, 1});
    EXPECT_EQ(CountLit(), 2u) << "the cycle leaves it to the lighting messages";
}

// A window whose start is later than its end runs across midnight. The clock message does not lead
// to a new check each time, only when the time has moved on far enough.
TEST_F(cPropRegistryTest, TimedPropsFollowTheClockInStepsOfFourTenthsOfAnHour)
{
    const auto window = [](Float32 start, Float32 end)
    {
        return [=](cIKWPropertyHolder* s)
        { SetPropertyFloat32Array(s, kVYRPropTimeOfDayProperty, {start, end}); };
    };
    cVYRPropOccupant* night = Prop(1, 1, window(20.0f, 4.0f));
    cVYRPropOccupant* day = Prop(1, 2, window(6.0f, 18.0f));
    // 23:30 is 23.5, after the start at 20, and 3:00 is before the end at 4, so both lie in the
    // night window. At 18:00 the day window still holds, so its end is included.
    const struct
    {
        Uint32 hour, minute;
        bool night, day;
    } hours[] = {{23, 30, true, false}, {3, 0, true, false}, {12, 0, false, true},
                 {18, 0, false, true}};
    for (const auto& h : hours)
    {
        clock.hour = h.hour;
        clock.minute = h.minute;
        Deliver(kVYRMessageClockTimeChanged);
        EXPECT_EQ(night->HasConditionFlag(1), h.night) << h.hour;
        EXPECT_EQ(day->HasConditionFlag(1), h.day) << h.hour;
    }

    cVYRPropOccupant* late = Prop(1, 3, window(10.3f, 10.5f));
    // Counted from 10:00, 20 minutes are 0.33 hours, 24 are 0.4 and 25 are 0.417. Only the last
    // goes beyond the step, so the prop is still outside at 10:20, although 10.33 already lies
    // within 10.3 to 10.5.
    const struct
    {
        Uint32 minute;
        bool inside;
    } minutes[] = {{0, false}, {20, false}, {24, false}, {25, true}};
    for (const auto& m : minutes)
    {
        clock.hour = 10;
        clock.minute = m.minute;
        Deliver(kVYRMessageClockTimeChanged);
        EXPECT_EQ(late->HasConditionFlag(1), m.inside) << m.minute;
    }
}

// The record has to hold the walk's mode, index and batch size along with the list of props,
// otherwise a loaded city would stay half lit or start the walk again.
TEST_F(cPropRegistryTest, ASaveInTheMiddleOfALightsWalkContinuesIt)
{
    power.all = true;
    for (Sint32 x = 0; x < 17; ++x)
        Prop(x, 0, &NightLit);
    Deliver(kVYRMessageLightsOn);
    Deliver(kVYRMessageAnimationTick, {0, 201000});
    Deliver(kVYRMessageAnimationTick, {0, 201000});
    cScratchSaveFile file;
    cKWRefPtr<cVYRPropDeveloper> back = file.RoundTrip(*developer);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetLightsWalkMode(), 1u);
    // Two steps of 3 props each have been taken.
    EXPECT_EQ(back->GetLightsWalkIndex(), 6u);
    EXPECT_EQ(back->GetLightsBatchSize(), 3u);
    EXPECT_TRUE(back->GetLightsOn());
    ASSERT_EQ(back->GetNightLitProps().size(), 17u);
    cKWRefPtr<cKWMessage> tick(new cKWMessage(kVYRMessageAnimationTick));
    tick->SetData(2, 201000);
    EXPECT_TRUE(back->DoMessage(tick));
    // One more step of 3 from the saved index, not from 0.
    EXPECT_EQ(back->GetLightsWalkIndex(), 9u);
}

// The switch acts on two paths: SetSignsVisible changes the signs already registered, and a hidden
// switch also stops a sign from being shown by its own flag call.
TEST_F(cPropRegistryTest, HiddenSignsStayHiddenUntilShownAgain)
{
    // The sign is given no developer here, so the cached subsystem is its link to the signs
    // switch.
    testCity->subsystems[kVYRSubsystemPropDeveloper] = static_cast<cIVYRPropDeveloper*>(developer);
    CacheCitySubsystems();
    cKWRefPtr<cVYRSignpostOccupant> sign(static_cast<cVYRSignpostOccupant*>(
        static_cast<cIVYRPropOccupant*>(cVYRSignpostOccupant::Create())));
    sign->SetPropID(kVYRSignpostOccupantCID);
    // The sign is shown before it is registered, so that hiding it is a visible change.
    sign->SetFlags(kVYROccupantFlagShown);
    Tell(kVYRMessageInsertOccupant, sign);
    ASSERT_EQ(developer->GetSigns().size(), 1u);

    developer->SetSignsVisible(false);
    EXPECT_FALSE(sign->TestFlags(kVYROccupantFlagShown));
    // Asks for the shown flag on the sign itself, past the developer, while the signs are hidden.
    sign->SetFlagByte(kVYROccupantFlagShown);
    EXPECT_FALSE(sign->TestFlags(kVYROccupantFlagShown)) << "hidden signs are not shown";
    developer->SetSignsVisible(true);
    EXPECT_TRUE(sign->TestFlags(kVYROccupantFlagShown));

    Tell(kVYRMessageRemoveOccupant, sign);
    EXPECT_TRUE(developer->GetSigns().empty());
    // The city holds a plain pointer, which must be gone before TearDown drops the developer.
    testCity->subsystems[kVYRSubsystemPropDeveloper] = nullptr;
    CacheCitySubsystems();
}
