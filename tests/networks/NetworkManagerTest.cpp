/*
 * Sends city messages to the network manager and compares what its recording tools write to
 * toolLog, mostly over fake pieces whose answers a test can set. Place files a fake in the
 * occupant manager, while Send and TerrainChanged pass messages straight to DoMessage, so results
 * can be checked as soon as they return. The log grows until a test clears it, which is why steps
 * that compare it whole clear it first. The last fixture makes its own managers, because the
 * remapping rules and the language must be in place before a manager is constructed.
 */
#include "advisors/clock/cVYR24HourClock.h"
#include "app/VYRAppMessages.h"
#include "city/VYRViewMessages.h"
#include "city/cVYRLot.h"
#include "framework/cKWMessage.h"
#include "framework/cPXLanguageManager.h"
#include "networks/cIVYRNetworkPlacementTool.h"
#include "networks/cIVYRRoadConstructionJob.h"
#include "networks/cVYRNetworkManager.h"
#include "networks/placement/cVYRNetworkPlacementTool.h"
#include "networks/power/cVYRPowerLineNetworkTool.h"
#include "networks/underground/cVYRPipeNetworkTool.h"
#include "networks/underground/cVYRSubwayNetworkTool.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/ZoneFixture.h"
#include "tests/networks/RecordingNetworkManager.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/resdb/ExemplarFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

constexpr Uint32 kRoad = 1u << kVYRNetworkRoad;
constexpr Uint32 kPipe = 1u << kVYRNetworkPipe;
constexpr Uint32 kPowerLine = 1u << kVYRNetworkPowerLine;
constexpr Uint32 kSubway = 1u << kVYRNetworkSubway;
constexpr Uint32 kGroupPiece = cVYRNetworkManager::kFlagGroupPiece;

// The network side of a test piece: its flags, kept apart from the occupant's flag byte.
class cManagerTestNetworkSide : public cTestNetworkOccupant
{
public:
    // An empty mask counts as all present but never as any present. SetFlags adds bits to those
    // already there, so dropping one takes ClearFlags.
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    void SetFlags(Uint32 mask) override { flags |= mask; }
    void ClearFlags(Uint32 mask) override { flags &= ~mask; }
    Uint32 GetFlags() const override { return flags; }

    Uint32 flags = 0;
};

// A network piece on one cell of the city's occupant manager.
class cManagerTestPiece : public cVYROccupant, public cManagerTestNetworkSide
{
public:
    cManagerTestPiece(Sint32 cellX, Sint32 cellZ, Uint32 typeFlags) : x(cellX), z(cellZ)
    {
        flags = typeFlags;
        // The position is the middle of the cell: cell 10 gives 10 * 16 + 8 = 168.
        SetPosition(cellX * 16.0f + 8.0f, 0.0f, cellZ * 16.0f + 8.0f);
    }
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Not a stored object: a save holds a null reference for it.
        if (iid == kKWSerializableObjectIID)
            return false;
        // The object has two bases at different addresses, so the network id needs the cast to its
        // own base before the pointer becomes void*. The occupant base answers the remaining ids.
        if (iid != kVYRNetworkOccupantIID)
            return cVYROccupant::QueryInterface(iid, out);
        *out = static_cast<cIVYRNetworkOccupant*>(this);
        // The caller receives a reference of its own, which a smart pointer filled through
        // AsPPVoid later releases.
        AddRef();
        return true;
    }
    // Both bases lead to the occupant's count, so the piece has one lifetime whichever interface
    // holds it.
    Uint32 AddRef() override { return cVYROccupant::AddRef(); }
    Uint32 Release() override { return cVYROccupant::Release(); }
    bool Shutdown() override { return cVYROccupant::Shutdown(); }
    Uint32 GetOccupantType() const override { return kVYROccupantTypeNetwork; }
    void GetCellRect(Sint32 (&rect)[4]) const override
    {
        // The rectangle is first x, first z, last x, last z with both ends included, so a piece at
        // (3, 4) answers 3, 4, 3, 4.
        rect[0] = rect[2] = x;
        rect[1] = rect[3] = z;
    }
    void GetBoundingBox(Float32 (&minimum)[3], Float32 (&maximum)[3]) const override
    {
        minimum[0] = x * 16.0f;
        minimum[1] = 0.0f;
        minimum[2] = z * 16.0f;
        maximum[0] = minimum[0] + 16.0f;
        maximum[1] = 1.0f;
        maximum[2] = minimum[2] + 16.0f;
    }
    // This reads the occupant's flag byte and not the network flags above. A test can therefore
    // make a piece claim to be in the city by setting that one flag.
    bool IsInserted() const override { return TestFlags(kVYROccupantFlagFiled); }
    cIVYROccupant* AsOccupant() override { return this; }
    // The height is set apart from the bounding box, which stays between 0 and 1, so a test can
    // lift a piece off the ground without moving it in the city.
    Float32 GetHeightAt(Float32, Float32) const override { return height; }
    void GetCell(Sint32& outX, Sint32& outZ) const override
    {
        outX = x;
        outZ = z;
    }
    Sint64 GetOwnerValue() const override { return cost; }
    bool IsPreBuiltModelKind() const override { return preBuilt; }
    bool HasVisualState() const override { return preBuilt; }
    bool GetVisualState() const override { return lit; }
    void SetVisualState(bool on) override { lit = on; }
    bool IsManagerTracked() const override { return tracked; }
    void SetManagerTracked(bool on) override { tracked = on; }
    bool GetAnchorCell(Uint32& outX, Uint32& outZ) const override
    {
        outX = anchor[0];
        outZ = anchor[1];
        return hasAnchor;
    }
    // Both pieces need an anchor to match. Two without one do not match, although their anchor
    // arrays both hold zeros.
    bool IsSameAnchorCell(cIVYRNetworkOccupant* other) override
    {
        Uint32 a[2] = {};
        Uint32 b[2] = {};
        return GetAnchorCell(a[0], a[1]) && other->GetAnchorCell(b[0], b[1]) && a[0] == b[0] &&
               a[1] == b[1];
    }
    Uint32 GetCustomPathId() const override { return customPathId; }
    void SetCustomPathIdField(Uint32 id) override { customPathId = id; }
    Uint8 GetOrientation() const override { return orientation; }
    Uint32 GetTextureId() const override { return texture; }
    void SetTexture(Uint32 id, Uint8 turn) override
    {
        texture = id;
        orientation = turn;
    }
    void InvalidateLighting() override
    {
        // The call names its base because the occupant has a ClearFlags too, which works on a
        // different set of flags.
        cManagerTestNetworkSide::ClearFlags(kVYRNetworkFlagLightingValid);
    }
    // Counts the change messages so a test can tell how often a piece was redrawn, then lets the
    // occupant post them as usual.
    void PostOccupantMessage(Uint32 type, Uint32 data) override
    {
        if (type == kVYRMessageChangeOccupant)
            ++changes;
        cVYROccupant::PostOccupantMessage(type, data);
    }
    bool GetTagPair(Uint32& a, Uint32& b) const override
    {
        a = tags[0];
        b = tags[1];
        return true;
    }
    Uint8 GetEdgeMaskAll() const override { return connected; }

    Sint32 x;
    Sint32 z;
    Float32 height = 0.0f;
    Sint64 cost = 0;
    bool preBuilt = false;
    bool lit = false;
    bool tracked = false;
    bool hasAnchor = false;
    Uint32 anchor[2] = {};
    Uint32 customPathId = 0;
    Uint8 orientation = 0;
    Uint32 texture = 0;
    Uint32 changes = 0;
    // The second word has one byte for each side, from the lowest: -x, -z, +x, +z. So 0x00020002
    // asks for -x and +x, and 0x01000100 for -z and +z.
    Uint32 tags[2] = {};
    // One bit for each side in the same order as the tag bytes, so 8 is +z.
    Uint8 connected = 0;
};

