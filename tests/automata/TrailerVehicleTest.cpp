/*
 * Drives a lead vehicle through the life of its trailer chain: asking the manager for trailers,
 * pulling them along a road or freely, reporting the rear, saving and loading, and shutting down.
 * The fixture joins a city, a traffic map and a manager that builds trailers on request, while the
 * lead subclass opens protected state so that a test can also place trailers by hand. Most scenes
 * lie along x at z 50, so expected positions can be worked out by adding and subtracting sizes. A
 * size here is half a length, measured from the vehicle's position to its end.
 */
#include "automata/base/cVYRAutomatonStateRecord.h"
#include "automata/ground/VYRGroundTuning.h"
#include "automata/ground/cVYRGroundAutomataManager.h"
#include "automata/ground/cVYRTrailerVehicle.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRCityGlobals.h"
#include "tests/automata/GroundStandIns.h"
#include "tests/automata/VehicleKindsStandIns.h"
#include "tests/city/ScratchSaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using cTowed = tKindsHandle<cVYRVehicle>;

class cTestLead : public tKindsHandle<cVYRTrailerVehicle>
{
public:
    void SetIndex(Uint32 index) { mSegmentIndex = index; }
    void SetSpawn(Float32 x, Float32 y, Float32 z)
    {
        mSpawnPoint[0] = x;
        mSpawnPoint[1] = y;
        mSpawnPoint[2] = z;
    }
    // Appends a trailer directly, without the manager, the templates or the spacing check. The
    // returned pointer is not counted: after the local reference ends, the lead's list is what
    // keeps the trailer alive, so a test that needs it after Shutdown must take its own reference.
    cTowed* Tow(Float32 size, Float32 x, Float32 z)
    {
        cKWRefPtr<cTowed> trailer(new cTowed());
        trailer->SetSize(size);
        trailer->Place(x, 0.0f, z);
        mTrailers.emplace_back(trailer.get());
        return trailer.get();
    }
    void SetMeasuredSpeed(Float32 speed) { mMeasuredSpeed = speed; }
};

// Makes the trailers the lead asks for, unless told to refuse.
class cTrailerYard : public cVYRGroundAutomataManager
{
public:
    cIVYRAutomaton* CreateAutomaton(Uint32 group, Uint32, const cKWPersistResourceKey&,
                                    const sVYRAutomatonTemplateRecord*, Uint8 priority) override
    {
        // Logged before the refusal below, so that refused requests can be counted too.
        groups.push_back(group);
        priorities.push_back(priority);
        if (refuse)
            return nullptr;
        auto* trailer = new cTowed();
        trailer->SetSize(size);
        // The trailer is handed back with one reference already counted, since no smart pointer
        // here holds it on the way out.
        trailer->AddRef();
        return trailer;
    }
    std::vector<Uint32> groups;
    std::vector<Uint8> priorities;
    bool refuse = false;
    Float32 size = 3.0f;
};

class cTrailerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        city->SetCitySize(1024.0f, 1024.0f);
        city->subsystems[kVYRSubsystemTrafficNetworkMap] = &map;
        city->subsystems[kVYRSubsystemVehicleManager] = yard.get();
        SetVYRCity(city);
        // The tuning is global, so it is put back to its defaults before each test; otherwise
        // values set elsewhere would carry over.
        VYRGetGroundTuning() = sVYRGroundTuning{};
        yard->UseTrafficMap(&map);
        for (cGroundPiece* each : {&older, &piece, &spot})
            map.Add(*each);
        lead->Place(50.0f, 0.0f, 50.0f);
        lead->SetSize(5.0f);
    }
    void TearDown() override
    {
        // The automata go while the map and the city are still in place; only then is the map
        // detached and the city cleared.
        yard->RemoveAllAutomata();
        yard->UseTrafficMap(nullptr);
        ClearVYRCity(city);
    }
    void SetLeadPoint(Float32 x)
    {
        const Float32 point[3] = {x, 0.0f, 50.0f};
        lead->SetPathPoint(point);
    }

    // Before the map, whose records hold the automata that hold them.
    cGroundPiece older{0, 3};
    cGroundPiece piece{1, 3};
    cGroundPiece spot{3, 3};
    cGroundMap map;
    cKWRefPtr<cKindsCity> city{new cKindsCity()};
    cKWRefPtr<cTrailerYard> yard{new cTrailerYard()};
    cKWRefPtr<cTestLead> lead{new cTestLead()};
};

