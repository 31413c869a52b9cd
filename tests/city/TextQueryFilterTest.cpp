/*
 * Builds filters from query text and checks what the words do to the search box, types, groups and
 * levels. Each test goes through _Filter, so a case is mostly a text and the state expected after
 * SetSpecification. One test hands the box to a real occupant manager to show box and filter at
 * work in a search, and the last checks how little of a filter reaches its record.
 */
#include "city/cVYRTextQueryOccupantFilter.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/city/OccupantFixture.h"
#include "tests/resdb/PersistObjects.h"

#include <limits>

namespace
{

using cFilter = cKWRefPtr<cVYRStringSpecificationOccupantFilter>;

// Marks an open side: -kHuge as a minimum, kHuge as a maximum. The reset box holds -kHuge in both
// corners, so it finds nothing rather than everything.
constexpr Float32 kHuge = std::numeric_limits<Float32>::max();

cFilter _Filter(const char* text)
{
    cFilter filter(static_cast<cVYRStringSpecificationOccupantFilter*>(
        static_cast<cIVYROccupantFilter*>(cVYRStringSpecificationOccupantFilter::Create())));
    filter->SetSpecification(text);
    return filter;
}

std::vector<Float32> _Box(const cVYRStringSpecificationOccupantFilter& filter)
{
    // Joins x, y, z of the minimum and then of the maximum, so that one comparison covers all six
    // values.
    std::vector<Float32> box(filter.GetMinimum(), filter.GetMinimum() + 3);
    box.insert(box.end(), filter.GetMaximum(), filter.GetMaximum() + 3);
    return box;
}

} // namespace

using TextQueryFilter = cOccupantTest;

TEST_F(TextQueryFilter, BoxWordsSetTheRegionAndTheLastOneWins)
{
    struct sCase
    {
        const char* text;
        std::vector<Float32> box;
    };
    // A number counts only once a space ends it, so "Position:100 200" without the last space
    // gives z 0. Cells are multiplied by 16: cell 3 gives 48. 2147483648 is one more than a signed
    // 32-bit integer holds, while -2147483648 just fits.
    const std::vector<sCase> cases = {
        {"", {-kHuge, -kHuge, -kHuge, -kHuge, -kHuge, -kHuge}},
        {"\"Position:100 200 \"", {100, -kHuge, 200, 100, kHuge, 200}},
        {"\"Position:100 200\"", {100, -kHuge, 0, 100, kHuge, 0}},
        {"\"Rect:1 2 3 4 \"", {1, -kHuge, 2, 3, kHuge, 4}},
        {"\"BBox:1 2 3 4 5 6 \"", {1, 2, 3, 4, 5, 6}},
        {"\"Rect:1 2 3 4 \" \"bbox:-1 -2 -3 4 5 6 \"", {-1, -2, -3, 4, 5, 6}},
        {"\"Cell:2 3 \"", {32, -kHuge, 48, 32, kHuge, 48}},
        {"\"CellRect:1 2 3 4 \"", {16, -kHuge, 32, 48, kHuge, 64}},
        // An overflowing number leaves the box as it was.
        {"\"Rect:1 2 3 4 \" \"Rect:99999999999 0 0 0 \"", {1, -kHuge, 2, 3, kHuge, 4}},
        {"\"Position:2147483648 0 \"", {-kHuge, -kHuge, -kHuge, -kHuge, -kHuge, -kHuge}},
        {"\"Position:-2147483648 0 \"", {-2147483648.0f, -kHuge, 0, -2147483648.0f, kHuge, 0}},
    };
    for (const sCase& test : cases)
        EXPECT_EQ(_Box(*_Filter(test.text)), test.box) << test.text;
}