// A job that takes itself off the manager's list when it finishes, unless told to stay.
class cTestJob : public cIVYRRoadConstructionJob
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Nothing is deleted at zero, because the tests keep their jobs on the stack. The count stops
    // at zero instead of wrapping round.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    // Taking itself off the list here changes that list while the manager is still finishing its
    // jobs, so the manager's loop has to cope with entries vanishing under it.
    bool Finish() override
    {
        ++finished;
        if (leaves)
            VYRGetNetworkManager()->RemoveConstructionJob(this);
        return true;
    }
    Uint32 refs = 0;
    Uint32 finished = 0;
    bool leaves = true;
};

class NetworkManager : public cRecordingNetworkManagerTest
{
protected:
    // Some tests take pieces out themselves but leave them in placed, so removal is asked again
    // here for pieces that are already out of the city.
    void TearDown() override
    {
        for (const cKWRefPtr<cManagerTestPiece>& piece : placed)
            occupants->RemoveOccupant(piece, true, 0);
        placed.clear();
        cRecordingNetworkManagerTest::TearDown();
    }

    // The returned reference stays good until placed is cleared: when the vector grows it moves
    // the smart pointers, not the pieces.
    cManagerTestPiece& Place(Sint32 x, Sint32 z, Uint32 flags)
    {
        cKWRefPtr<cManagerTestPiece> piece(new cManagerTestPiece(x, z, flags));
        piece->Init();
        EXPECT_TRUE(occupants->InsertOccupant(piece, 0));
        placed.push_back(piece);
        return *piece;
    }
    // Fills words 1, 2 and 4 even when the message has no use for them; they are then zero.
    void Send(Uint32 type, Uint32 word1 = 0, Uint32 word2 = 0, Uint32 word4 = 0)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(1, word1);
        message->SetData(2, word2);
        message->SetData(4, word4);
        networks->DoMessage(message);
    }
    // A terrain change over the cells x1..x2, z1..z2 of an operation kind.
    void TerrainChanged(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2, Uint32 kind)
    {
        // The first cell goes into the high 16 bits and the last into the low 16, so x 10 to 11
        // becomes 0x000a000b. Cells must therefore be non-negative and fit 16 bits.
        Send(kVYRMessageTerrainHeightsChanged, static_cast<Uint32>((x1 << 16) | x2),
             static_cast<Uint32>((z1 << 16) | z2), kind);
    }
    // The kept tool of the type, writing the paths and cells it is asked to build.
    cRecordingTool& LoggingTool(Uint32 type)
    {
        // The cast relies on the fixture's manager making recording tools. Asking with false gives
        // the kept tool, so the logging switch still holds when the manager uses that tool later.
        auto* tool = static_cast<cRecordingTool*>(networks->GetPlacementTool(type, false));
        tool->logsBuilding = true;
        return *tool;
    }
    std::vector<cKWRefPtr<cManagerTestPiece>> placed;
};

} // namespace

TEST_F(NetworkManager, AnswersItsThreeInterfacesAndTheCityHandsItOut)
{
    for (Uint32 iid :
         {kKWUnknownIID, kVYRNetworkManagerIID, kKWMessageTargetIID, kKWSerializableObjectIID})
    {
        cKWRefPtr<cIKWUnknown> face;
        EXPECT_TRUE(networks->QueryInterface(iid, face.AsPPVoid())) << std::hex << iid;
    }
    // The pointer starts with a known value to show that a refused query leaves the caller's
    // variable as it was.
    void* untouched = this;
    EXPECT_FALSE(networks->QueryInterface(kVYRNetworkOccupantIID, &untouched));
    EXPECT_EQ(untouched, this);
    EXPECT_EQ(networks->GetClassID(), kVYRNetworkManagerCID);
    EXPECT_EQ(VYRGetNetworkManager(), static_cast<cIVYRNetworkManager*>(networks.get()));

    cKWRefPtr<cIVYRNetworkManager> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRNetworkManagerCID, kVYRNetworkManagerIID,
                                                   made.AsPPVoid()));
    // A manager fresh from the director, without Init, has no kept tools to give out.
    EXPECT_FALSE(made->GetPlacementTool(kVYRNetworkRoad, false));

    ClearVYRCity(testCity);
    EXPECT_EQ(VYRGetNetworkManager(), nullptr);
}

