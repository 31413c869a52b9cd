#include "city/VYRCityGlobals.h"
#include "city/VYROccupantRules.h"
#include "city/cVYRDefaultOccupantFilter.h"
#include "city/cVYRDemolitionOccupantFilter.h"
#include "city/cVYRFoundationOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRNetworkOccupantFilter.h"
#include "city/cVYROccupantGroupFilter.h"
#include "city/cVYROccupantTypeFilter.h"
#include "city/cVYROccupantTypesFilter.h"
#include "city/cVYROccupantTypesFilterHashed.h"
#include "city/cVYRRealisticOccupantFilter.h"
#include "city/cVYRViewLevelOccupantFilter.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWInheritingPropertyHolder.h"
#include "resdb/cKWExemplar.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/StandIn.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"

#include <functional>
#include <limits>
#include <span>

namespace
{

using cOccupantRef = cKWRefPtr<cTestOccupant>;

// An occupant of the type that answers the ids, in the groups, with the Bool properties set.
cOccupantRef _Occupant(Uint32 type, std::set<Uint32> answers = {}, std::vector<Uint32> groups = {},
                       std::vector<Uint32> trueProperties = {})
{
    cOccupantRef occupant(new cTestOccupant());
    occupant->SetType(type);
    occupant->answers = std::move(answers);
    // No groups means no property at all, which is not the same as a property with an empty list;
    // the group test below sets that one up itself.
    if (!groups.empty())
        SetPropertyUint32Array(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty, groups);
    for (Uint32 id : trueProperties)
        SetPropertyBool(occupant->GetPropertyHolder(), id, true);
    return occupant;
}

// The bytes that a filter writes, so a test can compare them with a record spelled out by hand.
std::vector<Uint8> _Record(cVYROccupantFilter& filter)
{
    cPersistBytesWriteStream out(true);
    EXPECT_TRUE(filter.Write(out));
    return out.bytes;
}

// Returns the filter's own verdict on the record, as some tests expect it to refuse.
bool _ReadBack(cVYROccupantFilter& filter, const std::vector<Uint8>& bytes)
{
    cPersistBytesReadStream in(bytes, true);
    return filter.Read(in);
}

// An occupant that is also a network piece carrying the flags.
class cFilterTestPiece : public cTestOccupant, public cTestNetworkOccupant
{
public:
    explicit cFilterTestPiece(Uint32 pieceFlags) : flags(pieceFlags) {}
    // Answers for the network interface itself and passes other ids on to the occupant, so the
    // piece can be reached from either side.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRNetworkOccupantIID)
            return cTestOccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        // The caller gets a reference along with the pointer, as with other successful queries.
        AddRef();
        return true;
    }
    // Both bases bring their own counting calls. Sending them to the occupant's count gives the
    // piece one lifetime, whichever interface holds it.
    Uint32 AddRef() override { return cTestOccupant::AddRef(); }
    Uint32 Release() override { return cTestOccupant::Release(); }
    // A mask of 0 is met by any flags here, while HasAnyFlag below answers false for it.
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    // The answers from here on are fixed fillers; the tests vary just the flags.
    bool IsInserted() const override { return false; }
    cIVYROccupant* AsOccupant() override { return this; }
    Float32 GetHeightAt(Float32, Float32) const override { return 0; }
    void GetCell(Sint32& x, Sint32& z) const override { x = z = 0; }
    Sint64 GetOwnerValue() const override { return 0; }

    Uint32 flags;
};

} // namespace

using OccupantFilters = cOccupantTest;

TEST_F(OccupantFilters, TypeFiltersCompareTheOccupantsType)
{
    cOccupantRef prop = _Occupant(kVYROccupantTypeProp);
    cKWRefPtr<cVYROccupantTypesFilter> types(new cVYROccupantTypesFilter());
    cKWRefPtr<cVYROccupantTypesFilterHashed> hashed(new cVYROccupantTypesFilterHashed());
    cKWRefPtr<cVYROccupantTypeFilter> one(new cVYROccupantTypeFilter(kVYROccupantTypeProp));
    EXPECT_TRUE(types->IsOccupantIncluded(prop)) << "an empty list accepts all";
    EXPECT_FALSE(hashed->IsOccupantIncluded(prop)) << "an empty set accepts none";
    EXPECT_TRUE(one->IsOccupantIncluded(prop));
    // One entry ends the state in which the list accepts everything: it now names fire alone, so
    // the prop drops out. The set goes the other way and starts to accept.
    types->GetTypes().push_back(kVYROccupantTypeFire);
    hashed->AddType(kVYROccupantTypeProp);
    EXPECT_FALSE(types->IsOccupantIncluded(prop));
    EXPECT_TRUE(hashed->IsOccupantIncluded(prop));
    // The same filter object changes its answer, so the type is compared afresh at each question.
    one->SetType(kVYROccupantTypeFire);
    EXPECT_FALSE(one->IsOccupantIncluded(prop));
}

