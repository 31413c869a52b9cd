/*
 * Checks the occupant filter of a data map view: how it decides about an occupant, how it is built
 * from a view's properties, how it is saved and read back, and how it is made by class id. A
 * decision starts from the type list and the invert flag. Network pieces must also pass the group
 * flag, turned by the secondary ids, and an ungrown lot building follows the default flag instead.
 * Cases share no filter: a new one is made for each, so no list or flag carries over to the next.
 * The byte helpers serve the hand-built save records.
 */
#include "gameui/datamap/cVYRMapViewOccupantFilter.h"

#include "city/cVYRCOMDirector.h"
#include "gameui/datamap/cVYRWinMapView.h"
#include "networks/VYRNetworkTypes.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/resdb/SaveFileRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

cKWRefPtr<cVYRMapViewOccupantFilter> MapFilter()
{
    // The cast goes to the interface first and then down to the class, so the compiler can apply
    // any offset between the two.
    return cKWRefPtr<cVYRMapViewOccupantFilter>(static_cast<cVYRMapViewOccupantFilter*>(
        static_cast<cIVYROccupantFilter*>(cVYRMapViewOccupantFilter::Create())));
}

// The record's words in the stream's byte order.
void Put16(std::vector<Uint8>& bytes, Uint16 v)
{
    // Low byte first: 0x0102 goes out as 02 01. The cast to Uint8 drops the higher bits, so no
    // mask is needed.
    bytes.push_back(Uint8(v));
    bytes.push_back(Uint8(v >> 8));
}
void Put32(std::vector<Uint8>& bytes, Uint32 v)
{
    // The shifts are 0, 8, 16 and 24, so 0x40000000 goes out as 00 00 00 40.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(Uint8(v >> (8 * i)));
}

} // namespace

TEST(DataMapFilter, MatchesByTheListedTypesAndTheInvertFlag)
{
    // The two ungrown cases are set so that the list alone would give the opposite answer. An
    // empty list that is not inverted accepts nothing, yet true is expected; a list holding
    // 0x497f6d9d accepts it, yet false is expected. Only defaultFlag explains both.
    struct sCase
    {
        const char* what;
        std::vector<Uint32> types;
        bool invert;
        bool defaultFlag;
        Uint32 occupantType;
        bool matches;
    } cases[] = {
        {"an empty list inverted takes every building", {}, true, true, 0x1234, true},
        {"a listed type inverted is left out", {0x1234}, true, true, 0x1234, false},
        {"a listed type", {0x1234}, false, true, 0x1234, true},
        {"an unlisted type", {0x1234}, false, true, 0x99, false},
        // The definition's order is not the search's: the list is kept sorted.
        {"a type listed out of order", {0x30, 0x10, 0x20}, false, true, 0x10, true},
        {"the last of an unordered list", {0x30, 0x10, 0x20}, false, true, 0x30, true},
        // A lot building without a grown lot (no lots here) falls to the default flag.
        {"an ungrown lot building, default on", {}, false, true, 0x497f6d9d, true},
        {"an ungrown lot building, default off", {0x497f6d9d}, false, false, 0x497f6d9d, false},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRMapViewOccupantFilter> filter = MapFilter();
        // Types go in in the case's own order, so keeping the list sorted is left to
        // AddOccupantType.
        for (const Uint32 type : c.types)
            filter->AddOccupantType(type);
        filter->SetInvert(c.invert);
        filter->SetDefaultFlag(c.defaultFlag);
        cKWRefPtr<cTestOccupant> occupant(new cTestOccupant());
        occupant->SetType(c.occupantType);
        EXPECT_EQ(filter->IsOccupantIncluded(occupant.get()), c.matches) << c.what;
    }
    // A null occupant must be answered with false and not be dereferenced, even by a filter with
    // nothing set.
    EXPECT_FALSE(MapFilter()->Matches(nullptr));
}

