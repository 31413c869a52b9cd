/*
 * Feeds small VYRPATHS texts to the path text reader and checks what ends up in the set: records
 * found by key, set flags and stop points. Most tests join a version line and a body, read the
 * text into a fresh set and then query that set, so a wrong line order in a text shows up as a
 * missing key or a refusal. The later tests reach the same sets by other ways: through the
 * factory, through Clone, and through the resource manager, where the text comes from a served
 * segment and a finished set is shared between callers.
 */
#include "PathResources.h"
#include "PathStandIns.h"

#include "automata/paths/cVYRPathInfoFactory.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "resdb/cIKWPersistResource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// The size is passed along with the data, so the reader need not look for a terminating zero. The
// traffic side matters to the texts with stop points; the others keep the default.
bool ReadPaths(cVYRPathInfo& info, const std::string& text, bool rightHand = true)
{
    return VYRReadPathInfoText(info, text.data(), text.size(), rightHand);
}

// One type 1 path from side 0 to side 2 in the given version's layout.
std::string OnePath(const std::string& version, const std::string& body)
{
    return "VYRPATHS\n" + version + "\n" + body;
}

// After the version line a 1.0 body gives the path count, the 3D flag, and then for each path its
// type, number, entry side, exit side, point count and points. Here that is one flat type 1 path,
// number 0, from side 0 to side 2, with two points 16 apart.
const char* const kPathTextStraight = "1\n0\n1\n0\n0\n2\n2\n-8,0,0\n8,0,0\n";

} // namespace

// Each text is a whole file, and the reader's answer is the one thing checked; the tests below
// look at the stored records.
TEST(PathInfoText, AcceptsAndRefusesLineByLine)
{
    struct sCase
    {
        const char* name;
        std::string text;
        bool ok;
    };
    // The type and number must differ from path to path, as a repeated key makes the reader refuse
    // the text. Path 999, for example, gets type 1 + 999 / 256 = 4 and number 999 % 256 = 231.
    const std::string paths1000 = [] {
        std::string text = "VYRPATHS\n1.0\n1000\n0\n";
        for (int i = 0; i < 1000; ++i)
            text += std::to_string(1 + i / 256) + "\n" + std::to_string(i % 256) +
                    "\n0\n2\n1\n0,0,0\n";
        return text;
    }();
    std::string paths1001 = paths1000;
    // The first "1000" in the text is the path count, because the version line before it reads
    // 1.0, so the replacement touches no path.
    paths1001.replace(paths1001.find("1000"), 4, "1001");
    // Reading the bodies by line position shows which value a case breaks: "side 511" sits in the
    // exit line, "side 256" in the entry line. The text with "comments anywhere" also ends without
    // a line break and is still accepted. In "length past the float range" both 3e38 values fit
    // below FLT_MAX, about 3.4e38, but the 6e38 between them does not. The two paths under
    // "duplicate path key" share type 1, number 7 and sides 0 to 2; their different points do not
    // make them distinct.
    const sCase cases[] = {
        {"version 1.0", OnePath("1.0", kPathTextStraight), true},
        {"magic with a trailing space", "VYRPATHS \n1.0\n0\n0\n", false},
        {"magic in lower case", "vyrpaths\n1.0\n0\n0\n", false},
        {"CR LF lines", "VYRPATHS\r\n1.0\r\n1\r\n0\r\n1\r\n0\r\n0\r\n2\r\n1\r\n1,2,3\r\n", true},
        {"comments anywhere", "-- head\nVYRPATHS\n--x\n1.0\n1\n0\n1\n--n\n0\n0\n2\n1\n0,0,0", true},
        {"empty value line", "VYRPATHS\n1.0\n1\n0\n1\n\n0\n2\n1\n0,0,0\n", false},
        {"missing last line", "VYRPATHS\n1.0\n1\n0\n1\n0\n0\n2\n1\n", false},
        {"side 255", OnePath("1.0", "1\n0\n1\n0\n255\n2\n1\n0,0,0\n"), true},
        {"side 4", OnePath("1.0", "1\n0\n1\n0\n4\n2\n1\n0,0,0\n"), false},
        {"side -1", OnePath("1.0", "1\n0\n1\n0\n-1\n2\n1\n0,0,0\n"), false},
        // Checked on the whole value, not on its low byte.
        {"side 256", OnePath("1.0", "1\n0\n1\n0\n256\n2\n1\n0,0,0\n"), false},
        {"side 511", OnePath("1.0", "1\n0\n1\n0\n0\n511\n1\n0,0,0\n"), false},
        {"type 0", OnePath("1.0", "1\n0\n0\n0\n0\n2\n1\n0,0,0\n"), false},
        {"type 8", OnePath("1.0", "1\n0\n8\n0\n0\n2\n1\n0,0,0\n"), false},
        {"type 257", OnePath("1.0", "1\n0\n257\n0\n0\n2\n1\n0,0,0\n"), false},
        {"no points", OnePath("1.0", "1\n0\n1\n0\n0\n2\n0\n"), false},
        {"more points than the record holds", OnePath("1.0", "1\n0\n1\n0\n0\n2\n9\n0,0,0\n"),
         false},
        {"huge point count", OnePath("1.0", "1\n0\n1\n0\n0\n2\n4294967295\n0,0,0\n"), false},
        {"coordinate past the float range", OnePath("1.0", "1\n0\n1\n0\n0\n2\n1\n1e999,0,0\n"),
         false},
        {"coordinate just past FLT_MAX", OnePath("1.0", "1\n0\n1\n0\n0\n2\n1\n0,0,3.5e38\n"),
         false},
        // Finite points whose distance has no 32-bit length.
        {"length past the float range",
         OnePath("1.0", "1\n0\n1\n0\n0\n2\n2\n-3e38,0,0\n3e38,0,0\n"), false},
        {"1000 paths", paths1000, true},
        {"1001 paths", paths1001, false},
        {"1001 stop points", "VYRPATHS\n1.1\n0\n1001\n0\n", false},
        {"duplicate path key", OnePath("1.0", "2\n0\n1\n7\n0\n2\n1\n0,0,0\n1\n7\n0\n2\n1\n1,0,0\n"),
         false},
        {"stop point of kind 3", "VYRPATHS\n1.1\n0\n1\n0\n3\n1\n0\n0\n2\n0,0,0\n", false},
    };
    for (const sCase& c : cases)
    {
        // Many of the texts use the same path key, so a shared set would let one case affect the
        // next.
        const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
        EXPECT_EQ(ReadPaths(*info, c.text), c.ok) << c.name;
    }
}

