/*
 * Exercises a building occupant through its life: creation by class id, placement, lighting,
 * messages, naming and storage. The fixture registers a recorder for the building's own message
 * types, and the tests compare what Deliver returns with the exact list expected, so a surplus
 * message fails as surely as a missing one. Storage is checked by writing a record to memory,
 * reading it into another object and altering its bytes. The last test leaves the occupant aside
 * and follows the page rules of the pool behind the class.
 */
#include "city/cVYRBuildingOccupant.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ZoneFixture.h"
#include "util/cPXFixedSizePool.h"
#include "util/cPXString.h"

#include <map>

namespace
{

class BuildingOccupant : public cOccupantTest
{
protected:
    static constexpr Uint32 kBuildingMessages[] = {
        kVYRMessageInsertBuildingOccupant,
        kVYRMessageRemoveBuildingOccupant,
        kVYRMessageBuildingVisualStateChange,
    };

    // The base sets up the message plumbing first, since the recorder is registered with it for
    // the building's types. The building is made last, when the recorder is already listening.
    void SetUp() override
    {
        cOccupantTest::SetUp();
        for (Uint32 type : kBuildingMessages)
            messages->AddTarget(recorder, type);
        building = new cVYRBuildingOccupant();
    }
    // Undoes SetUp in reverse. The building goes first and the queue is then delivered, so that a
    // message still waiting meets a registered recorder and is not left for later.
    void TearDown() override
    {
        building.Reset();
        Deliver();
        for (Uint32 type : kBuildingMessages)
            messages->RemoveTarget(recorder, type);
        cOccupantTest::TearDown();
    }
    // A message names its occupant by interface pointer. An object with several interface bases
    // can have a different address for each, so the cast goes through the occupant interface
    // before comparing.
    cIKWUnknown* Self() { return static_cast<cIVYROccupant*>(building.get()); }
    // The building's record with its version replaced.
    static std::vector<Uint8> Reversioned(const std::vector<Uint8>& record, Uint16 version)
    {
        // The version fills the first two bytes of the record, so the copy resumes at offset 2 and
        // the rest stays byte for byte the same.
        cBytesWriteStream out;
        out.WriteUint16(version);
        out.bytes.insert(out.bytes.end(), record.begin() + 2, record.end());
        return out.bytes;
    }

    cKWRefPtr<cVYRBuildingOccupant> building;
};

TEST_F(BuildingOccupant, ComesFromTheClassDirectorAsABuilding)
{
    cKWRefPtr<cIVYRBuildingOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRBuildingOccupantCID, kVYRBuildingOccupantIID,
                                                   made.AsPPVoid()));
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypeBuilding);
    cKWRefPtr<cIKWSerializableObject> stored;
    ASSERT_TRUE(made->QueryInterface(kKWSerializableObjectIID, stored.AsPPVoid()));
    EXPECT_EQ(stored->GetClassID(), kVYRBuildingOccupantCID);
    // Going from the building to its occupant face and back must end at the same pointer, or
    // callers holding different faces could not tell that they share one object.
    cKWRefPtr<cIVYRBuildingOccupant> again;
    ASSERT_TRUE(made->GetOccupant()->QueryInterface(kVYRBuildingOccupantIID, again.AsPPVoid()));
    EXPECT_EQ(again.get(), made.get());
    EXPECT_EQ(made->GetCompletion(), 1.0f);
    EXPECT_EQ(made->GetBuildingKey(), 0u);
    EXPECT_EQ(made->GetOrientation(), 0);
    EXPECT_FALSE(made->IsLit());
    // The set value is dropped: the query still answers 0 after 7 was given.
    made->ReservedSet(7);
    EXPECT_EQ(made->ReservedQuery(), 0u);
}

TEST_F(BuildingOccupant, ClampsItsOrientation)
{
    // Out of range values are accepted and moved to the nearer end of 0 to 3. The -5 is what tells
    // clamping from wrapping, because masking 7 to two bits would give 3 as well.
    const std::pair<Sint32, Sint32> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {3, 3}, {7, 3}};
    for (const auto& [given, stored] : cases)
    {
        EXPECT_TRUE(building->SetOrientation(given));
        EXPECT_EQ(building->GetOrientation(), stored) << given;
    }
}