TEST_F(NetworkManager, KeepsOneToolPerTypeAndMakesNewOnesOnRequest)
{
    for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
    {
        auto* kept = static_cast<cRecordingTool*>(networks->GetPlacementTool(type, false));
        ASSERT_TRUE(kept) << type;
        EXPECT_EQ(kept->type, type);
        EXPECT_EQ(networks->GetPlacementTool(type, false), kept);
        // A new tool is held by a smart pointer, so it goes at the end of the round, while the
        // kept one is used through a plain pointer and stays with the manager.
        cKWRefPtr<cIVYRNetworkPlacementTool> made(networks->GetPlacementTool(type, true));
        EXPECT_NE(made.get(), kept);
    }
    // The type count is the first number past the valid types. It is refused whether a kept or a
    // new tool is asked for.
    EXPECT_EQ(networks->GetPlacementTool(kVYRNetworkTypeCount, false), nullptr);
    EXPECT_EQ(networks->GetPlacementTool(kVYRNetworkTypeCount, true), nullptr);
    EXPECT_EQ(networks->GetNetworkTool(0xffffffff, true), nullptr);

    // Shutting the city down drops the kept tools, so a pointer to one must not be used after this
    // message.
    Send(kVYRMessagePreCityShutdown);
    EXPECT_EQ(networks->GetPlacementTool(kVYRNetworkRoad, false), nullptr);
}

TEST(NetworkManagerToolClasses, EachTypeGetsTheToolClassOfItsKind)
{
    // No city and no Init are needed here, since a new tool is made from the type number alone.
    cKWRefPtr<cVYRNetworkManager> manager(new cVYRNetworkManager());
    const std::map<Uint32, const std::type_info*> derived = {
        {kVYRNetworkPipe, &typeid(cVYRPipeNetworkTool)},
        {kVYRNetworkPowerLine, &typeid(cVYRPowerLineNetworkTool)},
        {kVYRNetworkSubway, &typeid(cVYRSubwayNetworkTool)}};
    for (Uint32 type = 0; type < kVYRNetworkTypeCount; ++type)
    {
        cKWRefPtr<cIVYRNetworkPlacementTool> made(manager->GetPlacementTool(type, true));
        ASSERT_TRUE(made) << type;
        const auto found = derived.find(type);
        const std::type_info& expected =
            found == derived.end() ? typeid(cVYRNetworkPlacementTool) : *found->second;
        // Applied to a reference, typeid gives the class of the object itself. Applied to the
        // pointer it would give just the declared interface, and the three special classes would
        // look alike.
        const cIVYRNetworkPlacementTool& tool = *made;
        EXPECT_EQ(typeid(tool), expected) << VYRNetworkTypeName(type);
        EXPECT_EQ(static_cast<cVYRNetworkPlacementTool*>(made.get())->GetNetworkType(), type);
    }
}

TEST_F(NetworkManager, NamesTheTypesAndNothingPastThem)
{
    const std::map<Uint32, const char*> names = {
        {0, "Road"}, {4, "Pipe"}, {7, "Subway"}, {12, "GroundHighway"}};
    for (const auto& [type, name] : names)
        EXPECT_STREQ(networks->GetNetworkTypeName(type), name);
    // GroundHighway is type 12, so 13 is the first number without a name.
    EXPECT_EQ(networks->GetNetworkTypeName(13), nullptr);
    EXPECT_EQ(networks->GetNetworkTypeName(0xffffffff), nullptr);
}

TEST_F(NetworkManager, DemolitionHandsEachGroupToItsToolInListOrder)
{
    // The piece at (3, 1) carries two types, so it must be handed to both the road tool and the
    // pipe tool.
    std::vector<cIVYROccupant*> list = {
        &Place(1, 1, kRoad),   &Place(2, 1, kPipe),      &Place(3, 1, kRoad | kPipe),
        &Place(4, 1, kSubway), &Place(5, 1, kPowerLine),
    };
    cKWRefPtr<cTestOccupant> other(new cTestOccupant());
    list.push_back(other);
    networks->DemolishPieces(list);
    // Tools run in the order of the type numbers, each started and shut down around its own group.
    // The power line piece and the occupant that is no network piece leave nothing in the log.
    EXPECT_EQ(toolLog,
              (std::vector<std::string>{"Road init", "Road demolish 1,1 3,1", "Road shutdown",
                                        "Pipe init", "Pipe demolish 2,1 3,1", "Pipe shutdown",
                                        "Subway init", "Subway demolish 4,1", "Subway shutdown"}));
}

TEST_F(NetworkManager, TheCityDemolitionHandsAPieceToItsTool)
{
    cManagerTestPiece& piece = Place(6, 2, kRoad);
    piece.cost = 40;
    Sint64 cost = 0;
    // With false as the first argument the call just reports the price, here the 40 set above, and
    // no tool runs.
    EXPECT_TRUE(demolition.DemolishOccupant(false, &piece, 0, 0, &cost, false, nullptr));
    EXPECT_EQ(cost, 40);
    EXPECT_TRUE(toolLog.empty());
    // Inside a batch the piece waits for the batch's end.
    EXPECT_TRUE(demolition.DemolishOccupant(true, &piece, 0, 0, &cost, true, nullptr));
    EXPECT_TRUE(toolLog.empty());
    // The same call outside a batch sends the piece to the tool. It was handed in twice by now but
    // must appear once in the log.
    EXPECT_TRUE(demolition.DemolishOccupant(true, &piece, 0, 0, &cost, false, nullptr));
    EXPECT_EQ(ToolLog("demolish"), (std::vector<std::string>{"Road demolish 6,2"}));
}