// Network pieces pass by the group flag, turned by the first listed network type they carry:
// a view grouped as by default shows roads and hides pipes and subways.
TEST(DataMapFilter, NetworkPiecesPassByTheGroupFlagTurnedByTheirListedTypes)
{
    // The result is the group flag, flipped once if the piece carries a listed id. With the flag
    // on, a pipe flips true to false; with it off, a listed pipe flips false to true. A pipe and a
    // subway together would come back to true if both flipped it, so that case pins the single
    // flip.
    struct sCase
    {
        const char* what;
        bool group;
        std::vector<Uint32> ids;
        std::vector<Uint32> carried;
        bool matches;
    } cases[] = {
        {"a road under the default grouping", true, {4, 7}, {kVYRNetworkRoad}, true},
        {"a pipe under the default grouping", true, {4, 7}, {kVYRNetworkPipe}, false},
        {"a subway under the default grouping", true, {4, 7}, {kVYRNetworkSubway}, false},
        {"a road with a pipe under it", true, {4, 7}, {kVYRNetworkRoad, kVYRNetworkPipe}, false},
        // Only the first carried id turns the flag: a piece of both is not turned back.
        {"a pipe and a subway", true, {4, 7}, {kVYRNetworkPipe, kVYRNetworkSubway}, false},
        {"a road, no grouping", false, {}, {kVYRNetworkRoad}, false},
        {"a pipe, no group flag but listed", false, {4}, {kVYRNetworkPipe}, true},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRMapViewOccupantFilter> filter = MapFilter();
        // An empty inverted list accepts every type, which leaves the group test alone to decide
        // these cases.
        filter->SetInvert(true);
        filter->SetGroupFlag(c.group);
        for (const Uint32 id : c.ids)
            filter->AddSecondaryId(id);
        cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
        for (const Uint32 type : c.carried)
            piece->SetFlags(VYRNetworkTypeBit(type));
        // The group rule is meant for this type, so a piece reporting another one would make the
        // next check meaningless.
        ASSERT_EQ(piece->GetOccupantType(), kVYROccupantTypeNetwork);
        EXPECT_EQ(filter->IsOccupantIncluded(piece.get()), c.matches) << c.what;
    }
    // A listed network type rejects a piece before the group test can take it back.
    cKWRefPtr<cVYRMapViewOccupantFilter> listed = MapFilter();
    listed->AddOccupantType(kVYROccupantTypeNetwork);
    listed->SetInvert(true);
    listed->SetGroupFlag(true);
    listed->AddSecondaryId(4);
    cKWRefPtr<cVYRNetworkOccupant> pipe(new cVYRNetworkOccupant());
    pipe->SetFlags(VYRNetworkTypeBit(kVYRNetworkPipe));
    EXPECT_FALSE(listed->IsOccupantIncluded(pipe.get()));
}