bool TrailerNear(const Float32* a, Float32 x, Float32 y, Float32 z)
{
    return std::fabs(a[0] - x) < 1e-4f && std::fabs(a[1] - y) < 1e-4f && std::fabs(a[2] - z) < 1e-4f;
}

// Finds a 32-bit word stored low byte first, at any offset and not only at multiples of four, and
// returns the size of the buffer when it is absent. The test i + 4 <= size also keeps buffers
// shorter than four bytes from being read. The top byte is widened to Uint32 before the shift,
// because 0x80 or more shifted by 24 does not fit a signed int.
size_t TrailerFind(const std::vector<Uint8>& bytes, Uint32 word)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if ((bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | Uint32(bytes[i + 3]) << 24) == word)
            return i;
    return bytes.size();
}

} // namespace

TEST_F(cTrailerTest, TrailersComeOnePerTickOnceTheChainsEndIsTwoHalfLengthsClear)
{
    cKWRefPtr<cVYROccupantGroup> group(new cVYROccupantGroup());
    group->mTrailerIds = {0x1001, 0x1002, 0x1003};
    lead->ApplyTemplate(group.get());
    ASSERT_EQ(lead->GetTrailerTemplateCount(), 3u);
    EXPECT_EQ(lead->GetTrailKeep(), 4);
    lead->SetPriority(7);
    // Only the path point moves; the lead's position stays at 50. The clearance is therefore
    // measured from the path point to the spawn point, which the first update takes from the
    // position.
    SetLeadPoint(59.0f);
    lead->Update(0, 16.0f);
    EXPECT_TRUE(TrailerNear(lead->GetSpawnPoint(), 50.0f, 0.0f, 50.0f)) << "where it first stood";
    EXPECT_EQ(lead->GetTrailerCount(), 0u) << "9 from the spawn point, below 2 x 5";
    // Exactly 10 from the spawn point is enough, so the limit itself counts as clear.
    SetLeadPoint(60.0f);
    lead->Update(0, 16.0f);
    ASSERT_EQ(lead->GetTrailerCount(), 1u);
    EXPECT_EQ(yard->groups, (std::vector<Uint32>{0x1001}));
    EXPECT_EQ(yard->priorities, (std::vector<Uint8>{7})) << "the lead's option byte";
    cVYRVehicle* first = lead->GetTrailer(0);
    EXPECT_FALSE(first->IsSelfControlled());
    EXPECT_EQ(first->GetAutomatonAhead(), static_cast<cIVYRAutomaton*>(lead.get()));
    Float32 at[3];
    first->GetPosition(at);
    EXPECT_TRUE(TrailerNear(at, 50.0f, 0.0f, 50.0f));

    lead->Update(0, 16.0f);
    EXPECT_EQ(lead->GetTrailerCount(), 1u) << "the new trailer has no path point yet";
    const Float32 near[3] = {55.0f, 0.0f, 50.0f};
    first->SetPathPoint(near);
    lead->Update(0, 16.0f);
    EXPECT_EQ(lead->GetTrailerCount(), 1u) << "5 from the spawn point, below 2 x 3";
    // 56 - 50 = 6 equals 2 x 3. The size that counts is now that of the first trailer, as the end
    // of the chain, and no longer the lead's 5.
    const Float32 clear[3] = {56.0f, 0.0f, 50.0f};
    first->SetPathPoint(clear);
    lead->Update(0, 16.0f);
    ASSERT_EQ(lead->GetTrailerCount(), 2u);
    lead->GetTrailer(1)->SetPathPoint(clear);
    // The first pass brings the third trailer, and giving it a clear path point removes the
    // spacing as a reason to wait. In the passes after that, only the used-up template list can
    // stop a fourth request.
    for (int i = 0; i < 4; ++i)
    {
        lead->Update(0, 16.0f);
        if (lead->GetTrailerCount() == 3)
            lead->GetTrailer(2)->SetPathPoint(clear);
    }
    EXPECT_EQ(lead->GetTrailerCount(), 3u) << "never more than the templates";
    EXPECT_EQ(yard->groups, (std::vector<Uint32>{0x1001, 0x1002, 0x1003}));
}