TEST_F(NetworkManager, DeferredDemolitionDemolishesEachPieceOnce)
{
    cManagerTestPiece& a = Place(1, 1, kRoad);
    cManagerTestPiece& b = Place(2, 1, kRoad);
    networks->SetDeferDemolition(true);
    // Piece a is handed in twice, alone and with b, while demolition is held back. It must still
    // be demolished once.
    networks->DemolishPieces({&a});
    networks->DemolishPieces({&a, &b});
    EXPECT_TRUE(toolLog.empty());
    networks->SetDeferDemolition(false);
    const std::vector<std::string> demolished = ToolLog("demolish");
    ASSERT_EQ(demolished.size(), 1u);
    // The held pieces come out in the order of their addresses, which can differ from run to run,
    // so the expected text is chosen by comparing the two pointers.
    const bool aFirst = &a < &b;
    EXPECT_EQ(demolished[0], aFirst ? "Road demolish 1,1 2,1" : "Road demolish 2,1 1,1");
    // The held pieces were used up the first time, so ending the deferral again adds nothing.
    networks->SetDeferDemolition(false);
    EXPECT_EQ(ToolLog("demolish").size(), 1u);
}

TEST_F(NetworkManager, TerrainChangesDemolishThePiecesTheyLeaveOffTheGround)
{
    struct sCase
    {
        const char* name;
        Uint32 kind;
        Uint32 flags;
        Float32 height;
        bool demolished;
    };
    // The ground is at 0. A small gap above it is allowed, so 0.005 stays and 0.02 goes, but
    // nothing is allowed below, so -0.001 goes as well. The later rows hold the height at 0.5 and
    // vary the operation kind and the flags.
    const sCase cases[] = {
        {"within the tolerance", 3, kRoad, 0.005f, false},
        {"above the tolerance", 3, kRoad, 0.02f, true},
        {"below the ground", 3, kRoad, -0.001f, true},
        {"a pipe while buried pieces count", 3, kPipe, 0.5f, true},
        {"a pipe otherwise", 0, kPipe, 0.5f, false},
        {"a subway otherwise", 6, kSubway, 0.5f, false},
        {"a kind that keeps everything", 4, kRoad, 0.5f, false},
        {"a kind that demolishes nothing", 5, kRoad, 0.5f, false},
        {"a tunnel while tunnels stay", 6, kRoad | kVYRNetworkFlagTunnel, 0.5f, false},
        {"a surface piece while tunnels stay", 6, kRoad, 0.5f, true},
    };
    terrain.altitude = 0.0f;
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        toolLog.clear();
        cManagerTestPiece& piece = Place(10, 10, test.flags);
        piece.height = test.height;
        TerrainChanged(10, 10, 11, 11, test.kind);
        EXPECT_EQ(ToolLog("demolish 10,10").size(), test.demolished ? 1u : 0u);
        // The next round uses the same cell, so this piece must be gone or it would be demolished
        // along with the new one.
        occupants->RemoveOccupant(&piece, true, 0);
    }
}

TEST_F(NetworkManager, TheRectangleStartsOneCellBeforeTheChangeAndStaysInTheCity)
{
    Place(4, 4, kRoad).height = 1.0f;
    Place(6, 6, kRoad).height = 1.0f;
    Place(0, 0, kRoad).height = 1.0f;
    // A change at 5 covers cells 4 to 5 both ways, so the piece at (4, 4) is reached and the one
    // at (6, 6) is not.
    TerrainChanged(5, 5, 5, 5, 3);
    EXPECT_EQ(ToolLog("demolish"), (std::vector<std::string>{"Road demolish 4,4"}));
    toolLog.clear();
    // One cell before 0 would be -1, so the start is held at 0 and the corner piece is still
    // found.
    TerrainChanged(0, 0, 0, 0, 3);
    EXPECT_EQ(ToolLog("demolish"), (std::vector<std::string>{"Road demolish 0,0"}));
}

TEST_F(NetworkManager, ALongOperationRefitsTheBuriedPiecesOnceOverAllItsChanges)
{
    Place(5, 5, kPipe);
    Send(kVYRMessageLongTerrainOperationBegin);
    EXPECT_TRUE(networks->IsInLongTerrainOperation());
    TerrainChanged(5, 5, 6, 6, 5);
    TerrainChanged(30, 30, 31, 31, 5);
    // Inside the long operation the changes are just gathered, so the pipe tool has not run yet.
    EXPECT_TRUE(ToolLog("Pipe").empty());
    Send(kVYRMessageLongTerrainOperationEnd);
    // A start and shutdown with nothing between them is how a refit shows in the log. Two changes
    // were sent, but a single pair must appear.
    EXPECT_EQ(ToolLog("Pipe"), (std::vector<std::string>{"Pipe init", "Pipe shutdown"}));
    EXPECT_FALSE(networks->IsInLongTerrainOperation());
    toolLog.clear();
    // Kind 5 demolishes nothing but still refits at once outside a long operation.
    TerrainChanged(5, 5, 6, 6, 5);
    EXPECT_EQ(ToolLog("Pipe"), (std::vector<std::string>{"Pipe init", "Pipe shutdown"}));
    toolLog.clear();
    // With no operation under way there is nothing gathered, so a stray end message must not start
    // a refit.
    Send(kVYRMessageLongTerrainOperationEnd);
    EXPECT_TRUE(toolLog.empty());
}

TEST_F(NetworkManager, TracksPreBuiltPiecesLightsThemAndSavesThem)
{
    cManagerTestPiece& bridge = Place(1, 1, kRoad);
    bridge.preBuilt = true;
    cManagerTestPiece& plain = Place(2, 1, kRoad);
    auto announce = [this](Uint32 type, cIVYROccupant* occupant)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        // The manager reads the occupant from slot 2. The message goes to it directly, so no queue
        // has to run before the list is checked.
        message->SetObject(2, occupant);
        networks->DoMessage(message);
    };
    announce(kVYRMessageInsertOccupant, &bridge);
    announce(kVYRMessageInsertOccupant, &plain);
    ASSERT_EQ(networks->GetTrackedPieces().size(), 1u);
    Send(kVYRMessageNightLightsOn);
    EXPECT_TRUE(bridge.lit);
    Send(kVYRMessageNightLightsOff);
    EXPECT_FALSE(bridge.lit);

    announce(kVYRMessageRemoveOccupant, &bridge);
    EXPECT_TRUE(networks->GetTrackedPieces().empty());
}