TEST(PathInfoText, VersionsDecideWhichLinesFollow)
{
    // 1.0: no stop-point count, no flags; 1.1: the count; 1.2: the count and the flags.
    const cKWRefPtr<cVYRPathInfo> v10 = MakePathSet();
    ASSERT_TRUE(ReadPaths(*v10, OnePath("1.0", kPathTextStraight)));
    const cKWRefPtr<cVYRPathInfo> v11 = MakePathSet();
    // The 1.1 header is path count, stop point count, 3D flag, here 1, 1, 1. Stop points come
    // after the paths, each as kind, type, number, entry, exit and a single point without a point
    // count.
    ASSERT_TRUE(ReadPaths(*v11, "VYRPATHS\n1.1\n1\n1\n1\n1\n0\n0\n2\n1\n2,0,0\n"
                                "1\n1\n0\n0\n2\n5,6,7\n"));
    const cKWRefPtr<cVYRPathInfo> v12 = MakePathSet();
    // The header is 1, 0, 0. The flags line, 0x1ff, stands between the exit side and the point
    // count.
    ASSERT_TRUE(ReadPaths(*v12, "VYRPATHS\n1.2\n1\n0\n0\n1\n0\n0\n2\n0x1ff\n1\n2,0,0\n"));

    const cVYRPathRecord* straight = v10->FindPath(PathKey(1, 0, 2), nullptr);
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(v10->Is3D());
    EXPECT_FLOAT_EQ(straight->length, 16.0f);
    // A 1.0 text has no flags line, so the record's flags stay 0.
    EXPECT_EQ(straight->flags, 0);

    EXPECT_TRUE(v11->Is3D());
    // Type 0 asks for stop points of any type. The text has one of type 1, so 0 and 1 answer yes
    // and 2 answers no.
    EXPECT_TRUE(v11->HasStopPoints(0));
    EXPECT_TRUE(v11->HasStopPoints(1));
    EXPECT_FALSE(v11->HasStopPoints(2));
    cVYRPathPoint stop;
    ASSERT_TRUE(v11->GetStopPoint(stop, VYRMakePathKey(kVYRPathKindStop, 1, 0, 2, 0)));
    // The text's 5,6,7 is turned into the game's axes: the third value becomes the height y, and
    // the second becomes z with its sign changed.
    EXPECT_FLOAT_EQ(stop.x, 5);
    EXPECT_FLOAT_EQ(stop.y, 7);
    EXPECT_FLOAT_EQ(stop.z, -6);

    // Flags above 255 keep their low byte.
    EXPECT_FALSE(v12->Is3D());
    const cVYRPathRecord* flagged = v12->FindPath(PathKey(1, 0, 2), nullptr);
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->flags, 0xff);
}