TEST_F(cTrailerTest, ARefusedTrailerIsAskedForAgainOnTheNextTick)
{
    // The lead's point at 70 is 20 clear of the spawn point, so spacing plays no part here. The
    // same id is logged twice because a refusal does not use up the template.
    lead->AddTrailerTemplate(0x1001);
    SetLeadPoint(70.0f);
    yard->refuse = true;
    lead->Update(0, 16.0f);
    EXPECT_EQ(lead->GetTrailerCount(), 0u);
    yard->refuse = false;
    lead->Update(0, 16.0f);
    EXPECT_EQ(lead->GetTrailerCount(), 1u);
    EXPECT_EQ(yard->groups, (std::vector<Uint32>{0x1001, 0x1001}));

    cKWRefPtr<cTestLead> plain(new cTestLead());
    plain->Place(50.0f, 0.0f, 50.0f);
    // 40 clear of where it stands, so the missing templates are what makes the attach fail.
    const Float32 point[3] = {90.0f, 0.0f, 50.0f};
    plain->SetPathPoint(point);
    plain->Update(0, 16.0f);
    EXPECT_FALSE(plain->AttachNextTrailer()) << "without templates a plain vehicle";
}

TEST_F(cTrailerTest, TheLastTrailerGivesTheRearAndNoneCollidesWithTheLeadAndShutdownLetsGo)
{
    Float32 rear[3];
    // 50 - 5 = 45, with the vehicle facing along +x.
    lead->GetRearPoint(rear);
    EXPECT_TRUE(TrailerNear(rear, 45.0f, 0.0f, 50.0f)) << "half a length behind without trailers";
    lead->AddTrailerTemplate(0x1001);
    lead->AddTrailerTemplate(0x1002);
    lead->SetPath(&spot, 0, nullptr, true);
    lead->Update(0, 16.0f);
    EXPECT_EQ(lead->GetSpawnSegment(), &spot) << "the segment under the chain's end";
    // Own references keep both trailers alive past Shutdown, which empties the lead's list, so
    // their removing flag can still be read.
    cKWRefPtr<cTowed> first(lead->Tow(3.0f, 40.0f, 50.0f));
    cKWRefPtr<cTowed> last(lead->Tow(2.0f, 30.0f, 50.0f));
    // The last trailer decides: 30 - 2 = 28. The first one, at 40, has no say.
    lead->GetRearPoint(rear);
    EXPECT_TRUE(TrailerNear(rear, 28.0f, 0.0f, 50.0f));

    cKWRefPtr<cTowed> stranger(new cTowed());
    // All three get the collide flag, so a false answer below comes from belonging to the chain
    // and not from a missing flag. The stranger shows that the flag alone lets a collision
    // through.
    for (cIVYRAutomaton* other : {static_cast<cIVYRAutomaton*>(first.get()),
                                  static_cast<cIVYRAutomaton*>(last.get()),
                                  static_cast<cIVYRAutomaton*>(stranger.get())})
        other->SetFlag(kVYRAutomatonFlagCollide, true);
    EXPECT_FALSE(lead->CanCollideWith(first.get()));
    EXPECT_FALSE(lead->CanCollideWith(last.get()));
    EXPECT_TRUE(lead->CanCollideWith(stranger.get()));

    lead->Shutdown();
    EXPECT_EQ(lead->GetTrailerCount(), 0u);
    EXPECT_EQ(lead->GetSpawnSegment(), nullptr);
    EXPECT_TRUE(first->IsRemoving());
    EXPECT_TRUE(last->IsRemoving());
}