TEST_F(NetworkManager, TheCityInitLightsTrackedPiecesOnlyInTheClocksLightingPeriod)
{
    cManagerTestPiece& bridge = Place(1, 1, kRoad);
    bridge.preBuilt = true;
    cKWRefPtr<cKWMessage> insert(new cKWMessage(kVYRMessageInsertOccupant));
    insert->SetObject(2, static_cast<cIVYROccupant*>(&bridge));
    networks->DoMessage(insert);
    cKWRefPtr<cVYR24HourClock> clock(new cVYR24HourClock());
    // The city's table takes a plain pointer, so the local clock must outlive its entry. The entry
    // is cleared at the end of the test, before the clock goes.
    testCity->subsystems[kVYRSubsystem24HourClock] = clock.get();
    // The subsystems are looked up through a cache, which must be refreshed after each change to
    // the table.
    CacheCitySubsystems();
    for (const Uint32 hour : {12u, 22u})
    {
        clock->SetHour(hour);
        // Cleared before each round, so the result comes from this message alone: at hour 12 the
        // piece stays dark and at 22 it lights up.
        bridge.lit = false;
        Send(kVYRMessagePostCityInit);
        EXPECT_EQ(bridge.lit, hour == 22u) << hour;
    }
    testCity->subsystems[kVYRSubsystem24HourClock] = nullptr;
    CacheCitySubsystems();
}

TEST_F(NetworkManager, ComesBackFromASaveFileByItsClass)
{
    cKWRefPtr<cVYRNetworkManager> loaded =
        SaveAndLoad(cKWPersistResourceKey(0x7e5d0201, 0x7e5d0202, 1));
    ASSERT_TRUE(loaded);
    // The load gives a separate manager, and as no piece was tracked its list must be empty too.
    EXPECT_NE(loaded.get(), networks.get());
    EXPECT_EQ(loaded->GetTrackedPieces().size(), 0u);
}

TEST_F(NetworkManager, ANullPieceOfASavedListIsNotKept)
{
    cManagerTestPiece& bridge = Place(1, 1, kRoad);
    bridge.preBuilt = true;
    cKWRefPtr<cKWMessage> insert(new cKWMessage(kVYRMessageInsertOccupant));
    insert->SetObject(2, static_cast<cIVYROccupant*>(&bridge));
    networks->DoMessage(insert);
    ASSERT_EQ(networks->GetTrackedPieces().size(), 1u);
    // The list written has one entry, but the fake piece refuses the serialising interface and so
    // comes back as null. The loaded list must be empty rather than hold that null.
    cKWRefPtr<cVYRNetworkManager> manager =
        SaveAndLoad(cKWPersistResourceKey(0x7e5d0203, 0x7e5d0204, 1));
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->GetTrackedPieces().empty());
    // The lighting step walks the list without tripping over the dropped entry.
    cKWRefPtr<cKWMessage> lights(new cKWMessage(kVYRMessageNightLightsOn));
    manager->DoMessage(lights);
}

TEST_F(NetworkManager, ReadRefusesOtherVersionsAndCountsPastTheRecord)
{
    cKWRefPtr<cBytesWriteStream> empty(new cBytesWriteStream());
    ASSERT_TRUE(networks->Write(*empty));
    // A manager that tracks nothing writes the shortest record, which makes it easy to alter one
    // byte at a time. It is read back first to show that the unaltered bytes are accepted.
    const std::vector<Uint8> good = empty->bytes;
    {
        cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(good));
        EXPECT_TRUE(networks->Read(*in));
    }
    std::vector<Uint8> version2 = good;
    // Byte 0 belongs to the version and byte 2 to the count. With 0xff in the count the record
    // promises pieces for which it has no bytes.
    version2[0] = 2;
    std::vector<Uint8> tooMany = good;
    tooMany[2] = 0xff;
    for (const std::vector<Uint8>& bytes : {version2, tooMany})
    {
        cKWRefPtr<cBytesReadStream> in(new cBytesReadStream(bytes));
        EXPECT_FALSE(networks->Read(*in));
    }
    EXPECT_TRUE(networks->GetTrackedPieces().empty());
}

TEST_F(NetworkManager, AViewTurnInvalidatesTheLightingOfEveryPiece)
{
    cManagerTestPiece& piece = Place(3, 3, kRoad | kVYRNetworkFlagLightingValid);
    // Without its pointers the message changes nothing.
    Send(kVYRMessageViewZRChange3);
    EXPECT_TRUE(piece.HasAllFlags(kVYRNetworkFlagLightingValid));
    const Sint32 before[2] = {1, 0};
    Sint32 after[2] = {2, 0};
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageViewZRChange3));
    // The message keeps these pointers and copies nothing, so the later change to after[1] is seen
    // when the same message is sent again.
    message->SetDataPointer(1, before);
    message->SetDataPointer(2, after);
    networks->DoMessage(message);
    // Just the first value differs here, 1 against 2, and that leaves the lighting valid. A
    // difference in the second value is what clears it.
    EXPECT_TRUE(piece.HasAllFlags(kVYRNetworkFlagLightingValid));
    after[1] = 1;
    networks->DoMessage(message);
    EXPECT_FALSE(piece.HasAllFlags(kVYRNetworkFlagLightingValid));
}