TEST_F(OccupantFilters, TheViewLevelFollowsTheStepsInOrder)
{
    // Level 1 is the plain result, 2 stands for subway and 3 for pipes.
    struct sCase
    {
        const char* what;
        std::set<Uint32> answers;
        std::vector<Uint32> groups;
        std::vector<Uint32> properties;
        Uint32 level;
    };
    // Subway signs win over pipe signs: an occupant that answers both ids gets level 2. Of the
    // numbered flags, 70 opens the way for the other two. With 70 set, 71 gives level 2 even if 72
    // is set too, and 72 without 71 gives level 3. Without 70, flag 72 changes nothing and the
    // level stays 1.
    const std::vector<sCase> cases = {
        {"plain", {}, {}, {}, 1},
        {"pipe", {0x49c05b9f}, {}, {}, 3},
        {"plumbing property", {}, {}, {0x49512a09}, 3},
        {"subway over pipe", {0x49c05b9f, 0xca16374f}, {}, {}, 2},
        {"subway group", {}, {0x421d}, {}, 2},
        {"subway with the plumbing flag", {0xca16374f}, {}, {0xcaa45672}, 2},
        {"flag 70 alone", {}, {}, {0xcaa45670}, 1},
        {"flags 70 and 71", {}, {}, {0xcaa45670, 0xcaa45671, 0xcaa45672}, 2},
        {"flags 70 and 72", {}, {}, {0xcaa45670, 0xcaa45672}, 3},
        {"flag 72 without 70", {}, {}, {0xcaa45672}, 1},
        {"subway property is final", {0x49c05b9f}, {}, {0x8a15f1bd}, 2},
    };
    // The filter takes exactly one level, so it must refuse level 3 as well as level 1.
    cKWRefPtr<cVYRViewLevelOccupantFilter> subway(new cVYRViewLevelOccupantFilter(2));
    for (const sCase& test : cases)
    {
        cOccupantRef occupant =
            _Occupant(kVYROccupantTypeNetwork, test.answers, test.groups, test.properties);
        EXPECT_EQ(VYRGetOccupantViewLevel(occupant), test.level) << test.what;
        EXPECT_EQ(subway->IsOccupantIncluded(occupant), test.level == 2) << test.what;
    }
}

TEST_F(OccupantFilters, DefaultRealisticAndDemolitionRules)
{
    cKWRefPtr<cVYRDefaultOccupantFilter> standard(new cVYRDefaultOccupantFilter());
    cKWRefPtr<cVYRRealisticOccupantFilter> realistic(new cVYRRealisticOccupantFilter());
    cKWRefPtr<cVYRDemolitionOccupantFilter> demolition(new cVYRDemolitionOccupantFilter());
    struct sCase
    {
        const char* what;
        cOccupantRef occupant;
        bool standard, realistic, demolition;
    };
    // An underground sign may come from a group, an answered id or a property. Each of them hides
    // the occupant from both views, yet demolition still takes it. Group 0x5001 and the special
    // prop are left out by the realistic view and demolition alone. Fire and the foundation are
    // visible in both views but are not demolished; this foundation is a plain test occupant that
    // merely carries the type.
    const std::vector<sCase> cases = {
        {"prop", _Occupant(kVYROccupantTypeProp), true, true, true},
        {"fire", _Occupant(kVYROccupantTypeFire), true, true, false},
        {"underground group", _Occupant(kVYROccupantTypeBuilding, {}, {0x4208}), false, false,
         true},
        {"underground kind", _Occupant(kVYROccupantTypeNetwork, {0x8a139184}), false, false, true},
        {"underground flag", _Occupant(kVYROccupantTypeProp, {}, {}, {0xcaa45670}), false, false,
         true},
        {"decoration group", _Occupant(kVYROccupantTypeFlora, {}, {0x5001}), true, false, false},
        {"special prop", _Occupant(kVYROccupantTypeProp, {0x2b3b7d86}), true, false, false},
        {"foundation", _Occupant(kVYROccupantTypeFoundation), true, true, false},
    };
    for (const sCase& test : cases)
    {
        EXPECT_EQ(standard->IsOccupantIncluded(test.occupant), test.standard) << test.what;
        EXPECT_EQ(realistic->IsOccupantIncluded(test.occupant), test.realistic) << test.what;
        EXPECT_EQ(demolition->IsOccupantIncluded(test.occupant), test.demolition) << test.what;
    }
    // Each switch lifts one exclusion: the first lets in group 0x5001 and the second the special
    // prop.
    realistic->keepGroup5001 = true;
    realistic->keepProps = true;
    // Indexes 5 and 6 are the decoration group and the special prop, so a case inserted before
    // them would shift what is tested here.
    EXPECT_TRUE(realistic->IsOccupantIncluded(cases[5].occupant));
    EXPECT_TRUE(realistic->IsOccupantIncluded(cases[6].occupant));
}