TEST(PathInfoText, NumbersPointsAndDuplicates)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
    // Number 12ab is hexadecimal and above 255 (its low byte, 0xab, is kept); 0x1ff keeps 0xff.
    ASSERT_TRUE(ReadPaths(*info, OnePath("1.0", "3\n0\n"
                                                "1\n12ab\n0\n2\n4\n3,5,1\n3,5,1\n7\n1,2\n"
                                                "1\n0x1ff\n1\n3\n1\n,,\n"
                                                "1\n3\n255\n255\n2\n0,0,0\n0,0,0.000001\n")));
    // PathKey takes type, entry, exit, number, while the text puts the number before the sides.
    const cVYRPathRecord* axes = info->FindPath(PathKey(1, 0, 2, 0xab), nullptr);
    ASSERT_NE(axes, nullptr);
    // (3, 1, -5), the repeat dropped, "7" is (0, 7, 0), "1,2" is (1, 2, 0).
    ASSERT_EQ(axes->points.size(), 3u);
    // In these three lines the last value given is the height: 1 in "3,5,1", 7 in "7" and 2 in
    // "1,2". With fewer than three values z stays 0.
    EXPECT_EQ(axes->points[0].x, 3);
    EXPECT_EQ(axes->points[0].y, 1);
    EXPECT_EQ(axes->points[0].z, -5);
    EXPECT_EQ(axes->points[1].x, 0);
    EXPECT_EQ(axes->points[1].y, 7);
    EXPECT_EQ(axes->points[1].z, 0);
    EXPECT_EQ(axes->points[2].x, 1);
    EXPECT_EQ(axes->points[2].y, 2);
    EXPECT_EQ(axes->points[2].z, 0);
    // This path's point line is ",,": empty coordinates are accepted, unlike an empty line.
    ASSERT_NE(info->FindPath(PathKey(1, 1, 3, 0xff), nullptr), nullptr);
    // A point within 0.00001 of the one before adds nothing.
    const cVYRPathRecord* near = info->FindPath(PathKey(1, 255, 255, 3), nullptr);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->points.size(), 1u);
    // One point is left after the near repeat is dropped, so there is no distance to add up.
    EXPECT_EQ(near->length, 0.0f);
}