TEST_F(BuildingOccupant, StandsOnTheBottomCentreOfItsBox)
{
    building->SetBoundingBox({0, 0, 0}, {32, 20, 16});
    Float32 position[3];
    building->GetPosition(position);
    EXPECT_EQ(position[0], 16);
    EXPECT_EQ(position[1], 0);
    EXPECT_EQ(position[2], 8);

    // Moving keeps the size of the box and rebuilds it around the new point: half the width of 32
    // to either side gives x from 84 to 116, half the depth of 16 gives z from 92 to 108, and the
    // height of 20 is added above y = 5.
    building->SetPosition(100, 5, 100);
    Float32 minimum[3], maximum[3];
    building->GetBoundingBox(minimum, maximum);
    const Float32 expectedMin[3] = {84, 5, 92};
    const Float32 expectedMax[3] = {116, 25, 108};
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(minimum[axis], expectedMin[axis]) << axis;
        EXPECT_EQ(maximum[axis], expectedMax[axis]) << axis;
    }
    building->GetPosition(position);
    EXPECT_EQ(position[0], 100);
    EXPECT_EQ(position[1], 5);
    EXPECT_EQ(position[2], 100);
}

TEST_F(BuildingOccupant, PostsOneMessagePerLitChange)
{
    // A new building is unlit, so the first step is a change and posts. Repeating the current
    // state posts nothing.
    const bool steps[] = {true, true, false, false, true};
    const size_t expectedMessages[] = {1, 0, 1, 0, 1};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        building->SetLit(steps[i]);
        EXPECT_EQ(building->IsLit(), steps[i]) << i;
        const std::vector<sOccupantMessage> arrived = Deliver();
        ASSERT_EQ(arrived.size(), expectedMessages[i]) << i;
        if (!arrived.empty())
        {
            EXPECT_EQ(arrived[0].type, kVYRMessageBuildingVisualStateChange);
            EXPECT_EQ(arrived[0].occupant, Self()) << "the occupant face";
        }
    }
}

TEST_F(BuildingOccupant, FollowsInsertionAndRemovalWithItsOwnMessage)
{
    // No delivery separates this from the first case below, so setting the flags must not queue a
    // recorded message.
    building->SetFlags(kVYROccupantFlagVisible);
    struct sCase
    {
        Uint32 type;
        std::vector<Uint32> arrived;
    };
    // Insertion and removal are followed by a second message of the building's own type, after the
    // general one. Change and move have no such companion.
    const sCase cases[] = {
        {kVYRMessageInsertOccupant, {kVYRMessageInsertOccupant, kVYRMessageInsertBuildingOccupant}},
        {kVYRMessageRemoveOccupant, {kVYRMessageRemoveOccupant, kVYRMessageRemoveBuildingOccupant}},
        {kVYRMessageChangeOccupant, {kVYRMessageChangeOccupant}},
        {kVYRMessageMoveOccupant, {kVYRMessageMoveOccupant}},
    };
    for (const sCase& c : cases)
    {
        building->PostOccupantMessage(c.type, 9);
        const std::vector<sOccupantMessage> arrived = Deliver();
        EXPECT_EQ(Types(arrived), c.arrived) << std::hex << c.type;
        // The building's message carries the same occupant, occupant type and trailing value of 9
        // as the general one, so a listener to either learns the same.
        for (const sOccupantMessage& message : arrived)
            EXPECT_EQ(message,
                      (sOccupantMessage{message.type, Self(), 1, kVYROccupantTypeBuilding, 9}));
    }
}

TEST_F(BuildingOccupant, InitAndShutdownInsertAndRemoveAsTheBase)
{
    // Init and Shutdown post just the general create and destroy messages here; the building's own
    // insert and remove types do not appear.
    ASSERT_TRUE(building->Init());
    EXPECT_TRUE(building->IsInitialized());
    EXPECT_EQ(Types(Deliver()), std::vector<Uint32>{kVYRMessageCreateOccupant});
    ASSERT_TRUE(building->Shutdown());
    EXPECT_FALSE(building->IsInitialized());
    EXPECT_EQ(Types(Deliver()), std::vector<Uint32>{kVYRMessageDestroyOccupant});
}