// The lot manager as the realistic filter asks it: one lot, under every position.
class cOneLotMap : public cStandIn<cZoneDeveloperDefaults>
{
public:
    // Gives the same lot whatever the position, and notes the position so that the test can see
    // where the filter looked.
    cIVYRLot* GetLotAtPosition(const Float32 (&position)[3]) const override
    {
        // Replaces the earlier entry, so asked holds the latest question and not a history.
        asked.assign(position, position + 3);
        return lot;
    }
    // The remaining lookups find nothing; a filter that used one of them would not see the lot.
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    cIVYRLot* lot = nullptr;
    // Mutable because the lookup that fills it is const.
    mutable std::vector<Float32> asked;
};

TEST_F(OccupantFilters, ARealisticViewLeavesOutGroundCoverOnLotsInStateOne)
{
    cOneLotMap lots;
    // The table is global and lots is local, so the entry is set back to null at the end of the
    // test.
    gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = &lots;
    cKWRefPtr<cVYRLot> lot(new cVYRLot(2, 3, 1, 1, 0));
    cKWRefPtr<cVYRRealisticOccupantFilter> realistic(new cVYRRealisticOccupantFilter());
    // Both occupants have the same type; the answered id alone marks this one as ground cover.
    const cOccupantRef cover = _Occupant(kVYROccupantTypeLotBaseTexture, {0x097f6d98});
    cover->SetPosition(40, 5, 56);
    const cOccupantRef plain = _Occupant(kVYROccupantTypeLotBaseTexture);
    struct sCase
    {
        const char* what;
        bool onLot;
        Uint8 state;
        bool keep;
        const cOccupantRef& occupant;
        bool included;
    };
    const sCase cases[] = {
        {"no lot under it", false, 0, false, cover, true},
        {"a lot in state 1", true, 1, false, cover, false},
        {"a lot in another state", true, 2, false, cover, true},
        {"kept by the filter's switch", true, 1, true, cover, true},
        {"a lot texture of another kind", true, 1, false, plain, true},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        // One lot serves all cases, so its state is set anew each time, even when the map will not
        // return it.
        lot->SetState(test.state, 0, 0);
        lots.lot = test.onLot ? lot.get() : nullptr;
        realistic->keepLotBaseTextures = test.keep;
        EXPECT_EQ(realistic->IsOccupantIncluded(test.occupant), test.included);
    }
    // The last case asks about the plain texture, which was never given this position. That the
    // cover's position is still recorded shows that the filter does not look up a lot for it.
    EXPECT_EQ(lots.asked, (std::vector<Float32>{40, 5, 56})) << "the lot under its position";
    gVYRCachedCitySubsystems[kVYRSubsystemLotManager] = nullptr;
}

TEST_F(OccupantFilters, ADemolitionTakesFoundationsOfKindOneOnly)
{
    cKWRefPtr<cVYRDemolitionOccupantFilter> demolition(new cVYRDemolitionOccupantFilter());
    // The kind is signed, and -1 shows that it has to equal 1, not just differ from zero.
    const std::pair<Sint8, bool> cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto& [variant, included] : cases)
    {
        cKWRefPtr<cVYRFoundationOccupant> foundation(new cVYRFoundationOccupant());
        foundation->SetVariant(variant);
        EXPECT_EQ(demolition->IsOccupantIncluded(foundation->GetOccupant()), included)
            << int(variant);
    }
}