TEST(PathInfoText, TypeTwoPathsGainReversedTwins)
{
    const cKWRefPtr<cVYRPathInfo> alone = MakePathSet();
    // This is type 2, number 0, sides 0 to 2, with flags 1. The twin swaps the sides and reverses
    // the points, but keeps the length and the flags.
    ASSERT_TRUE(ReadPaths(*alone, OnePath("1.2", "1\n0\n0\n2\n0\n0\n2\n1\n2\n-8,0,0\n8,0,0\n")));
    const cVYRPathRecord* twin = alone->FindPath(PathKey(2, 2, 0, 0), nullptr);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->points.front().x, 8);
    EXPECT_EQ(twin->points.back().x, -8);
    EXPECT_FLOAT_EQ(twin->length, 16);
    EXPECT_EQ(twin->flags, 1);

    // With 2 to 0 number 0 taken the twin gets number 1; the file's own 2-to-0 path gets its
    // twin 0 to 2 numbered 1, and twins get no twins of their own.
    const cKWRefPtr<cVYRPathInfo> taken = MakePathSet();
    ASSERT_TRUE(ReadPaths(*taken, OnePath("1.0", "2\n0\n2\n0\n0\n2\n1\n1,0,0\n"
                                                 "2\n0\n2\n0\n1\n2,0,0\n")));
    // Two paths come from the text and two are twins. If twins were twinned in turn, the map would
    // hold more.
    EXPECT_EQ(taken->GetPathMap().size(), 4u);
    ASSERT_NE(taken->FindPath(PathKey(2, 2, 0, 1), nullptr), nullptr);
    // The x value tells whose twin this is: 1 comes from the path 0 to 2, 2 from the path 2 to 0.
    // Reversing a single point leaves it unchanged.
    EXPECT_EQ(taken->FindPath(PathKey(2, 2, 0, 1), nullptr)->points[0].x, 1);
    EXPECT_EQ(taken->FindPath(PathKey(2, 0, 2, 1), nullptr)->points[0].x, 2);

    // Number 26 has no number after it to try.
    const cKWRefPtr<cVYRPathInfo> last = MakePathSet();
    // Both directions use number 26, so each twin finds its key taken. The twins are left out, yet
    // the read still succeeds.
    ASSERT_TRUE(ReadPaths(*last, OnePath("1.0", "2\n0\n2\n26\n0\n2\n1\n1,0,0\n"
                                                "2\n26\n2\n0\n1\n2,0,0\n")));
    EXPECT_EQ(last->GetPathMap().size(), 2u);
}

TEST(PathInfoText, StopPointsFollowTheTrafficSide)
{
    // Three stop points share type, number and sides. Their kinds are 1, 2, 1 and their x values
    // 1, 2, 3, so x tells which one was stored where.
    const std::string text = "VYRPATHS\n1.1\n0\n3\n0\n"
                             "1\n1\n0\n0\n2\n1,0,0\n"
                             "2\n1\n0\n0\n2\n2,0,0\n"
                             "1\n1\n0\n0\n2\n3,0,0\n";
    const Uint32 stopKey = VYRMakePathKey(kVYRPathKindStop, 1, 0, 2, 0);
    const Uint32 otherKey = VYRMakePathKey(kVYRPathKindOtherStop, 1, 0, 2, 0);
    for (const bool rightHand : {true, false})
    {
        const cKWRefPtr<cVYRPathInfo> info = MakePathSet();
        ASSERT_TRUE(ReadPaths(*info, text, rightHand));
        // The repeated stop point is dropped and the first kept.
        ASSERT_EQ(info->GetPathMap().size(), 2u);
        // The stop kind in the key means "in force", not the kind written in the text. With
        // right-hand traffic kind 1 is in force; with left-hand traffic kind 2 takes that key and
        // kind 1 moves to the other one.
        const Float32 inForce = rightHand ? 1.0f : 2.0f;
        const Float32 other = rightHand ? 2.0f : 1.0f;
        EXPECT_EQ(info->FindPath(stopKey, nullptr)->points[0].x, inForce) << rightHand;
        EXPECT_EQ(info->FindPath(otherKey, nullptr)->points[0].x, other) << rightHand;
    }
}