TEST_F(NetworkManager, ConvertsQueuedGroupsIntoModelInstancesAfterTheCityInit)
{
    cManagerTestPiece& anchor = Place(10, 10, kRoad | kGroupPiece);
    cManagerTestPiece& east = Place(11, 10, kRoad | kGroupPiece);
    cManagerTestPiece& south = Place(10, 11, kRoad | kGroupPiece);
    cManagerTestPiece& stranger = Place(9, 10, kRoad | kGroupPiece);
    // The stranger stays out of this loop. It has the group flag and touches the anchor's cell,
    // but without the shared anchor it must not be converted.
    for (cManagerTestPiece* piece : {&anchor, &east, &south})
    {
        piece->hasAnchor = true;
        piece->anchor[0] = 10;
        piece->anchor[1] = 10;
        piece->tracked = true;
    }
    anchor.customPathId = 0x02010100;
    // Any member will do for the queue: the manager finds the anchor through the cell that east
    // names, and the other members from there.
    networks->QueueGroupConversion(&east);
    Send(kVYRMessagePostCityInit);
    EXPECT_EQ(networks->GetConversionQueueSize(), 0u);
    // Within a model one cell along x adds 16 * 16 = 256 to the instance and one along z adds 16,
    // so the anchor has the base itself, east base + 256 and south base + 16.
    EXPECT_EQ(anchor.texture, 0x0c001000u);
    EXPECT_EQ(east.texture, 0x0c001000u + 16 * 16);
    EXPECT_EQ(south.texture, 0x0c001000u + 16);
    EXPECT_EQ(stranger.texture, 0u);
    for (cManagerTestPiece* piece : {&anchor, &east, &south})
    {
        EXPECT_FALSE(piece->tracked);
        EXPECT_EQ(piece->customPathId, 0u);
        EXPECT_TRUE(piece->HasAllFlags(kVYRNetworkFlagRaisedBase));
    }
}

TEST_F(NetworkManager, ConvertsAGroupAtEveryOrientationOfItsAnchor)
{
    // An L of three cells, the anchor at its corner; each orientation's turns and mirror move
    // the cells, and the smallest offsets give the model's first instance.
    struct sCase
    {
        Uint8 orientation;
        Uint32 anchor, east, south;
    };
    // Orientation 1 moves a cell (x, z) to (z, -x). East (1, 0) becomes (0, -1) and south (0, 1)
    // becomes (1, 0). The smallest z is -1, so all shift by one: anchor (0, 1) gives 16, east (0,
    // 0) gives 0 and south (1, 1) gives 272. With 0x80 added, x is mirrored before the turn.
    const sCase cases[] = {
        {0x00, 0, 256, 16},  {0x01, 16, 0, 272}, {0x02, 272, 16, 256}, {0x03, 256, 272, 0},
        {0x80, 256, 0, 272}, {0x81, 0, 16, 256}, {0x82, 16, 272, 0},   {0x83, 272, 256, 16},
    };
    constexpr Uint32 kBase = 0x0c00b000;
    for (const sCase& c : cases)
    {
        cManagerTestPiece& anchor = Place(10, 10, kRoad | kGroupPiece);
        cManagerTestPiece& east = Place(11, 10, kRoad | kGroupPiece);
        cManagerTestPiece& south = Place(10, 11, kRoad | kGroupPiece);
        for (cManagerTestPiece* piece : {&anchor, &east, &south})
        {
            piece->hasAnchor = true;
            piece->anchor[0] = piece->anchor[1] = 10;
            piece->tracked = true;
        }
        anchor.customPathId = 0x02012300;
        anchor.orientation = c.orientation;
        networks->QueueGroupConversion(&south);
        Send(kVYRMessagePostCityInit);
        // The cast makes a failing orientation print as a number, since a Uint8 would print as a
        // character.
        EXPECT_EQ(anchor.texture, kBase + c.anchor) << int(c.orientation);
        EXPECT_EQ(east.texture, kBase + c.east) << int(c.orientation);
        EXPECT_EQ(south.texture, kBase + c.south) << int(c.orientation);
        for (cManagerTestPiece* piece : {&anchor, &east, &south})
        {
            EXPECT_EQ(piece->orientation, c.orientation);
            // One change message for each piece means that it is redrawn once for the whole
            // conversion.
            EXPECT_EQ(piece->changes, 1u);
        }
        // Every round fills the same three cells, so the old group must leave before the next is
        // placed.
        for (const cKWRefPtr<cManagerTestPiece>& piece : placed)
            occupants->RemoveOccupant(piece, true, 0);
        placed.clear();
    }
}

TEST_F(NetworkManager, AGroupWithoutAConvertibleAnchorStaysAsItIs)
{
    struct sCase
    {
        bool hasAnchor;
        Uint32 customPathId;
        bool tracked;
    };
    // Each row breaks one condition: the pieces have no anchor, the anchor's path id has no model
    // to turn into, or the pieces are not tracked.
    const sCase cases[] = {
        {false, 0x02010000, true}, {true, 0x02010400, true}, {true, 0x02010000, false}};
    for (const sCase& c : cases)
    {
        cManagerTestPiece& anchor = Place(10, 10, kRoad | kGroupPiece);
        cManagerTestPiece& east = Place(11, 10, kRoad | kGroupPiece);
        for (cManagerTestPiece* piece : {&anchor, &east})
        {
            piece->hasAnchor = c.hasAnchor;
            piece->anchor[0] = piece->anchor[1] = 10;
            piece->tracked = c.tracked;
        }
        anchor.customPathId = c.customPathId;
        networks->QueueGroupConversion(&east);
        Send(kVYRMessagePostCityInit);
        // The queue is emptied even though nothing was converted, so a group that fails is not
        // tried again at the next message.
        EXPECT_EQ(networks->GetConversionQueueSize(), 0u);
        for (cManagerTestPiece* piece : {&anchor, &east})
        {
            EXPECT_EQ(piece->texture, 0u);
            EXPECT_EQ(piece->changes, 0u);
            EXPECT_EQ(piece->tracked, c.tracked);
        }
        EXPECT_EQ(anchor.customPathId, c.customPathId);
        for (const cKWRefPtr<cManagerTestPiece>& piece : placed)
            occupants->RemoveOccupant(piece, true, 0);
        placed.clear();
    }
}