TEST_F(cTrailerTest, TrailersFollowTheRoadTheLeadDroveAndWaitWhereTheTrailRunsOut)
{
    older.Path(0x0201, {{0, 0, 50}, {16, 0, 50}});
    // Together the two paths form one straight road from x 0 to 48, with the join at 16. Index 1
    // below puts the lead on the stretch from 32 to 48.
    const cVYRPathRecord& path = piece.Path(0x0202, {{16, 0, 50}, {32, 0, 50}, {48, 0, 50}});
    lead->SetPath(&piece, 0x0202, &path, true);
    lead->SetIndex(1);
    lead->SetSize(4.0f);
    lead->Place(38.0f, 0.0f, 50.0f);
    SetLeadPoint(40.0f);
    cTowed* first = lead->Tow(3.0f, 1.0f, 1.0f);
    // The size of 14 is chosen to put this trailer's rear before x 16, where the current segment's
    // path starts. The third trailer then needs the older segment, which the trail does not hold
    // yet.
    cTowed* second = lead->Tow(14.0f, 1.0f, 1.0f);
    cTowed* third = lead->Tow(8.0f, 5.0f, 5.0f);
    // A heading square to the road makes the blending visible: (0, 0, 1) averaged with the road's
    // (1, 0, 0) gives (0.5, 0, 0.5), which is not brought back to unit length.
    const Float32 across[3] = {0.0f, 0.0f, 1.0f};
    first->SetPathHeading(across);

    lead->UpdateTrailersOnRoad(16.0f);
    // The lead's hitch at 34 projects onto the piece it stands on.
    EXPECT_TRUE(TrailerNear(first->GetPathPoint(), 34.0f, 0.0f, 50.0f));
    EXPECT_TRUE(TrailerNear(first->GetPathHeading(), 0.5f, 0.0f, 0.5f)) << "half the old heading";
    // The position is the path point less 2, half the lead's size of 4, times the blended heading:
    // 34 - 2 x 0.5 = 33 and 50 - 2 x 0.5 = 49.
    EXPECT_TRUE(TrailerNear(first->Position(), 33.0f, 0.0f, 49.0f)) << "half the lead's S back";
    EXPECT_EQ(first->GetNetworkOccupant(), &piece);
    // The first trailer's hitch lies behind the current piece's start: one piece further back.
    Float32 hitch[3];
    // Read after the update, since the second trailer is placed from where the first one has just
    // been put. The chain is worked through from front to back.
    first->GetRearPoint(hitch);
    EXPECT_TRUE(TrailerNear(second->GetPathPoint(), hitch[0], 0.0f, 50.0f));
    EXPECT_TRUE(TrailerNear(second->GetPathHeading(), 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(TrailerNear(third->Position(), 5.0f, 0.0f, 5.0f)) << "no trail left: it waits";

    // The back of the trail is its newest entry. With the older segment there, the search can go
    // on past x 16 and the third trailer leaves the spot where it waited.
    lead->GetTrailHistory().push_back({&older, 0x0201});
    lead->UpdateTrailersOnRoad(16.0f);
    second->GetRearPoint(hitch);
    EXPECT_TRUE(TrailerNear(third->GetPathPoint(), hitch[0], 0.0f, 50.0f));
    EXPECT_EQ(third->GetNetworkOccupant(), &older) << "on the trail's older segment";
    EXPECT_EQ(third->GetPathKey(), 0x0201u);

    lead->StartFade(0.5f, 0.0f);
    lead->SetRemoving(true);
    lead->UpdateTrailersOnRoad(16.0f);
    EXPECT_NEAR(third->GetFadeLevel(), 0.5f, 1e-4f) << "the trailers fade with the lead";
}

TEST_F(cTrailerTest, TheTrailKeepsOneSegmentMoreThanTheTemplates)
{
    lead->AddTrailerTemplate(0x1001);
    // One template means two entries are kept. Three segments are left behind in turn, older,
    // piece and spot, so the first drops out; the final older is the current segment and is not in
    // the trail.
    for (cGroundPiece* each : {&older, &piece, &spot, &older})
        lead->SetPath(each, 0x0201, nullptr, true);
    const cVYRTrailHistory& trail = lead->GetTrailHistory();
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[0].segment.get(), &piece);
    EXPECT_EQ(trail[1].segment.get(), &spot) << "the newest is the one just left";
}

TEST_F(cTrailerTest, OffThePathsTrailersSwingBehindTheHitchAndGoStraightBackWhenReversing)
{
    lead->SetSize(4.0f);
    lead->SetFlag(kVYRGroundFlagIgnorePaths, true);
    cTowed* trailer = lead->Tow(3.0f, 40.0f, 53.0f);
    const Float32 forward[3] = {1.0f, 0.0f, 0.0f};
    // Only the heading is set, and the trailer stays at (40, 53). Facing +x with size 3, its rear
    // is at (37, 53).
    trailer->MoveTo(nullptr, forward);
    lead->UpdateTrailersFree(16.0f);
    // The hitch at (46, 50): the rear (37, 53) is pulled towards it.
    Float32 toward[3] = {9.0f, 0.0f, -3.0f};
    // (9, 0, -3) has length sqrt(81 + 9), about 9.487, so the new heading is about (0.949, 0,
    // -0.316). The position is then set one trailer size behind the hitch, at about (43.15,
    // 50.95).
    const Float32 length = std::sqrt(90.0f);
    for (Float32& c : toward)
        c /= length;
    EXPECT_TRUE(TrailerNear(trailer->Heading(), toward[0], 0.0f, toward[2]));
    EXPECT_TRUE(TrailerNear(trailer->Position(), 46.0f - 3.0f * toward[0], 0.0f,
                            50.0f - 3.0f * toward[2]));
    EXPECT_TRUE(TrailerNear(trailer->GetPathPoint(), 46.0f, 0.0f, 50.0f));

    // The cast on the next line holds only if the controlled state was really entered, so a failed
    // push must end the test here.
    ASSERT_TRUE(lead->PushState(kVYRStateControlled, nullptr, -1.0f, false, 0, 0, nullptr));
    // A negative throttle is what counts as reversing. The trailer then takes the lead's heading
    // instead of being pulled: 46 - 3 = 43.
    static_cast<cVYRAutomatonControlledState*>(lead->GetCurrentState())->mThrottle[0] = -0.01f;
    lead->UpdateTrailersFree(16.0f);
    EXPECT_TRUE(TrailerNear(trailer->Heading(), 1.0f, 0.0f, 0.0f)) << "straight behind";
    EXPECT_TRUE(TrailerNear(trailer->Position(), 43.0f, 0.0f, 50.0f));
}

TEST(TrailerProjection, FootOfThePointOnTheSegmentWithItsHeightAlong)
{
    // The foot is found in the ground plane, and the height is then read off the segment at the
    // same fraction. In the first case x 5 of 10 gives 0.5 and height 5; the point's own height of
    // 9 has no effect, while a projection in three dimensions would give 7. In the second, 7 of 20
    // is 0.35, so the height is 2 + 0.35 x 2 = 2.7. The last point lies over the middle of its
    // segment, so only the distance rules it out.
    const struct
    {
        Float32 point[3], start[3], end[3];
        bool found;
        Float32 out[3];
    } cases[] = {
        {{5, 9, 3}, {0, 0, 0}, {10, 10, 0}, true, {5, 5, 0}},
        {{0, 0, 7}, {0, 2, 0}, {0, 4, 20}, true, {0, 2.7f, 7}},
        {{15, 0, 3}, {0, 0, 0}, {10, 0, 0}, false, {}},        // past the end
        {{5, 0, 3}, {2, 1, 2}, {2, 1, 2}, false, {}},           // a degenerate segment
        {{5, 0, 300}, {0, 0, 0}, {10, 0, 0}, false, {}},        // beyond the 100 reach
    };
    for (const auto& c : cases)
    {
        Float32 out[3] = {-7, -7, -7};
        EXPECT_EQ(cVYRTrailerVehicle::ProjectOntoSegment(c.point, c.start, c.end, out), c.found)
            << c.point[0] << " " << c.point[2];
        if (c.found)
        {
            EXPECT_TRUE(TrailerNear(out, c.out[0], c.out[1], c.out[2]))
                << out[0] << " " << out[1] << " " << out[2];
        }
    }
}

TEST_F(cTrailerTest, TheRecordKeepsTheChainAndMendsWhatASaveGetsWrong)
{
    cKindsCOM com;
    // Loading creates the trailers by class id, so the factory has to be registered before the
    // round trip.
    com.classes[kVYRVehicleCID] = [] { return static_cast<cIVYRAutomaton*>(new cVYRVehicle()); };
    cScratchSaveFile file;
    // The trailer count stands where a lead without trailers has it; saved first, so that
    // the file keeps the trailers of the full record.
    cKWRefPtr<cTestLead> bare(new cTestLead());
    // With no trailers and one template, the trailer count, the template count and the first id
    // follow one another directly. That gives the count's offset, which the full record hides by
    // storing trailer data in between.
    bare->AddTrailerTemplate(0x1001);
    const std::vector<Uint8> alone = file.SaveRecord(*bare);
    for (const Uint32 id : {0x1001u, 0x1002u, 0x1003u})
        lead->AddTrailerTemplate(id);
    lead->Tow(3.0f, 40.0f, 50.0f);
    lead->Tow(3.0f, 30.0f, 50.0f);
    lead->SetSpawn(12.0f, 3.0f, 14.0f);
    std::vector<Uint8> saved;
    cKWRefPtr<cTestLead> back = file.RoundTrip(*lead, &saved);
    ASSERT_TRUE(back);
    // The record opens with a 16-bit version, low byte first.
    EXPECT_EQ(saved[0] | saved[1] << 8, 2);
    EXPECT_EQ(back->GetTrailerCount(), 2u);
    EXPECT_EQ(back->GetTrailerTemplateCount(), 3u);
    EXPECT_TRUE(TrailerNear(back->GetSpawnPoint(), 12.0f, 3.0f, 14.0f));

    const size_t templates = TrailerFind(saved, 0x1001);
    ASSERT_LT(templates, saved.size());
    // Two 32-bit counts stand before the first id, hence 8 bytes back. The offset also fits the
    // full record, because the two differ in length only after the trailer count; the check for 2
    // confirms it.
    const size_t trailers = TrailerFind(alone, 0x1001) - 8;
    ASSERT_EQ(saved.at(trailers), 2u);
    // Offsets are counted from the first template id: its count is 4 bytes before, the second id 4
    // after, and behind the three ids the spawn point starts at 12, with its height at 16. The
    // count 0x40000000 times 4 bytes wraps to 0 in 32 bits, so a bounds check that multiplied in
    // 32 bits would accept it.
    const struct
    {
        const char* what;
        size_t at;
        Uint32 word;
        bool reads;
        Uint32 kept;
    } cases[] = {
        {"zero template ids dropped", templates + 4, 0, true, 2},
        {"template count beyond the bytes", templates - 4, 0x40000000, false, 0},
        {"trailer count beyond the bytes", trailers, 0x40000000, false, 0},
        {"NaN spawn point unset", templates + 12, 0x7fc00000, true, 3},
        {"infinite spawn point unset", templates + 16, 0x7f800000, true, 3},
        {"another version", 0, 3, false, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = saved;
        // Offset 0 marks the version case: only the low byte changes, turning 2 into 3.
        if (c.at == 0)
            bytes[0] = static_cast<Uint8>(c.word);
        else
            std::memcpy(&bytes.at(c.at), &c.word, 4);
        cKWRefPtr<cTestLead> mended(new cTestLead());
        ASSERT_EQ(file.LoadRecord(*mended, &bytes, true), c.reads) << c.what;
        if (!c.reads)
            continue;
        EXPECT_EQ(mended->GetTrailerCount(), 2u) << c.what;
        EXPECT_EQ(mended->GetTrailerTemplateCount(), c.kept) << c.what;
        // Three kept ids single out the cases with a damaged spawn point. One bad component resets
        // all three to -1, even though the other two are still good.
        if (c.kept == 3)
        {
            EXPECT_TRUE(TrailerNear(mended->GetSpawnPoint(), -1.0f, -1.0f, -1.0f)) << c.what;
        }
    }

    // More trailers than templates: a record of one template and two trailers keeps one.
    cKWRefPtr<cTestLead> over(new cTestLead());
    // Tow does not look at the templates, which is how the chain can become longer than its list
    // here.
    over->AddTrailerTemplate(0x1001);
    over->Tow(3.0f, 40.0f, 50.0f);
    over->Tow(3.0f, 30.0f, 50.0f);
    cKWRefPtr<cTestLead> trimmed = file.RoundTrip(*over);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->GetTrailerCount(), 1u);
}