TEST(PathInfoFactory, MakesSetsOfItsTypeOnly)
{
    const cKWRefPtr<cIKWUnknown> made(cVYRPathInfoFactory::Create());
    auto* factory = static_cast<cVYRPathInfoFactory*>(
        static_cast<cIKWPersistResourceFactory*>(made.get()));
    // Starting from a pointer that is not null lets the checks below prove that a failed call
    // clears it.
    void* out = &out;
    EXPECT_FALSE(factory->CreateInstance(0x12345678, kVYRPathInfoIID, &out));
    EXPECT_EQ(out, nullptr);
    out = &out;
    // Here the resource type is right and the interface id is wrong; the call above had it the
    // other way round.
    EXPECT_FALSE(factory->CreateInstance(kVYRPathInfoResourceType, 1, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(factory->CreateInstance(kVYRPathInfoResourceType, kVYRPathInfoIID, &out));
    cKWRefPtr<cIVYRPathInfo> info;
    // Attach takes over the reference that CreateInstance handed out instead of adding one. The
    // cast must name the interface that was asked for, because the pointer came back as void*.
    info.Attach(static_cast<cIVYRPathInfo*>(out));
    EXPECT_FALSE(factory->WriteResourceData(nullptr, nullptr));

    // Only the path face and the resource face answer, not the base id.
    void* face = &face;
    EXPECT_FALSE(info->QueryInterface(1, &face));
    EXPECT_EQ(face, nullptr);
    ASSERT_TRUE(info->QueryInterface(kKWPersistResourceIID, &face));
    // A successful QueryInterface hands out a reference of its own, which has to be given back
    // here.
    static_cast<cIKWPersistResource*>(face)->Release();
}

TEST(PathInfo, CloneCopiesRecordsFlagsAndStopTypesWithANewKey)
{
    const cKWRefPtr<cVYRPathInfo> info = MakePathSet(true);
    info->SetKey({kVYRPathInfoResourceType, 1, 2});
    // The points are 3 apart in x and 4 in z, which gives the length of 5 checked on the clone.
    AddTestPath(*info, PathKey(1, 0, 2), {{0, 0, 0}, {3, 0, 4}});
    ASSERT_TRUE(info->AddStopPointByParts({1, 2, 3}, 4, 0, 2, 0, false));
    // A stop point key can be taken once; a second point for it is refused.
    EXPECT_FALSE(info->AddStopPointByParts({9, 9, 9}, 4, 0, 2, 0, false));
    cKWRefPtr<cIVYRPathInfo> copy;
    copy.Attach(info->Clone());
    auto* clone = dynamic_cast<cVYRPathInfo*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // A count of 1 shows that Attach added no reference to the one Clone returned.
    EXPECT_EQ(clone->GetRefCount(), 1u);
    // The source was given a key above, but the clone's type is still 0, so the key does not
    // travel with the copy.
    EXPECT_EQ(clone->GetType(), 0u);
    EXPECT_EQ(clone->GetFlags(), kVYRPathInfoFlag3D | kVYRPathInfoFlagStops);
    // The stop types are indexed by path type, here the 4 passed to AddStopPointByParts.
    EXPECT_EQ(clone->GetStopTypes()[4], 1);
    EXPECT_FLOAT_EQ(clone->GetPathLength(PathKey(1, 0, 2)), 5.0f);
    // The copy is separate from the set it came from.
    clone->Translate(1, 0, 0);
    EXPECT_EQ(info->FindPath(PathKey(1, 0, 2), nullptr)->points[0].x, 0);
}

TEST(PathInfoFactory, SetsComeCachedFromTheResourceManagerAndNeverHalfRead)
{
    cExemplarServices services;
    ServePathSets(services);
    const cKWPersistResourceKey good{kVYRPathInfoResourceType, kVYRPathInfoGroup, 0x1234};
    const cKWPersistResourceKey bad{kVYRPathInfoResourceType, kVYRPathInfoGroup, 0x1235};
    services.segment->Put(good, TextBytes(OnePath("1.0", kPathTextStraight)));
    // The second path's point count is more than the record holds.
    services.segment->Put(bad, TextBytes(OnePath("1.0", "2\n0\n1\n0\n0\n2\n1\n0,0,0\n"
                                                        "1\n0\n0\n3\n9\n")));

    const cKWRefPtr<cIVYRPathInfo> first = services.Get<cIVYRPathInfo>(good, kVYRPathInfoIID);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->FindPath(PathKey(1, 0, 2), nullptr), nullptr);
    const cKWRefPtr<cIVYRPathInfo> second = services.Get<cIVYRPathInfo>(good, kVYRPathInfoIID);
    // The same pointer both times shows that the second request was served from the cache and not
    // read again.
    EXPECT_EQ(first.get(), second.get());

    // The half-read set is released (a leak would show at exit) and a later ask fails too.
    EXPECT_EQ(services.Get<cIVYRPathInfo>(bad, kVYRPathInfoIID), nullptr);
    EXPECT_EQ(services.Get<cIVYRPathInfo>(bad, kVYRPathInfoIID), nullptr);
}