TEST_F(NetworkManager, AWaterChangeRedrawsTheShownFloatingPiecesOnly)
{
    constexpr Uint32 kFloating = 0x00040000;
    cManagerTestPiece& floating = Place(1, 1, kRoad | kFloating);
    cManagerTestPiece& hidden = Place(2, 1, kRoad | kFloating);
    // Naming the occupant base clears its visible flag and leaves the network flags alone. This
    // piece then differs from the first in visibility and cell, and still carries the floating
    // bit.
    hidden.cVYROccupant::ClearFlags(kVYROccupantFlagVisible);
    cManagerTestPiece& grounded = Place(3, 1, kRoad);
    Send(kVYRMessageWaterSurfaceStateChanged);
    EXPECT_EQ(floating.changes, 1u);
    EXPECT_EQ(hidden.changes, 0u);
    EXPECT_EQ(grounded.changes, 0u);
}

TEST_F(NetworkManager, ADemolishedGroupPieceHasItsCellBuiltAgainByTheTool)
{
    cRecordingTool& road = LoggingTool(kVYRNetworkRoad);
    cManagerTestPiece& group = Place(4, 4, kRoad | kGroupPiece);
    cManagerTestPiece& plain = Place(5, 4, kRoad);
    // Both cells get a record in the tool, so when the plain piece is not built again the reason
    // is its missing group flag and not a missing record.
    road.GetOrMakeCellRecord(4, 4, kVYRNetworkRoad);
    road.GetOrMakeCellRecord(5, 4, kVYRNetworkRoad);
    bool used = false;
    EXPECT_TRUE(networks->DemolishOccupant(&road, &group, &used));
    EXPECT_TRUE(used);
    EXPECT_FALSE(group.IsInserted());
    EXPECT_EQ(ToolLog("rebuild"), (std::vector<std::string>{"Road rebuild 4,4 commit"}));

    // Any other piece is only taken out of the city.
    used = false;
    EXPECT_TRUE(networks->DemolishOccupant(&road, &plain, &used));
    EXPECT_FALSE(used);
    EXPECT_FALSE(plain.IsInserted());
    // Neither a piece out of the city, nor none, nor an occupant of another kind is demolished.
    cKWRefPtr<cTestOccupant> other(new cTestOccupant());
    other->Init();
    ASSERT_TRUE(occupants->InsertOccupant(other, 0));
    // The group piece was taken out above, so asking a second time must fail.
    EXPECT_FALSE(networks->DemolishOccupant(&road, &group, &used));
    EXPECT_FALSE(networks->DemolishOccupant(&road, nullptr, &used));
    EXPECT_FALSE(networks->DemolishOccupant(&road, other, &used));
    EXPECT_TRUE(other->TestFlags(kVYROccupantFlagFiled));
    occupants->RemoveOccupant(other, true, 0);
    // A group piece that says it is in the city but is not there is not built again.
    cKWRefPtr<cManagerTestPiece> stray(new cManagerTestPiece(7, 4, kRoad | kGroupPiece));
    stray->Init();
    // The flag is set by hand without an insertion, so the piece answers that it is in the city
    // while the occupant manager does not hold it.
    stray->cVYROccupant::SetFlags(kVYROccupantFlagFiled);
    road.GetOrMakeCellRecord(7, 4, kVYRNetworkRoad);
    EXPECT_FALSE(networks->DemolishOccupant(&road, stray, &used));
    EXPECT_FALSE(used);
    // Cleared again so that the piece no longer claims to be in the city when its last reference
    // goes.
    stray->cVYROccupant::ClearFlags(kVYROccupantFlagFiled);
    // Without a placement tool to build it again a group piece is only taken out too.
    cManagerTestPiece& loose = Place(6, 4, kRoad | kGroupPiece);
    EXPECT_TRUE(networks->DemolishOccupant(nullptr, &loose, &used));
    EXPECT_FALSE(loose.IsInserted());
    EXPECT_FALSE(used);
    // The count is still the one from the first piece, so neither the plain, the stray nor the
    // loose piece caused a rebuild.
    EXPECT_EQ(ToolLog("rebuild").size(), 1u);
}

TEST_F(NetworkManager, ALotsPiecesAreExtendedAlongTheirOpenSidesToThePiecesBeyond)
{
    LoggingTool(kVYRNetworkRoad);
    LoggingTool(kVYRNetworkPipe);
    // A lot over (4, 4)-(6, 6).
    cKWRefPtr<cVYRLot> lot(new cVYRLot(4, 4, 3, 3, 0));
    // On the lot's right edge, asking for -x and +x: -x walks over the lot's pieces to its
    // last, +x stops at the first piece off the lot.
    cManagerTestPiece& across = Place(6, 5, kRoad);
    across.tags[1] = 0x00020002;
    Place(5, 5, kRoad);
    Place(4, 5, kRoad);
    Place(7, 5, kRoad);
    Place(8, 5, kRoad);
    // -z has no piece beyond it; +z lies on the lot, which a side of 2 or 3 does not reach into.
    cManagerTestPiece& corner = Place(4, 4, kRoad);
    corner.tags[1] = 0x01000100;
    // +z is connected already.
    cManagerTestPiece& joined = Place(5, 6, kRoad);
    joined.tags[1] = 0x02000000;
    // Bit 3 is the +z side that the tag asks for, so the road waiting at (5, 7) must not be joined
    // a second time.
    joined.connected = 8;
    Place(5, 7, kRoad);
    // A pipe looks for the networks off the surface only: the road at (6, 3) does not count.
    cManagerTestPiece& pipe = Place(6, 4, kPipe);
    pipe.tags[1] = 0x00020200;
    Place(7, 4, kPipe);
    Place(6, 3, kRoad);
    cKWRefPtr<cTestOccupant> other(new cTestOccupant());
    // The list also holds an occupant that is no network piece, which must be passed over without
    // stopping the pieces after it.
    networks->ExtendDanglingEdges(lot, {&across, &corner, &joined, other, &pipe});
    EXPECT_EQ(ToolLog("place"), (std::vector<std::string>{
                                    "Road place 6,5 to 4,5 0 alone fresh -1",
                                    "Road place 6,5 to 7,5 0 alone fresh -1",
                                    "Pipe place 6,4 to 7,4 0 alone fresh -1",
                                }));
    // The road tool is started and shut down once for each path it lays, and not at all for the
    // corner and joined pieces, which have nothing to extend.
    EXPECT_EQ(ToolLog("Road init").size(), 2u);
    EXPECT_EQ(ToolLog("Road shutdown").size(), 2u);
    toolLog.clear();
    // Without a lot there is no edge to measure from, so the same piece that gave two paths above
    // now gives none.
    networks->ExtendDanglingEdges(nullptr, {&across});
    EXPECT_TRUE(toolLog.empty());
}