TEST_F(OccupantFilters, GroupTestsReadTheGroupsAsIsInGroupDoes)
{
    // The occupant's own groups property: none, a list or a single number.
    enum eOwn
    {
        kNoOwn,
        kOwnList,
        kOwnNumber
    };
    struct sCase
    {
        const char* what;
        eOwn own;
        std::vector<Uint32> ownGroups;
        std::vector<Uint32> inherited;
    };
    // The cases cover groups from the occupant itself, from the parent exemplar, from both at once
    // and from neither, as well as a value of the wrong shape.
    const sCase cases[] = {
        {"none", kNoOwn, {}, {}},
        {"own list", kOwnList, {0x1000, 0x421d, 0x5001}, {}},
        {"the exemplar's list", kNoOwn, {}, {0x5001, 0x4217}},
        {"own list over the exemplar's", kOwnList, {0x1000}, {0x4208, 0x5001}},
        {"an empty own list over the exemplar's", kOwnList, {}, {0x4208}},
        {"a single number is no list", kOwnNumber, {0x4208}, {}},
    };
    // Holds the three groups that mean underground, the decoration group, an ordinary one, and 0,
    // which is in none of the lists.
    const Uint32 probes[] = {0x4217, 0x4208, 0x421d, 0x5001, 0x1000, 0};
    cKWRefPtr<cVYRDefaultOccupantFilter> standard(new cVYRDefaultOccupantFilter());
    cKWRefPtr<cVYRRealisticOccupantFilter> realistic(new cVYRRealisticOccupantFilter());
    for (const sCase& test : cases)
    {
        cOccupantRef occupant = _Occupant(kVYROccupantTypeFlora);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        if (!test.inherited.empty())
        {
            SetPropertyUint32Array(exemplar->GetPropertySet(), kVYROccupantGroupsProperty,
                                   test.inherited);
            cKWRefPtr<cIKWInheritingPropertyHolder> holder;
            // The parent is set through the inheriting interface, so the general holder has to be
            // queried for it first.
            ASSERT_TRUE(occupant->GetPropertyHolder()->QueryInterface(
                kKWInheritingPropertyHolderIID, holder.AsPPVoid()));
            holder->SetParent(exemplar);
        }
        // An own list may be empty here, and it is still stored. That makes an empty property over
        // an inherited one, which _Occupant cannot produce.
        if (test.own == kOwnList)
            SetPropertyUint32Array(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty,
                                   test.ownGroups);
        else if (test.own == kOwnNumber)
            SetPropertyUint32(occupant->GetPropertyHolder(), kVYROccupantGroupsProperty,
                              test.ownGroups[0]);
        // A span does not own its numbers, so the occupant's groups must not change while it is in
        // use.
        const std::span<const Uint32> groups = VYRGetOccupantGroups(occupant);
        // The expected value comes from IsInGroup itself. The test therefore demands that the two
        // agree on each probe, without spelling out which answer is right for a case.
        for (Uint32 group : probes)
            EXPECT_EQ(VYRHoldsGroup(groups, group), occupant->IsInGroup(group))
                << test.what << " " << std::hex << group;
        // The occupant is flora with no answered ids and no true properties, so its groups alone
        // can make it underground.
        const bool underground = occupant->IsInGroup(0x4217) || occupant->IsInGroup(0x4208) ||
                                 occupant->IsInGroup(0x421d);
        EXPECT_EQ(standard->IsOccupantIncluded(occupant), !underground) << test.what;
        // The realistic view additionally drops group 0x5001, as its switches are off here.
        EXPECT_EQ(realistic->IsOccupantIncluded(occupant),
                  !underground && !occupant->IsInGroup(0x5001))
            << test.what;
    }
}