TEST_F(BuildingOccupant, NamesItselfCustomNameFirstThenExemplarName)
{
    cPXString name;
    EXPECT_FALSE(building->GetName(name)) << "none of the three properties";

    // The names are kept as properties, so a value put straight into the holder is seen by GetName
    // without a setter.
    cIKWPropertyHolder* properties = building->GetPropertyHolder();
    ASSERT_TRUE(SetPropertyString(properties, kVYRExemplarNameProperty, cPXString("Corner Shop")));
    ASSERT_TRUE(building->GetName(name));
    EXPECT_STREQ(name.ToChar(), "Corner Shop");

    // The custom name wins although the exemplar name is still present. The second call replaces
    // the stored string, and both calls post a change message.
    building->SetCustomName(cPXString("Mine"));
    EXPECT_EQ(Types(Deliver()), std::vector<Uint32>{kVYRMessageChangeOccupant});
    building->SetCustomName(cPXString("Ours"));
    EXPECT_EQ(Types(Deliver()), std::vector<Uint32>{kVYRMessageChangeOccupant});
    ASSERT_TRUE(building->GetName(name));
    EXPECT_STREQ(name.ToChar(), "Ours");
    cPXString stored;
    ASSERT_TRUE(GetPropertyString(properties, kVYRBuildingCustomNameProperty, stored));
    EXPECT_STREQ(stored.ToChar(), "Ours");
}

TEST_F(BuildingOccupant, GivesEmptyRecordAndNamesWithoutTheSimulator)
{
    // The key is stored without being looked up. What depends on the simulator then falls back to
    // an empty record and empty strings, so callers need no check of their own.
    building->SetBuildingKey(0x1234);
    EXPECT_EQ(building->GetBuildingKey(), 0x1234u);
    EXPECT_EQ(building->GetBuildingRecord().purpose, 0u);
    EXPECT_TRUE(building->GetBuildingRecord().capacities.empty());
    EXPECT_EQ(building->GetBuildingDisplayName().Strlen(), 0u);
    EXPECT_EQ(building->GetBuildingExemplarName().Strlen(), 0u);
}

TEST_F(BuildingOccupant, RecordRestoresTheBuildingAndRefusesOtherVersions)
{
    // The values differ from the defaults and from one another, so a field that is skipped or read
    // in the wrong order shows up below.
    building->SetBuildingKey(0xfeed0042);
    building->SetBoundingBox({1, 2, 3}, {4, 5, 6});
    building->SetOrientation(2);
    building->SetLit(true);
    building->SetCompletion(0.25f);
    cBytesWriteStream out;
    ASSERT_TRUE(building->Write(out));
    EXPECT_EQ(Reversioned(out.bytes, 2), out.bytes) << "written as version 2";

    cKWRefPtr<cVYRBuildingOccupant> read(new cVYRBuildingOccupant());
    cBytesReadStream in(out.bytes);
    ASSERT_TRUE(read->Read(in));
    // The reader must consume the whole record. Bytes left over would shift whatever follows it in
    // a longer stream.
    EXPECT_EQ(in.position, in.bytes.size());
    EXPECT_EQ(read->GetBuildingKey(), 0xfeed0042u);
    EXPECT_EQ(read->GetOrientation(), 2);
    EXPECT_TRUE(read->IsLit());
    EXPECT_EQ(read->GetCompletion(), 0.25f);
    Float32 minimum[3], maximum[3];
    read->GetBoundingBox(minimum, maximum);
    EXPECT_EQ(minimum[2], 3);
    EXPECT_EQ(maximum[0], 4);
    // Writing the restored building again catches differences in fields that have no check of
    // their own above.
    cBytesWriteStream again;
    ASSERT_TRUE(read->Write(again));
    EXPECT_EQ(again.bytes, out.bytes);

    // Both neighbours of version 2 are refused, the older as well as the newer, with the rest of
    // the record intact.
    for (Uint16 version : {Uint16{1}, Uint16{3}})
    {
        cBytesReadStream other(Reversioned(out.bytes, version));
        EXPECT_FALSE(cKWRefPtr<cVYRBuildingOccupant>(new cVYRBuildingOccupant())->Read(other))
            << version;
    }
    // With two bytes missing from the end, Read must report failure and not accept a partly filled
    // building.
    cBytesReadStream cut(std::vector<Uint8>(out.bytes.begin(), out.bytes.end() - 2));
    EXPECT_FALSE(cKWRefPtr<cVYRBuildingOccupant>(new cVYRBuildingOccupant())->Read(cut));
}