TEST(DataMapFilter, ADefinitionBuildsItsFilterWithTheDefaults)
{
    // An absent property differs from one set to 0, hence ints with -1 in place of bools. The
    // default for invert depends on the types: without a list the filter is inverted and takes
    // everything, with a list it is not and takes what is listed. An explicit invert overrides
    // that, as the third case shows.
    struct sCase
    {
        const char* what;
        std::vector<Uint32> types;
        int invert;    // -1 absent
        int noDefault; // -1 absent
        int grouping;  // -1 absent
        int display;   // -1 absent
        // The list as the filter stores it, sorted and without zeros: {5, 0, 3} becomes {3, 5}.
        std::vector<Uint32> expectTypes;
        bool expectInvert, expectDefault, expectGroup;
        // The ids tell the grouping modes apart: mode 1 gives {4, 7}, mode 2 {4} and mode 3 {7}.
        // The group flag is true in all of them, so it could not.
        std::vector<Uint32> expectIds;
    } cases[] = {
        {"nothing given: inverted, grouped by the display mode 1",
         {},
         -1,
         -1,
         -1,
         -1,
         {},
         true,
         true,
         true,
         {4, 7}},
        {"types given: not inverted, zeros skipped",
         {5, 0, 3},
         -1,
         -1,
         -1,
         -1,
         {3, 5},
         false,
         true,
         true,
         {4, 7}},
        {"invert and no default", {5}, 1, 1, -1, -1, {5}, true, false, true, {4, 7}},
        {"grouping 1 is mode 3", {}, -1, -1, 1, -1, {}, true, true, true, {7}},
        {"grouping 2 is mode 2", {}, -1, -1, 2, -1, {}, true, true, true, {4}},
        {"grouping from display mode 1 (mode 3)", {}, -1, -1, -1, 1, {}, true, true, true, {7}},
        {"an unknown grouping is mode 1", {}, -1, -1, 9, -1, {}, true, true, true, {4, 7}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cKWPropertyHolder> properties(new cKWPropertyHolder());
        // An empty list writes no property at all, so these cases test a missing list and not an
        // array of length zero.
        if (!c.types.empty())
            SetPropertyUint32Array(properties, 0x4a0b47e0, c.types);
        if (c.invert >= 0)
            SetPropertyBool(properties, 0x4a0b47e1, c.invert != 0);
        if (c.noDefault >= 0)
            SetPropertyBool(properties, 0x4a0b47e2, c.noDefault != 0);
        if (c.grouping >= 0)
            SetPropertyUint32(properties, 0x4a0b47f1, Uint32(c.grouping));
        // The display mode stands in when no grouping is given: display 1 yields the same {7} as
        // grouping 1.
        if (c.display >= 0)
            SetPropertyUint32(properties, 0x4a0b47e3, Uint32(c.display));
        const cKWRefPtr<cVYRMapViewOccupantFilter> filter =
            cVYRWinMapView::MakeViewFilter(properties.get());
        ASSERT_TRUE(filter) << c.what;
        EXPECT_EQ(filter->GetOccupantTypes(), c.expectTypes) << c.what;
        EXPECT_EQ(filter->IsInverted(), c.expectInvert) << c.what;
        EXPECT_EQ(filter->GetDefaultFlag(), c.expectDefault) << c.what;
        EXPECT_EQ(filter->GetGroupFlag(), c.expectGroup) << c.what;
        EXPECT_EQ(filter->GetSecondaryIds(), c.expectIds) << c.what;
    }
}

TEST(DataMapFilter, AWrittenFilterReadsBackAndBadRecordsAreRefused)
{
    cScratchSaveFile file("filter.vyr");
    cKWRefPtr<cVYRMapViewOccupantFilter> written = MapFilter();
    // Added out of order and expected back as 2, 5, 9.
    for (const Uint32 type : {9u, 2u, 5u})
        written->AddOccupantType(type);
    written->AddSecondaryId(7);
    written->SetInvert(true);
    written->SetGroupFlag(true);
    // Set unlike the other two flags, so that reading it from the place of either one would show.
    written->SetDefaultFlag(false);
    ASSERT_TRUE(VYRTestSaveRecord(file.Path(), *written));
    cKWRefPtr<cVYRMapViewOccupantFilter> read = MapFilter();
    ASSERT_TRUE(VYRTestLoadRecord(file.Path(), *read, true));
    EXPECT_EQ(read->GetOccupantTypes(), (std::vector<Uint32>{2, 5, 9}));
    EXPECT_EQ(read->GetSecondaryIds(), std::vector<Uint32>{7});
    EXPECT_TRUE(read->IsInverted());
    EXPECT_TRUE(read->GetGroupFlag());
    EXPECT_FALSE(read->GetDefaultFlag());
    // Written as a number, so a change to the class id constant fails here.
    EXPECT_EQ(read->GetClassID(), 0xca0e3852u);

    // A good record by hand: version 2, types out of order, no ids, five flags, the base's.
    const auto record =
        [](Uint16 version, Uint32 typeCount, std::vector<Uint32> types, size_t flags)
    {
        std::vector<Uint8> bytes;
        Put16(bytes, version);
        // The count is written as given and need not agree with the types that follow, which lets
        // a case claim more words than the record holds.
        Put32(bytes, typeCount);
        for (const Uint32 t : types)
            Put32(bytes, t);
        // The count of secondary ids, zero, so no ids follow it.
        Put32(bytes, 0);
        for (size_t i = 0; i < flags; ++i)
            bytes.push_back(i == 4 ? 1 : 0);
        // Written only after a full set of flags. In a record cut short, these bytes would
        // otherwise be read in place of the missing flags.
        if (flags == 5)
            Put16(bytes, cVYROccupantFilter::kVersion);
        return bytes;
    };
    // The good record takes 2 + 4 + 8 + 4 + 5 + 2 = 25 bytes. The count 0x40000000 is chosen
    // because four bytes for each type make 2^32, which wraps to 0 in 32 bits: a size check done
    // in that width would let it through.
    struct sCase
    {
        const char* what;
        std::vector<Uint8> bytes;
        bool ok;
    } cases[] = {
        {"a good record", record(2, 2, {8, 3}, 5), true},
        {"version 1", record(1, 2, {8, 3}, 5), false},
        {"version 3", record(3, 2, {8, 3}, 5), false},
        {"a count past the bytes left", record(2, 0x40000000, {8, 3}, 5), false},
        {"a count of every word there is", record(2, 0xffffffff, {}, 5), false},
        {"the flags cut short", record(2, 2, {8, 3}, 3), false},
        {"the last flag missing", record(2, 2, {8, 3}, 4), false},
    };
    for (const sCase& c : cases)
    {
        ASSERT_TRUE(VYRTestSetFileRecord(file.Path(), c.bytes)) << c.what;
        cKWRefPtr<cVYRMapViewOccupantFilter> filter = MapFilter();
        // This entry tests both outcomes. A good record must replace it, leaving {3, 8}, and a
        // refused one must leave it alone, even when the types were read before the flags ran out.
        // A reader therefore can't change the filter until the whole record has been accepted.
        filter->AddOccupantType(0x77);
        EXPECT_EQ(VYRTestLoadRecord(file.Path(), *filter), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(filter->GetOccupantTypes(), (std::vector<Uint32>{3, 8})) << c.what;
        else
            EXPECT_EQ(filter->GetOccupantTypes(), std::vector<Uint32>{0x77})
                << c.what << ": a refused record changes nothing";
    }
}

TEST(DataMapFilter, TheGamesDirectorMakesItByClassId)
{
    cKWRefPtr<cIKWSerializableObject> made;
    // Goes through the director and not through Create as MapFilter does, so it fails if the class
    // is not registered under this id. The object must then report the id it was asked for by.
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRMapViewOccupantFilterCID,
                                                   kKWSerializableObjectIID, made.AsPPVoid()));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassID(), kVYRMapViewOccupantFilterCID);
}