TEST_F(OccupantFilters, TheDemolitionRectangleIncludesItsEdgesButNoNaN)
{
    cKWRefPtr<cVYRDemolitionOccupantFilter> demolition(new cVYRDemolitionOccupantFilter());
    // The lower edges keep their initial values. As x 0 is accepted and 32.01 is not, the range in
    // x runs from 0 to 32 with both ends included.
    demolition->rectEnabled = true;
    demolition->rectMaxX = 32;
    demolition->rectMaxZ = 32;
    cOccupantRef prop = _Occupant(kVYROccupantTypeProp);
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    // Comparisons with NaN are false, so a check for being outside would let it through; the
    // position has to be shown to lie inside.
    const std::pair<Float32, bool> cases[] = {{32, true}, {0, true}, {32.01f, false}, {nan, false}};
    for (const auto& [x, inside] : cases)
    {
        prop->SetPosition(x, 0, 16);
        EXPECT_EQ(demolition->IsOccupantIncluded(prop), inside) << x;
    }
    // Back inside the rectangle, so that the refusals below have another cause.
    prop->SetPosition(1, 0, 1);
    demolition->counterTest = true;
    demolition->counterIndex = 2;
    // One count at the tested index is enough to have the occupant refused.
    prop->IncrementCounter(2);
    EXPECT_FALSE(demolition->IsOccupantIncluded(prop));
    // The counter keeps its value, so the test has to be switched off for the next refusal to come
    // from the extra filter, which takes fire while the occupant is a prop.
    demolition->counterTest = false;
    demolition->extraFilter = new cVYROccupantTypeFilter(kVYROccupantTypeFire);
    EXPECT_FALSE(demolition->IsOccupantIncluded(prop));
    // Demolition reports the realistic filter's class id, so the id does not tell these two apart.
    EXPECT_EQ(demolition->GetClassID(), kVYRRealisticOccupantFilterCID);
}

TEST_F(OccupantFilters, GroupAndNetworkFilters)
{
    // Group 0 gives the filter nothing to match, so it refuses a member of a real group.
    cKWRefPtr<cVYROccupantGroupFilter> none(new cVYROccupantGroupFilter(0));
    cKWRefPtr<cVYROccupantGroupFilter> groups(new cVYROccupantGroupFilter({0x10, 0x20}));
    cOccupantRef member = _Occupant(kVYROccupantTypeProp, {}, {0x20});
    EXPECT_FALSE(none->IsOccupantIncluded(member));
    // One shared group is enough: the occupant is in 0x20 but not in 0x10.
    EXPECT_TRUE(groups->IsOccupantIncluded(member));
    EXPECT_FALSE(groups->IsOccupantIncluded(nullptr));
    none->AddGroup(0);
    // The 0 added before does no harm, and a real group makes the same filter accept.
    none->AddGroup(0x20);
    EXPECT_TRUE(none->IsOccupantIncluded(member));
    EXPECT_EQ(groups->GetClassID(), kVYROccupantFilterCID);

    cKWRefPtr<cVYRNetworkOccupantFilter> network(new cVYRNetworkOccupantFilter());
    // The default covers the thirteen low bits, 0 to 12.
    EXPECT_EQ(network->GetMask(), 0x1fffu);
    // An occupant that is no network piece is refused whatever the mask, and so is null.
    EXPECT_FALSE(network->IsOccupantIncluded(_Occupant(kVYROccupantTypeBuilding)));
    EXPECT_FALSE(network->IsOccupantIncluded(nullptr));
}