TEST_F(TextQueryFilter, NamesGroupsAndLevelsMatchByPrefix)
{
    // A hexadecimal word names a group by number. 0xZZ and "nothing" add nothing and do not stop
    // the words around them.
    cFilter filter = _Filter("PowerPoles powerline building 0x4208 0xZZ SubwayLevel nothing");
    EXPECT_EQ(filter->GetTypes(),
              (std::vector<Uint32>{kVYROccupantTypePowerPole, kVYROccupantTypePowerLine,
                                   kVYROccupantTypeBuilding}));
    EXPECT_EQ(filter->GetGroups(), std::vector<Uint32>{0x4208});
    EXPECT_EQ(filter->GetLevels(), std::vector<Uint32>{2});

    std::string many;
    for (int i = 0; i < 64; ++i)
        many += "x ";
    // Words past the 64th are not read. substr(2) below drops one filler of two characters, which
    // makes Fire the 64th word, and it counts.
    EXPECT_TRUE(_Filter((many + "Fire").c_str())->GetTypes().empty()) << "the 65th word";
    EXPECT_EQ(_Filter((many.substr(2) + "Fire").c_str())->GetTypes(),
              std::vector<Uint32>{kVYROccupantTypeFire});
}

TEST_F(TextQueryFilter, AcceptsTypesGroupsAndLevelsTogether)
{
    cFilter filter = _Filter("0x4208 SubwayLevel");
    cKWRefPtr<cTestOccupant> subway(new cTestOccupant());
    cKWRefPtr<cTestOccupant> surface(new cTestOccupant());
    SetPropertyUint32Array(subway->GetPropertyHolder(), kVYROccupantGroupsProperty, {0x4208});
    SetPropertyUint32Array(surface->GetPropertyHolder(), kVYROccupantGroupsProperty, {0x4209});
    EXPECT_TRUE(filter->IsOccupantIncluded(subway));
    EXPECT_FALSE(filter->IsOccupantIncluded(surface));
    EXPECT_FALSE(_Filter("Prop")->IsOccupantIncluded(subway));
    EXPECT_TRUE(_Filter("")->IsOccupantIncluded(surface));
}

TEST_F(TextQueryFilter, ThePositionSelectsBoxesAroundTheVerticalLine)
{
    cKWRefPtr<cVYROccupantManager> manager = MakeManager();
    // The line stands at x 100, z 200. The first box spans x 90 to 110 and holds it; the second
    // begins exactly at x 100.
    cKWRefPtr<cTestOccupant> around(new cTestOccupant(90, 190, 110, 210));
    cKWRefPtr<cTestOccupant> touching(new cTestOccupant(100, 190, 120, 210));
    around->SetType(kVYROccupantTypeBuilding);
    touching->SetType(kVYROccupantTypeBuilding);
    manager->InsertOccupant(around, 0);
    manager->InsertOccupant(touching, 0);
    cFilter filter = _Filter("\"Position:100 200 \" building");
    cVYROccupantRefList list;
    EXPECT_FALSE(filter->GetMatchingOccupants(list, 10)) << "no city, no manager";
    ASSERT_TRUE(manager->GetOccupants(list, filter->GetMinimum(), filter->GetMaximum(), filter,
                                      0xFFFFFFFF));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front(), around.get()) << "a box that only touches the line is not found";
    list.clear();
    // The temporary filters live until the whole call ends, so the corner pointers taken from them
    // stay valid during the search.
    EXPECT_TRUE(manager->GetOccupants(list, _Filter("")->GetMinimum(), _Filter("")->GetMaximum(),
                                      nullptr, 10));
    EXPECT_TRUE(list.empty()) << "the reset box finds nothing";
    manager->Shutdown();
}

TEST_F(TextQueryFilter, StoresOnlyItsVersion)
{
    cFilter filter = _Filter("Prop \"Cell:1 1 \"");
    cPersistBytesWriteStream out(true);
    ASSERT_TRUE(filter->Write(out));
    // The record is the number 1 in two bytes, low byte first. Words and box are not in it, so a
    // filter read back has no types.
    EXPECT_EQ(out.bytes, (std::vector<Uint8>{1, 0}));
    cFilter back = _Filter("");
    cPersistBytesReadStream in(out.bytes, true);
    EXPECT_TRUE(back->Read(in));
    EXPECT_TRUE(back->GetTypes().empty());
    cPersistBytesReadStream other(std::vector<Uint8>{2, 0}, true);
    EXPECT_FALSE(back->Read(other));
}