TEST_F(BuildingOccupant, CarriesTheOtherLitBitsUnchanged)
{
    cBytesWriteStream out;
    ASSERT_TRUE(building->Write(out));
    // The lit flags follow the version, the base record and the building key.
    cBytesWriteStream bare;
    // The length of the base part is measured by writing a plain occupant, so the offset follows
    // if that record grows. The further 2 and 4 are the bytes of the version and the key.
    ASSERT_TRUE(cKWRefPtr<cVYROccupant>(new cVYROccupant())->Write(bare));
    const size_t litAt = 2 + bare.bytes.size() + 4;
    // Bit 0 is the lit state. SetLit(false) clears that bit alone, so 0x07 comes back as 0x06 and
    // the two other bits survive both reading and writing.
    out.bytes[litAt] = 0x07;
    cBytesReadStream in(out.bytes);
    ASSERT_TRUE(building->Read(in));
    EXPECT_TRUE(building->IsLit());
    building->SetLit(false);
    cBytesWriteStream after;
    ASSERT_TRUE(building->Write(after));
    EXPECT_EQ(after.bytes[litAt], 0x06);
}

// The class pool hands out heap blocks in the sanitised build, so its page rules are shown on a
// pooled pool made alike.
TEST(BuildingOccupantPool, PageRejoinsAtSixtySixInUseAndIsGivenBackWhenEmpty)
{
    const cPXFixedSizePool& classPool = cVYRBuildingOccupant::GetPool();
    EXPECT_EQ(classPool.GetBlocksPerPage(), 88u);
    EXPECT_EQ(classPool.GetReturnCount(), 66u);
    EXPECT_EQ(classPool.GetBlockBytes(), sizeof(cVYRBuildingOccupant));
    EXPECT_GE(cVYRBuildingOccupant::PoolPageLog2(), 13u) << "8 KB at the least";

    cPXFixedSizePool pool(classPool.GetBlockBytes(), cVYRBuildingOccupant::PoolPageLog2(),
                          cVYRBuildingOccupant::kBlocksPerPage, cVYRBuildingOccupant::kReturnCount,
                          PXBlockSource::kPooled);
    ASSERT_EQ(pool.GetBlocksPerPage(), 88u);
    cPXFixedSizePool::Page* first = pool.GetCurrentPage();
    std::vector<void*> firstBlocks;
    for (int i = 0; i < 88; ++i)
        firstBlocks.push_back(pool.Allocate());
    for (void* block : firstBlocks)
        ASSERT_EQ(pool.GetPage(block), first);
    void* second = pool.Allocate();
    cPXFixedSizePool::Page* secondPage = pool.GetPage(second);
    EXPECT_NE(secondPage, first) << "the 89th comes from a second page";
    EXPECT_EQ(pool.GetFullRing(), first);

    // Freeing 21 of 88 blocks leaves 67 in use, one above the return count, so the first page
    // stays out although it has room.
    for (int i = 0; i < 21; ++i)
    {
        pool.Free(firstBlocks.back());
        firstBlocks.pop_back();
    }
    EXPECT_EQ(pool.GetFullRing(), first) << "67 in use: still out of allocation";
    // This allocation shows it in practice: it comes from the second page. It is freed at once so
    // that the counts below are undisturbed.
    void* more = pool.Allocate();
    EXPECT_EQ(pool.GetPage(more), secondPage);
    pool.Free(more);
    pool.Free(firstBlocks.back());
    firstBlocks.pop_back();
    EXPECT_EQ(pool.GetFullRing(), nullptr) << "66 in use: back in the ring";
    EXPECT_EQ(first->mCount, 66u);

    // The second page still holds one block, so emptying the first leaves a single page in the
    // ring, whose next link points to itself.
    for (void* block : firstBlocks)
        pool.Free(block);
    EXPECT_EQ(pool.GetCurrentPage()->mNext, pool.GetCurrentPage())
        << "the emptied page was given back";
    EXPECT_EQ(pool.GetCurrentPage(), secondPage);
    pool.Free(second);
}

} // namespace