TEST_F(NetworkManager, StopsTheConstructionJobsBeforeTheCityShutsDown)
{
    cTestJob leaving;
    cTestJob staying;
    staying.leaves = false;
    cTestJob stranger;
    networks->AddConstructionJob(&leaving);
    networks->AddConstructionJob(&staying);
    // Removing a job that was never added must leave the other two on the list.
    networks->RemoveConstructionJob(&stranger);
    EXPECT_EQ(networks->GetConstructionJobCount(), 2u);
    // One job leaves the list inside its own Finish, while the other has to be dropped by the
    // manager. Both must finish exactly once and end with no references held.
    Send(kVYRMessagePreCityShutdown);
    EXPECT_EQ(networks->GetConstructionJobCount(), 0u);
    EXPECT_EQ(leaving.finished, 1u);
    EXPECT_EQ(staying.finished, 1u);
    EXPECT_EQ(leaving.refs, 0u);
    EXPECT_EQ(staying.refs, 0u);
}

TEST_F(NetworkManager, FindsNoPipeOnACellWithoutOne)
{
    Place(2, 2, kRoad);
    cIVYROccupant* found = &Place(3, 3, kRoad);
    // The out pointer comes in already holding an occupant with a reference of its own. A search
    // that finds nothing must leave it null, not pointing at the old occupant.
    found->AddRef();
    EXPECT_FALSE(networks->FindPipeAt(2, 2, &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(networks->GetUndergroundOccupantAt(2, 2, &found));
}

TEST_F(NetworkManager, TellsTheSubwayKindByItsPropertyValue)
{
    // The value 6 may stand anywhere in the array, so {1, 6, 2} counts. An empty array, a missing
    // property and a null holder all answer no.
    const std::vector<std::pair<std::vector<Uint8>, bool>> cases = {
        {{6}, true}, {{1, 6, 2}, true}, {{1, 2}, false}, {{}, false}};
    for (const auto& [values, expected] : cases)
    {
        cKWRefPtr<cKWPropertyHolder> set(new cKWPropertyHolder());
        SetPropertyUint8Array(set, 0xe90e25a1, values);
        EXPECT_EQ(networks->HasSubwayKindProperty(set), expected);
    }
    cKWRefPtr<cKWPropertyHolder> none(new cKWPropertyHolder());
    EXPECT_FALSE(networks->HasSubwayKindProperty(none));
    EXPECT_FALSE(networks->HasSubwayKindProperty(nullptr));
}

namespace
{

// The rules text in the resource database and a language of the language manager.
class NetworkManagerRules : public ::testing::Test, public cExemplarServices
{
protected:
    void PutRules(const std::string& text)
    {
        segment->Put({0, cVYRNetworkRemappingTables::kRulesGroup,
                      cVYRNetworkRemappingTables::kRulesInstance},
                     TextBytes(text));
    }
    void SetLanguage(Uint32 language)
    {
        // The service is added on the first call and kept, so later calls just switch the
        // language.
        if (!languages)
        {
            languages = new cPXLanguageManager;
            ASSERT_TRUE(KWFrameWork()->AddSystemService(languages));
        }
        ASSERT_TRUE(languages->SetCurrentLanguage(language));
    }
    // This body runs before the bases are destroyed, so the service is taken out ahead of their
    // own clean-up. A test that set no language has nothing to remove.
    ~NetworkManagerRules() override
    {
        if (languages)
            KWFrameWork()->RemoveSystemService(languages);
    }
    cKWRefPtr<cPXLanguageManager> languages;
};

} // namespace

TEST_F(NetworkManagerRules, LoadsItsTablesWhenMadeAndSwapsPathsOnlyForLeftHandTraffic)
{
    // A rule gives a value, a mask, a new value and the bits to keep. For 0x5123, masking with
    // 0xF000 gives 0x5000, a match, and 0x8000 joined with the kept 0x123 gives 0x8123. Path 0x123
    // likewise becomes 0x900 joined with 0x23, or 0x923.
    PutRules("[Texture remapping]\nrule = 0x5000, 0xF000, 0x8000, 0x0FFF\n"
             "[UK path remapping]\nrule = 0x100, 0xF00, 0x900, 0xFF\n");
    const std::vector<std::pair<Uint32, Uint32>> cases = {
        {kPXLanguageUKEnglish, 0x923}, {kPXLanguageJapanese, 0x923}, {1, 0x123}};
    for (const auto& [language, expected] : cases)
    {
        SetLanguage(language);
        cKWRefPtr<cVYRNetworkManager> networks(new cVYRNetworkManager());
        Uint8 orientation = 2;
        // The texture rule works before Init, so the tables are already loaded by the constructor.
        // Path ids are checked after Init, when language 1 must leave 0x123 unchanged.
        EXPECT_EQ(networks->RemapTextureId(0x5123, orientation), 0x8123u);
        EXPECT_EQ(orientation, 2);
        networks->Init();
        EXPECT_EQ(networks->RemapUKPathId(0x123), expected) << language;
        networks->Shutdown();
    }
}

TEST_F(NetworkManagerRules, WithoutTheRulesTextEveryIdStays)
{
    // No rules text was stored, so the manager is made with empty tables. Both lookups must then
    // return the id they were given and leave the orientation at 1.
    cKWRefPtr<cVYRNetworkManager> networks(new cVYRNetworkManager());
    Uint8 orientation = 1;
    EXPECT_EQ(networks->RemapTextureId(0x5123, orientation), 0x5123u);
    EXPECT_EQ(networks->RemapShadowId(0x5123, orientation, 0x4, 7), 0x5123u);
    EXPECT_EQ(orientation, 1);
    EXPECT_TRUE(networks->GetRemappingTables().GetTextureRules().empty());
}