TEST_F(OccupantFilters, NetworkFilterTakesPiecesOfAnyTypeInItsMask)
{
    struct sCase
    {
        const char* what;
        Uint32 mask;
        Uint32 flags;
        bool included;
    };
    // A crossing carries two type bits, and one of them in the mask is enough. Pipes or rails
    // therefore take a crossing of rail and road, although roads are not in the mask.
    const sCase cases[] = {
        {"all networks, a road", cVYRNetworkOccupantFilter::kAllNetworks, 1u << kVYRNetworkRoad,
         true},
        {"all networks, a crossing", cVYRNetworkOccupantFilter::kAllNetworks,
         1u << kVYRNetworkRail | 1u << kVYRNetworkStreet, true},
        {"pipes only, a road", 1u << kVYRNetworkPipe, 1u << kVYRNetworkRoad, false},
        {"pipes or rails, a rail crossing", 1u << kVYRNetworkPipe | 1u << kVYRNetworkRail,
         1u << kVYRNetworkRail | 1u << kVYRNetworkRoad, true},
        // Only type bits count: other flag bits of the piece match nothing.
        {"all networks, no type", cVYRNetworkOccupantFilter::kAllNetworks, kVYRNetworkFlagUsable,
         false},
        {"empty mask", 0, 1u << kVYRNetworkRoad, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The piece is given flags but no occupant type, so the filter has to go by the network
        // interface.
        cKWRefPtr<cFilterTestPiece> piece(new cFilterTestPiece(c.flags));
        cKWRefPtr<cVYRNetworkOccupantFilter> filter(new cVYRNetworkOccupantFilter(c.mask));
        EXPECT_EQ(filter->IsOccupantIncluded(piece), c.included);
    }
}

TEST_F(OccupantFilters, RecordsRoundTripAndRefuseOtherVersions)
{
    struct sCase
    {
        const char* what;
        // Makes a new object on each call; the reference pointers in the loop take it over.
        std::function<cVYROccupantFilter*()> make;
        std::vector<Uint8> record;
    };
    // Numbers are stored low byte first, so 0x11223344 becomes 44 33 22 11. A record opens with a
    // two-byte version, and the type filters put their data after the versions {3, 0, 3, 0}. The
    // view level and network records have a version 1 of their own and no base part. The realistic
    // record has version 4, then three switch bytes with keepProps last, then the default filter's
    // {3, 0, 3, 0}.
    const std::vector<sCase> cases = {
        {"base", [] { return new cVYROccupantFilter(); }, {3, 0}},
        {"default", [] { return new cVYRDefaultOccupantFilter(); }, {3, 0, 3, 0}},
        {"type",
         [] { return new cVYROccupantTypeFilter(0x11223344); },
         {3, 0, 3, 0, 0x44, 0x33, 0x22, 0x11}},
        {"types",
         []
         {
             auto* filter = new cVYROccupantTypesFilter();
             filter->GetTypes() = {5, 6};
             return filter;
         },
         {3, 0, 3, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}},
        {"view level", [] { return new cVYRViewLevelOccupantFilter(3); }, {1, 0, 3}},
        {"network", [] { return new cVYRNetworkOccupantFilter(0x42); }, {1, 0, 0x42, 0, 0, 0}},
        {"realistic",
         []
         {
             auto* filter = new cVYRRealisticOccupantFilter();
             filter->keepProps = true;
             return filter;
         },
         {4, 0, 0, 0, 1, 3, 0, 3, 0}},
    };
    for (const sCase& test : cases)
    {
        cKWRefPtr<cVYROccupantFilter> filter(test.make());
        EXPECT_EQ(_Record(*filter), test.record) << test.what;
        cKWRefPtr<cVYROccupantFilter> back(test.make());
        EXPECT_TRUE(_ReadBack(*back, test.record)) << test.what;
        // Writing again after the read shows that the stored values survived, not just that the
        // read reported success.
        EXPECT_EQ(_Record(*back), test.record) << test.what;
        std::vector<Uint8> other = test.record;
        // Byte 0 is the low half of the leading version, so the record now claims version 9 while
        // the rest stays valid.
        other[0] = 9;
        EXPECT_FALSE(_ReadBack(*back, other)) << test.what;
    }
}

TEST_F(OccupantFilters, OlderRealisticRecordsAndHugeTypeCounts)
{
    cKWRefPtr<cVYRRealisticOccupantFilter> realistic(new cVYRRealisticOccupantFilter());
    // Version 3 has two switch bytes where version 4 has three. The second one, set here, stands
    // for the group and is carried over to both newer switches.
    ASSERT_TRUE(_ReadBack(*realistic, {3, 0, 0, 1, 3, 0, 3, 0}));
    EXPECT_TRUE(realistic->keepGroup5001);
    EXPECT_TRUE(realistic->keepProps) << "the older record's group flag also keeps props";
    // The same bytes under version 2 are refused, so 3 is the oldest version shown to be read.
    EXPECT_FALSE(_ReadBack(*realistic, {2, 0, 0, 1, 3, 0, 3, 0}));

    cKWRefPtr<cVYROccupantTypesFilterHashed> hashed(new cVYROccupantTypesFilterHashed());
    hashed->AddType(7);
    // Taken from the filter itself, as this part checks the round trip and not the layout.
    const std::vector<Uint8> record = _Record(*hashed);
    cKWRefPtr<cVYROccupantTypesFilterHashed> back(new cVYROccupantTypesFilterHashed());
    ASSERT_TRUE(_ReadBack(*back, record));
    EXPECT_TRUE(back->IsOccupantTypeIncluded(7));
    // Captured around this one read, so the log holds what the refusal wrote.
    testing::internal::CaptureStderr();
    // The four bytes after the versions are the count 0x7fffffff, over two billion, while a single
    // id follows. The read has to fail on the count.
    EXPECT_FALSE(_ReadBack(*back, {3, 0, 3, 0, 0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0}));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("stored type count too large"), std::string::npos) << log;
}
