#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRPropOccupantVisualEffect.h"
#include "framework/cKWMessage.h"
#include "networks/lots/VYRNetworkLotLooks.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWResourceKeyList.h"
#include "simulation/VYRSimulatorMessages.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/city/StandIn.h"
#include "tests/networks/NetworkLotFixture.h"
#include "tests/resdb/PersistObjects.h"
#include "tests/resdb/SaveFileRecord.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace
{

// Each network type is one bit, so a piece can belong to several at once, as with kLotRail |
// kLotRoad in the look and pothole tests.
constexpr Uint32 kLotStreet = 1u << kVYRNetworkStreet;
constexpr Uint32 kLotRoad = 1u << kVYRNetworkRoad;
constexpr Uint32 kLotRail = 1u << kVYRNetworkRail;
constexpr Uint32 kLotAvenue = 1u << kVYRNetworkAvenue;
constexpr Uint32 kLotHighway = 1u << kVYRNetworkHighway;
// Base texture id. Tests add small offsets to it to get separate configuration lists, since
// configurations are filed by the texture of the piece they fit.
constexpr Uint32 kLotTexture = 0x5a000100;

// This 0x10 is the id of the property that holds the kind, not a kind itself. The kind that gets
// loaded is the value 0x21, which happens to equal the property id of kLotConfigId.
constexpr Uint32 kLotConfigKind = 0x10;
constexpr Uint32 kLotConfigVersion = 0x88edc789;
constexpr Uint32 kLotConfigTexture = 0xc9a5a1be;
constexpr Uint32 kLotConfigId = 0x21;
constexpr Uint32 kLotConfigZones = 0x88edc793;
constexpr Uint32 kLotConfigWealths = 0x88edc795;
constexpr Uint32 kLotConfigPattern = 0x49d55951;
constexpr Uint32 kLotConfigPeriod = 0xca81b8d4;
constexpr Uint32 kLotConfigGroup = 0x89ac5643;

} // namespace

// The unknown interface is asked for besides the three named ones, and an id outside the list has
// to be refused.
TEST_F(cNetworkLotTest, AnswersItsThreeInterfacesAndIsMadeByTheDirector)
{
    const Uint32 ids[] = {kKWUnknownIID, kVYRNetworkLotManagerIID, kKWMessageTargetIID,
                          kKWSerializableObjectIID};
    for (Uint32 iid : ids)
    {
        void* out = nullptr;
        ASSERT_TRUE(lots->QueryInterface(iid, &out)) << iid;
        // A successful query hands out a counted reference, which has to be given back here or the
        // manager would outlive the fixture.
        static_cast<cIKWUnknown*>(out)->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(lots->QueryInterface(0x12345678, &out));
    EXPECT_EQ(lots->GetClassID(), 0xe9a6cd3bu);

    cKWRefPtr<cIVYRNetworkLotManager> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRNetworkLotManagerCID,
                                                   kVYRNetworkLotManagerIID, made.AsPPVoid()));
    EXPECT_TRUE(made);
}

// A key packs x into the high byte and z into the low byte, so coordinates wrap at 256: 257 is
// 0x101 and keeps 0x01, giving the same key as x = 1.
TEST_F(cNetworkLotTest, CellKeysKeepTheLowEightBits)
{
    EXPECT_EQ(cVYRNetworkLotManager::CellKey(1, 2), cVYRNetworkLotManager::CellKey(257, 2));
    EXPECT_EQ(cVYRNetworkLotManager::CellKey(0x12, 0x34), 0x1234);
    lots->Init();
    Piece(1, 2, kLotStreet, kLotTexture);
    lots->AddConfiguration(Configuration(5, kLotTexture));
    lots->UpdateCell(1, 2);
    ASSERT_NE(lots->GetNetworkLotAt(1, 2), nullptr);
    // Lookups go through the same key, so (257, 2) finds the lot of (1, 2). Swapping the
    // coordinates gives 0x0201 instead of 0x0102 and finds nothing.
    EXPECT_EQ(lots->GetNetworkLotAt(257, 2), lots->GetNetworkLotAt(1, 2));
    EXPECT_EQ(lots->GetNetworkLotAt(2, 1), nullptr);
}

// Init should take exemplars of kind 0x21 that name a piece texture, and fall back to defaults for
// a malformed pattern or period instead of dropping the configuration.
TEST_F(cNetworkLotTest, LoadsConfigurationExemplarsOfItsKindOnly)
{
    // The texture and period flags decide whether the property is written at all, because a
    // missing property and one holding 0 are different inputs. An empty pattern is likewise left
    // out.
    struct sCase
    {
        Uint32 instance;
        Uint32 kind;
        bool texture;
        std::vector<Uint8> zones;
        std::vector<Uint8> pattern;
        bool period;
        Uint8 periodValue;
    };
    const sCase cases[] = {
        {1, 0x21, true, {1, 9, 16, 200}, {1, 2, 4, 8}, true, 2},
        {2, 0x21, false, {1}, {}, false, 0},     // no piece texture: not a configuration
        {3, 0x10, true, {1}, {}, false, 0},      // another kind
        {4, 0x21, true, {}, {1, 2, 4}, true, 0}, // pattern of 3 rows, period 0
        {5, 0x21, true, {}, {}, true, 9},        // period past the rows
    };
    for (const sCase& c : cases)
    {
        cIKWPropertyHolder* set = Exemplar({kKWExemplarType, kLotConfigGroup, c.instance}, 0);
        // The version is given as 2 because an exemplar without one is rewritten on loading, which
        // the next test covers separately.
        SetPropertyUint8(set, kLotConfigVersion, 2);
        SetPropertyUint32(set, kLotConfigKind, c.kind);
        SetPropertyUint32(set, kLotConfigId, c.instance);
        if (c.texture)
            SetPropertyUint32(set, kLotConfigTexture, kLotTexture + c.instance);
        SetPropertyUint8Array(set, kLotConfigZones, c.zones);
        SetPropertyUint8Array(set, kLotConfigWealths, {0, 3, 4});
        if (!c.pattern.empty())
            SetPropertyUint8Array(set, kLotConfigPattern, c.pattern);
        if (c.period)
            SetPropertyUint8(set, kLotConfigPeriod, c.periodValue);
    }
    // The exemplars must be in the packed file before Init runs, since that is when the table is
    // filled.
    Pack();
    lots->Init();
    // Ids are gathered across the lists of every texture, while the inner check confirms that each
    // configuration was filed under its own texture.
    std::set<Uint32> loaded;
    for (const auto& [texture, list] : lots->GetConfigurationTable())
        for (const auto& c : list)
        {
            loaded.insert(c->GetId());
            EXPECT_EQ(texture, kLotTexture + c->GetId());
        }
    EXPECT_EQ(loaded, (std::set<Uint32>{1, 4, 5}));
    EXPECT_TRUE(lots->HasConfiguration(4, 0xFFFFFFFF));
    EXPECT_FALSE(lots->HasConfiguration(2, 0));

    const cVYRNetworkLotConfiguration& first =
        *lots->GetConfigurationTable().at(kLotTexture + 1)[0];
    // Zones 16 and 200 of the first case are dropped without failing the load, leaving bits 1 and
    // 9.
    EXPECT_EQ(first.allowedZones.to_ulong(), (1ul << 1) | (1ul << 9));
    // Of the wealths 0, 3 and 4, the 4 is dropped; bits 0 and 3 give 1 + 8 = 9.
    EXPECT_EQ(first.allowedWealths.to_ulong(), 0x9ul);
    EXPECT_EQ(first.patternPeriod, 2);
    EXPECT_EQ(std::vector<Uint8>(first.cellPattern, first.cellPattern + 4),
              (std::vector<Uint8>{1, 2, 4, 8}));
    // A pattern of another length keeps the default; a period of 0 or above 4 keeps 4.
    for (Uint32 texture : {kLotTexture + 4, kLotTexture + 5})
    {
        const cVYRNetworkLotConfiguration& c = *lots->GetConfigurationTable().at(texture)[0];
        EXPECT_EQ(c.patternPeriod, 4) << texture;
        EXPECT_EQ(std::vector<Uint8>(c.cellPattern, c.cellPattern + 4),
                  (std::vector<Uint8>{0x0F, 0x0F, 0x0F, 0x0F}));
        // An empty zone list means that no zone is allowed, not that all are, so such a
        // configuration turns down the cell whatever its other settings.
        EXPECT_TRUE(c.allowedZones.none());
        EXPECT_TRUE(lots->AcceptsCell(c, 7, 5, 0, 0, 0, false) == false);
    }

    cVYRNetworkLotConfigurationSet set;
    // The set receives a counted reference for each configuration, so the caller has to release
    // them one by one.
    lots->GetConfigurations(set);
    EXPECT_EQ(set.size(), 3u);
    for (cVYRNetworkLotConfiguration* c : set)
        c->Release();
}

// An exemplar without a version property counts as version one. Loading it has to store an
// upgraded copy in its file that keeps the zones and lot objects.
TEST_F(cNetworkLotTest, AVersionOneConfigurationIsWrittenBackAsVersionTwo)
{
    cIKWPropertyHolder* set = Exemplar({kKWExemplarType, kLotConfigGroup, 0x77}, 0);
    SetPropertyUint32(set, kLotConfigKind, 0x21);
    SetPropertyUint32(set, kLotConfigId, 0x77);
    SetPropertyUint32(set, kLotConfigTexture, kLotTexture);
    SetPropertyUint8Array(set, kLotConfigZones, {2});
    SetPropertyUint32Array(set, kTestLotObjectProperty,
                           ObjectElements(kVYRLotObjectProp, 0, 3.0f, 4.0f, 0.5f, 0, {11}, false));
    cKWRefPtr<cKWDBSegmentPackedFile> file = Pack();
    lots->Init();
    ASSERT_TRUE(lots->HasConfiguration(0x77, 0));
    // The first manager is shut down and the file reopened, so the checks below see what was
    // stored and not the live table.
    lots->Shutdown();

    Reopen(file);
    cKWRefPtr<cIKWExemplar> stored;
    ASSERT_TRUE(manager->GetResource({kKWExemplarType, kLotConfigGroup, 0x77}, kKWExemplarIID,
                                     stored.AsPPVoid(), 0, 0));
    Uint8 version = 0;
    ASSERT_TRUE(GetPropertyUint8(stored->GetPropertySet(), kLotConfigVersion, version));
    EXPECT_EQ(version, 2);
    std::vector<Uint8> zoneList;
    ASSERT_TRUE(GetPropertyUint8Array(stored->GetPropertySet(), kLotConfigZones, zoneList));
    EXPECT_EQ(zoneList, std::vector<Uint8>{2});

    // A second manager reads the upgraded exemplar through LoadAllConfigurations alone, which
    // shows that the written form loads back with its lot object intact.
    cKWRefPtr<cVYRNetworkLotManager> again(new cVYRNetworkLotManager());
    again->LoadAllConfigurations();
    const auto& list = again->GetConfigurationTable().at(kLotTexture);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0]->lotObjects.size(), 1u);
    EXPECT_EQ(list[0]->lotObjects[0].ids, std::vector<Uint32>{11});
    EXPECT_FLOAT_EQ(list[0]->lotObjects[0].x, 3.0f);
}

// Saving writes the exemplar to the file and updates the table, where the id decides whether an
// entry is replaced or appended.
TEST_F(cNetworkLotTest, SavingAConfigurationReplacesTheOneOfItsId)
{
    cKWRefPtr<cKWDBSegmentPackedFile> file = Pack();
    lots->Init();
    cKWRefPtr<cVYRNetworkLotConfiguration> first = Configuration(9, kLotTexture);
    ASSERT_TRUE(lots->SaveConfiguration(first, file));
    cKWRefPtr<cVYRNetworkLotConfiguration> second = Configuration(9, kLotTexture);
    ASSERT_TRUE(lots->SaveConfiguration(second, file));
    // Both configurations have id 9 and the same texture, so the list stays at one entry and holds
    // the object saved last.
    ASSERT_EQ(lots->GetConfigurationTable().at(kLotTexture).size(), 1u);
    EXPECT_EQ(lots->GetConfigurationTable().at(kLotTexture)[0].get(), second.get());

    // A new texture id adds it there; the old list keeps it.
    second->pieceTextureId = kLotTexture + 1;
    ASSERT_TRUE(lots->SaveConfiguration(second, file));
    // Replacement is looked up within the list of the current texture. After the texture changes,
    // the same object therefore sits in two lists, and an edit to it shows in both.
    EXPECT_EQ(lots->GetConfigurationTable().at(kLotTexture)[0].get(), second.get());
    EXPECT_EQ(lots->GetConfigurationTable().at(kLotTexture + 1)[0].get(), second.get());

    // A file that refuses the exemplar changes nothing.
    cKWRefPtr<cKWDBSegmentPackedFile> closed = Pack(false, "closed.dat");
    cKWRefPtr<cVYRNetworkLotConfiguration> refused = Configuration(10, kLotTexture);
    EXPECT_FALSE(lots->SaveConfiguration(refused, closed));
    EXPECT_FALSE(lots->HasConfiguration(10, 0));
}

// AcceptsCell requires the pattern, zone, wealth, rotation and mirror tests to pass together, so
// each refused row spoils just one of them.
TEST_F(cNetworkLotTest, AcceptsCellsByPatternZoneWealthRotationAndMirror)
{
    cKWRefPtr<cVYRNetworkLotConfiguration> c = Configuration(1, kLotTexture);
    c->allowedZones.reset();
    c->allowedZones.set(2);
    c->allowedWealths.reset();
    c->allowedWealths.set(1);
    // One bit per rotation: 0x05 is bits 0 and 2, so rotations 0 and 2 pass while 1 does not.
    c->allowedRotations = 0x05;
    struct sCase
    {
        Uint8 period;
        Uint8 row0, row1;
        // Rule 0 takes an unmirrored piece, 1 needs a mirrored one, 2 refuses a mirrored one and 3
        // takes it.
        Uint8 mirrorRule;
        Sint32 x, z, zone, wealth;
        Uint8 rotation;
        bool mirrored;
        bool accepted;
    };
    // The pattern is indexed by the coordinates modulo the period. With period 2, cell (5, 6)
    // gives 1 and 0; row 0 (0x01) lacks bit 1 and row 1 (0x02) lacks bit 0, so it is refused.
    // Cells (4, 6) and (5, 7) hit the set bits.
    const sCase cases[] = {
        {4, 0x0F, 0x0F, 0, 13, 7, 2, 1, 0, false, true},
        {2, 0x01, 0x02, 0, 4, 6, 2, 1, 0, false, true}, // x even, z even
        {2, 0x01, 0x02, 0, 5, 7, 2, 1, 0, false, true}, // x odd, z odd
        {2, 0x01, 0x02, 0, 5, 6, 2, 1, 0, false, false},
        {4, 0x0F, 0x0F, 0, 1, 1, 3, 1, 0, false, false}, // zone not allowed
        {4, 0x0F, 0x0F, 0, 1, 1, 2, 0, 0, false, false}, // wealth not allowed
        {4, 0x0F, 0x0F, 0, 1, 1, 2, 1, 2, false, true},
        {4, 0x0F, 0x0F, 0, 1, 1, 2, 1, 1, false, false},
        {4, 0x0F, 0x0F, 0, 1, 1, 2, 1, 8, false, false}, // rotations above 7 never pass
        {4, 0x0F, 0x0F, 1, 1, 1, 2, 1, 0, false, false},
        {4, 0x0F, 0x0F, 1, 1, 1, 2, 1, 0, true, true},
        {4, 0x0F, 0x0F, 2, 1, 1, 2, 1, 0, true, false},
        {4, 0x0F, 0x0F, 3, 1, 1, 2, 1, 0, true, true},
        {0, 0x0F, 0x0F, 0, 1, 1, 2, 1, 0, false, true}, // an unusable period reads as 4
    };
    for (const sCase& t : cases)
    {
        // One configuration is edited in place. Only the first two rows are rewritten, so cases
        // with period 4 also rely on the full rows 2 and 3 it was made with. Period 0 must not be
        // used as a divisor.
        c->patternPeriod = t.period;
        c->cellPattern[0] = t.row0;
        c->cellPattern[1] = t.row1;
        c->mirrorRule = t.mirrorRule;
        EXPECT_EQ(lots->AcceptsCell(*c, t.x, t.z, t.zone, t.wealth, t.rotation, t.mirrored),
                  t.accepted)
            << "cell " << t.x << "," << t.z << " rotation " << int(t.rotation) << " rule "
            << int(t.mirrorRule);
    }
}

// Both ends of the slope range count as inside it.
TEST_F(cNetworkLotTest, AcceptsACellOnlyWhileItsSlopeLiesInTheConfigurationsRange)
{
    cKWRefPtr<cVYRNetworkLotConfiguration> c = Configuration(1, kLotTexture);
    c->minSlope = 2.0f;
    c->maxSlope = 5.0f;
    const std::pair<Float32, bool> cases[] = {
        {1.9f, false}, {2.0f, true}, {3.5f, true}, {5.0f, true}, {5.1f, false}};
    for (const auto& [slope, accepted] : cases)
    {
        // 2.0 and 5.0 are exact in floating point, so the boundary cases really test equality and
        // not rounding.
        lotDeveloper.slopes[{6, 6}] = slope;
        EXPECT_EQ(lots->AcceptsCell(*c, 6, 6, 0, 0, 0, false), accepted) << slope;
    }
    // The slope asked is that of the cell itself.
    lotDeveloper.slopes[{6, 6}] = 9.0f;
    // Cell (7, 6) has no slope set yet and is refused. Giving it 3.0 gets it accepted while (6, 6)
    // stays at 9.0, so the neighbour's slope plays no part.
    EXPECT_TRUE(lots->AcceptsCell(*c, 7, 6, 0, 0, 0, false) == false);
    lotDeveloper.slopes[{7, 6}] = 3.0f;
    EXPECT_TRUE(lots->AcceptsCell(*c, 7, 6, 0, 0, 0, false));
}

// A plant is tied to its lot object by the object's index in the lot, whereas a placed prop
// carries the object's own id, such as 0x501.
TEST_F(cNetworkLotTest, PlantsTheFloraOfALotWithTheIndexOfItsObject)
{
    lots->Init();
    Piece(10, 20, kLotStreet, kLotTexture);
    // Builds a prop object and then switches its type, so flora differs from the props beside it
    // by type and not by layout.
    auto floraObject = [](Float32 x, Float32 z, std::vector<Uint32> ids, Uint8 flags)
    {
        cVYRLotObject object = PropObject(x, 0, z, 0, std::move(ids), 0x700, flags);
        object.type = kVYRLotObjectFlora;
        return object;
    };
    // Flora is planted whether or not it is placed automatically; one without ids is not.
    lots->AddConfiguration(
        Configuration(1, kLotTexture,
                      {PropObject(2, 0, 5, 0, {44}, 0x501), floraObject(3, 4, {61}, 0),
                       floraObject(6, 7, {62}, 1), floraObject(1, 1, {}, 0)}));
    lots->UpdateCell(10, 20);
    cVYRNetworkLot* lot = lots->GetNetworkLotAt(10, 20);
    ASSERT_NE(lot, nullptr);
    // Of the four objects the first is a prop and the last has no ids, which leaves two plants.
    ASSERT_EQ(flora.planted.size(), 2u);
    // Indexes count all objects of the lot, not just flora. The prop holds index 0, so the plants
    // 61 and 62 get 1 and 2.
    const std::pair<Uint32, Uint32> expected[] = {{61, 1}, {62, 2}};
    for (size_t k = 0; k < 2; ++k)
    {
        const cVYRFloraOccupant& plant = *flora.planted[k];
        EXPECT_EQ(plant.GetTypeID(), expected[k].first);
        Uint32 index = 0;
        ASSERT_TRUE(plant.GetLotObjectId(index));
        EXPECT_EQ(index, expected[k].second);
        Float32 position[3] = {};
        Float32 wanted[3] = {};
        Uint32 turn = 0;
        // The expected place comes from the manager's own conversion, so plants and props have to
        // share the same rotation rules. Exact comparison works because both sides are the same
        // calculation.
        lots->GetLotObjectPosition(lot, lot->GetLotObjects()[expected[k].second], wanted, turn);
        plant.GetPosition(position);
        EXPECT_EQ(std::vector<Float32>(position, position + 3),
                  std::vector<Float32>(wanted, wanted + 3));
    }
}

// A cell is evaluated against the current wealth around it: a lot whose configuration still
// accepts the cell stays, otherwise it gives way to one that does.
TEST_F(cNetworkLotTest, AnEvaluationKeepsCreatesOrReplacesTheLot)
{
    lots->Init();
    cLotTestPiece& piece = Piece(10, 20, kLotStreet, kLotTexture);
    cKWRefPtr<cVYRNetworkLotConfiguration> poor = Configuration(1, kLotTexture);
    poor->allowedWealths.reset();
    poor->allowedWealths.set(0);
    cKWRefPtr<cVYRNetworkLotConfiguration> rich = Configuration(2, kLotTexture);
    rich->allowedWealths.reset();
    rich->allowedWealths.set(3);
    lots->AddConfiguration(poor);
    lots->AddConfiguration(rich);

    // With no lots nearby the wealth is 0, which the poor configuration allows and the rich one
    // does not.
    lots->UpdateCell(10, 20);
    cVYRNetworkLot* first = lots->GetNetworkLotAt(10, 20);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->configuration.get(), poor.get());
    EXPECT_EQ(first->GetNetworkPiece(), &piece);
    // Still accepted: kept, props untouched.
    props.log.clear();
    lots->UpdateCell(10, 20);
    // The same pointer must come back. Rebuilding an equal lot would remove and place its props
    // again, which the empty log rules out.
    EXPECT_EQ(lots->GetNetworkLotAt(10, 20), first);
    EXPECT_TRUE(props.log.empty());

    // Rich lots beside it: the poor configuration is replaced by the rich one.
    Lot(9, 20, 3);
    Lot(11, 20, 3);
    // Two side neighbours of wealth 3 raise the cell's wealth to 3, so the poor configuration no
    // longer accepts it.
    lots->UpdateCell(10, 20);
    ASSERT_NE(lots->GetNetworkLotAt(10, 20), nullptr);
    EXPECT_EQ(lots->GetNetworkLotAt(10, 20)->configuration.get(), rich.get());
    // The old props are cleared once when the lot is replaced. Nothing is placed afterwards
    // because the rich configuration has no objects.
    EXPECT_EQ(props.log, std::vector<std::string>{"remove 10,20"});

    // A piece that is not usable gets no new lot.
    cLotTestPiece& closed = Piece(30, 30, kLotStreet, kLotTexture);
    // Clearing the usable flag is enough to prevent a lot, even though the texture has
    // configurations and the rest of the piece is unchanged.
    closed.flags &= ~kVYRNetworkFlagUsable;
    lots->UpdateCell(30, 30);
    EXPECT_EQ(lots->GetNetworkLotAt(30, 30), nullptr);
    // Nor does a texture without configurations.
    Piece(31, 30, kLotStreet, kLotTexture + 5);
    lots->UpdateCell(31, 30);
    EXPECT_EQ(lots->GetNetworkLotAt(31, 30), nullptr);
}

// A configuration set as the next one skips both the texture lookup and AcceptsCell, is used for a
// single lot and marks that lot as fixed.
TEST_F(cNetworkLotTest, TheNextConfigurationMakesOneFixedLot)
{
    lots->Init();
    Piece(4, 4, kLotStreet, kLotTexture + 9); // no configurations for this texture
    Piece(5, 4, kLotStreet, kLotTexture + 9);
    cKWRefPtr<cVYRNetworkLotConfiguration> chosen = Configuration(3, kLotTexture);
    chosen->allowedZones.reset(); // accepts nothing
    lots->SetNextConfiguration(chosen);
    lots->UpdateCell(4, 4);
    cVYRNetworkLot* lot = lots->GetNetworkLotAt(4, 4);
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->configuration.get(), chosen.get());
    EXPECT_TRUE(lot->fixed);
    // The manager forgets the choice once it has been used, so the second piece, with the same
    // texture, gets no lot.
    EXPECT_EQ(lots->GetNextConfiguration(), nullptr);
    lots->UpdateCell(5, 4);
    EXPECT_EQ(lots->GetNetworkLotAt(5, 4), nullptr);
    // Never replaced, though its configuration accepts nothing.
    lots->UpdateCell(4, 4);
    // The fixed mark keeps the lot through later evaluations; without it this update would drop
    // the lot, as no zone is allowed.
    EXPECT_EQ(lots->GetNetworkLotAt(4, 4), lot);
}

// Object coordinates are measured within the 16 unit cell and turned about its centre. Cell (10,
// 20) starts at 160, 320, so its centre is 168, 328.
TEST_F(cNetworkLotTest, PlacesPropsAtTheObjectsTurnedWithThePiece)
{
    lots->Init();
    cLotTestPiece& piece = Piece(10, 20, kLotStreet, kLotTexture);
    // The piece's height is added to the object's own: 1.5 + 0 in the logged placement, and 1.5 +
    // 0.5 = 2.0 in the table of rotations below.
    piece.height = 1.5f;
    lots->AddConfiguration(
        Configuration(1, kLotTexture,
                      {PropObject(2, 0, 5, 0, {44}, 0x501), PropObject(1, 0, 1, 0, {45}, 0x502, 1),
                       PropObject(1, 0, 1, 0, {}, 0x503)}));
    lots->UpdateCell(10, 20);
    // Only the first object: the second is not placed automatically, the third has no ids.
    ASSERT_EQ(props.log, (std::vector<std::string>{"place 44 at 174.000000,1.500000,331.000000 "
                                                   "turn 0"}));
    ASSERT_EQ(props.placed.size(), 1u);
    Uint32 objectId = 0;
    ASSERT_TRUE(props.placed[0]->GetLotObjectId(objectId));
    EXPECT_EQ(objectId, 0x501u);

    cVYRNetworkLot* lot = lots->GetNetworkLotAt(10, 20);
    ASSERT_NE(lot, nullptr);
    // Objects that place nothing still count, so the indexes passed to CreateLotObjectProp refer
    // to the full list.
    EXPECT_EQ(lot->GetLotObjectCount(), 3u);
    // Index 3 is one past the last of three objects, and prop id 0 means no prop. Both give null
    // instead of an occupant.
    EXPECT_EQ(lots->CreateLotObjectProp(lot, 3, 44), nullptr);
    EXPECT_EQ(lots->CreateLotObjectProp(lot, 0, 0), nullptr);
    // A prop for a mirrored piece is marked as facing the other way.
    for (const bool mirrored : {false, true})
    {
        // Mirroring is read from the piece when the prop is made, so changing it here takes effect
        // without evaluating the cell again.
        piece.mirrored = mirrored;
        cIVYROccupant* made = lots->CreateLotObjectProp(lot, 0, 44);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->TestFlags(0x80), mirrored);
    }
    piece.mirrored = false;
    // When the prop system turns down the placement, the caller gets null and not a prop that
    // stands nowhere.
    props.refuse = true;
    EXPECT_EQ(lots->CreateLotObjectProp(lot, 0, 44), nullptr);

    struct sCase
    {
        Uint8 rotation;
        bool mirrored;
        Uint8 objectRotation;
        Float32 x, z;
        Uint32 turn;
    };
    // At piece rotation 0, x = 168 - (2 - 8) = 174 and z = 328 - (5 - 8) = 331, while rotation 2
    // leaves the offsets unturned at 162, 325. Mirroring rotation 1 flips x about the centre, from
    // 165 to 171. Unmirrored turns add up modulo 4, so object 2 on piece 1 gives 3. Rotation 5
    // yields 0, 0 with turn 5 mod 4 = 1.
    const sCase cases[] = {
        {0, false, 0, 174, 331, 0}, {1, false, 2, 165, 334, 3}, {1, true, 2, 171, 334, 1},
        {2, false, 1, 162, 325, 3}, {3, false, 0, 171, 322, 3}, {5, false, 0, 0, 0, 1},
    };
    for (const sCase& c : cases)
    {
        piece.rotation = c.rotation;
        piece.mirrored = c.mirrored;
        Float32 position[3] = {};
        // Starts at a value outside 0 to 3, so a turn that was never written fails the check.
        Uint32 turn = 9;
        lots->GetLotObjectPosition(lot, PropObject(2, 0.5f, 5, c.objectRotation, {}), position,
                                   turn);
        EXPECT_EQ(std::vector<Float32>({position[0], position[1], position[2]}),
                  std::vector<Float32>({c.x, 2.0f, c.z}))
            << int(c.rotation) << " " << c.mirrored;
        EXPECT_EQ(turn, c.turn) << int(c.rotation) << " " << c.mirrored;
    }
}

// Removal clears the cell's props whether or not a lot exists, since the log shows a removal
// before any configuration was added.
TEST_F(cNetworkLotTest, RemovingALotClearsTheCellEvenWithoutOne)
{
    lots->Init();
    cLotTestPiece& piece = Piece(3, 4, kLotStreet, kLotTexture);
    lots->RemoveNetworkLotAt(&piece);
    EXPECT_EQ(props.log, std::vector<std::string>{"remove 3,4"});
    lots->AddConfiguration(Configuration(1, kLotTexture));
    lots->UpdateCell(3, 4);
    ASSERT_NE(lots->GetNetworkLotAt(3, 4), nullptr);

    cKWRefPtr<cKWMessage> removed(new cKWMessage(kVYRMessageRemoveOccupant));
    // The message carries the piece in slot 2 as a network occupant; the cast selects that
    // interface explicitly before the pointer is stored.
    removed->SetObject(2, static_cast<cIVYRNetworkOccupant*>(&piece));
    props.log.clear();
    lots->DoMessage(removed);
    EXPECT_EQ(lots->GetNetworkLotAt(3, 4), nullptr);
    EXPECT_EQ(props.log, std::vector<std::string>{"remove 3,4"});

    // A piece kept as one pair of triangles is left alone.
    lots->UpdateCell(3, 4);
    ASSERT_NE(lots->GetNetworkLotAt(3, 4), nullptr);
    piece.flags |= kVYRNetworkFlagKeepTriangles;
    // The same message is sent again, so the piece's new flag alone makes the difference.
    lots->DoMessage(removed);
    EXPECT_NE(lots->GetNetworkLotAt(3, 4), nullptr);
}

// Zone and lot changes reach the cells around them. Each piece counts how often its look is set,
// which shows the cells that were evaluated.
TEST_F(cNetworkLotTest, ZoningAndLotChangesQueueOnlyCellsInsideTheCity)
{
    lots->Init();
    for (Sint32 x = 0; x < 4; ++x)
        for (Sint32 z = 0; z < 4; ++z)
            Piece(x, z, kLotStreet);
    // Collects the cells whose look was set since the last call and resets the counters, so each
    // check sees just the message sent before it.
    const auto touched = [this]
    {
        std::set<std::pair<Sint32, Sint32>> cells;
        for (cLotTestPiece& piece : pieces)
        {
            if (piece.looks > 0)
                cells.insert({piece.x, piece.z});
            piece.looks = 0;
        }
        return cells;
    };
    // The rectangle includes its ends, so it covers 2 by 2 cells. Grown by one cell each way it
    // spans -1 to 2, and dropping the negative part leaves the nine cells expected.
    cPXRectBitGrid* zoned = new cPXRectBitGrid(KWRect{0, 0, 1, 1}, true);
    cKWRefPtr<cKWMessage> zoning(new cKWMessage(kVYRMessageZoningChange));
    zoning->SetDataPointer(2, zoned);
    lots->DoMessage(zoning);
    // The message holds a plain pointer, so the sender still owns the grid. Deleting it right away
    // works because the manager has finished with it when DoMessage returns.
    delete zoned;
    EXPECT_EQ(touched(),
              (std::set<std::pair<Sint32, Sint32>>{
                  {0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
    // Queued cells are worked off within the message and none are left for later.
    EXPECT_TRUE(lots->GetPendingCells().empty());

    // The lot covers cells 0 to 1 both ways. Unlike zoning, a change of its state evaluates just
    // the ring around it, without its own cells; inside the city that is five cells, corner (2, 2)
    // included.
    cKWRefPtr<cVYRLot> lot(new cVYRLot(0, 0, 2, 2, 0));
    cKWRefPtr<cKWMessage> state(new cKWMessage(kMessageStateChanged));
    state->SetObject(2, static_cast<cIVYRLot*>(lot.get()));
    lots->DoMessage(state);
    EXPECT_EQ(touched(),
              (std::set<std::pair<Sint32, Sint32>>{{2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
}

// A cell's own zone wins outright. Otherwise the four sides are compared by preference, which is
// not numeric order, and the diagonals join in when the sides have no zone or zone 7.
TEST_F(cNetworkLotTest, ZonesComeFromTheCellOrItsMostPreferredNeighbour)
{
    struct sCase
    {
        std::map<std::pair<Sint32, Sint32>, Sint32> zones;
        Sint32 expected;
    };
    const sCase cases[] = {
        {{{{5, 5}, 3}, {{4, 5}, 9}}, 3},
        {{{{4, 5}, 1}, {{6, 5}, 9}}, 9},
        {{{{4, 5}, 7}, {{4, 4}, 9}}, 9}, // zone 7 beside: diagonals count too
        {{{{4, 5}, 1}, {{4, 4}, 9}}, 1}, // a zoned side: no diagonals
        {{{{5, 4}, 5}, {{5, 6}, 1}}, 5}, // 5 and 1 tie on preference: the earlier
        {{}, 0},
    };
    for (const sCase& c : cases)
    {
        // The map is replaced for each case, so no zone carries over from the previous one.
        zones.zones = c.zones;
        EXPECT_EQ(lots->GetZoneAt(5, 5), c.expected);
    }
    // Neighbours outside the city are skipped.
    zones.zones = {{{-1, 0}, 9}, {{1, 0}, 4}};
    EXPECT_EQ(lots->GetZoneAt(0, 0), 4);
}

// Counts the wealth levels of the side neighbours and turns to the diagonals only when no side has
// a lot.
TEST_F(cNetworkLotTest, WealthGoesToTheMostCommonLevelTiesUpward)
{
    struct sCase
    {
        std::vector<std::pair<std::pair<Uint8, Uint8>, Uint8>> lots;
        Sint32 expected;
    };
    // In the first case levels 2 and 3 appear twice each and the higher wins. In the fourth, one
    // side lot of level 1 outweighs two diagonal lots of level 3, which are not looked at.
    const sCase cases[] = {
        {{{{4, 5}, 2}, {{6, 5}, 2}, {{5, 4}, 3}, {{5, 6}, 3}}, 3},
        {{{{4, 5}, 0}, {{6, 5}, 0}, {{5, 4}, 1}}, 0},
        {{{{4, 4}, 2}, {{6, 6}, 1}, {{6, 4}, 2}}, 2}, // only diagonals
        {{{{4, 5}, 1}, {{4, 4}, 3}, {{6, 6}, 3}}, 1}, // a side lot: no diagonals
        {{{{4, 5}, 9}}, 0},                           // levels above 3 count as 0
        {{}, 0},
    };
    for (const sCase& c : cases)
    {
        lotMap.lots.clear();
        for (const auto& [cell, wealth] : c.lots)
            Lot(cell.first, cell.second, wealth);
        EXPECT_EQ(lots->GetWealthAt(5, 5), c.expected);
    }
}

// An occupied lot that reports wealth 0 is looked up again through the building standing on it,
// which needs a building occupant in the cell and a record for its key.
TEST_F(cNetworkLotTest, AnOccupiedLotOfNoWealthGivesItsBuildingsWealth)
{
    constexpr Uint32 kBuilding = 0x5a4e0007;
    // Only FindBuildingRecord matters here: it knows a single id and returns null for others,
    // which covers the case of a building without a record.
    class cWealthBuildings final : public cStandIn<cTestBuildingDevelopmentSimulator>
    {
    public:
        const sVYRBuildingRecord* FindBuildingRecord(Uint32 id) const override
        {
            return id == kBuilding ? &record : nullptr;
        }
        Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
        void ReleaseConstructionResources(Uint16) override {}
        bool SetUpFromType21Exemplar(cIKWUnknown*, Uint32) override { return false; }
        sVYRBuildingRecord record;
    } buildings;
    buildings.record.wealth = 2;
    // The manager reads subsystems through a cache, so the cache has to be refreshed after the
    // entry changes or the new simulator would not be seen.
    city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = &buildings;
    CacheCitySubsystems();
    struct sCase
    {
        const char* what;
        Uint8 state;
        Uint8 level;
        Uint32 building;
        Sint32 expected;
    };
    const sCase cases[] = {
        {"an occupied lot of wealth 0 has its building's", kVYRLotStateOccupied, 0, kBuilding, 2},
        {"its own wealth comes first", kVYRLotStateOccupied, 3, kBuilding, 3},
        {"a building without a record gives none", kVYRLotStateOccupied, 0, 0x5a4e0008, 0},
        {"a lot not occupied keeps 0", kVYRLotStateDestroyed, 0, kBuilding, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        lotMap.lots.clear();
        cKWRefPtr<cVYRLot> lot(new cVYRLot(4, 5, 1, 1, 0));
        lot->SetBuildingTypeId(1);
        lot->SetState(c.state, c.level, 0);
        lotMap.lots.emplace_back(lot);
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        // The box is inset by 2 units, from 66 to 78 in x and 82 to 94 in z, so the building lies
        // wholly in cell (4, 5) and touches no neighbour.
        building->SetBoundingBox({4 * 16.0f + 2, 0, 5 * 16.0f + 2},
                                 {5 * 16.0f - 2, 10, 6 * 16.0f - 2});
        building->SetBuildingKey(c.building);
        building->Init();
        ASSERT_TRUE(occupants->InsertOccupant(building, 0));
        EXPECT_EQ(lots->GetWealthAt(5, 5), c.expected);
        // The building leaves the occupant manager before it is shut down, and before the next
        // case puts its own building into the same cell.
        occupants->RemoveOccupant(building, false, 0);
        building->Shutdown();
    }
    lotMap.lots.clear();
    // The simulator is a local object, so both the table entry and the cached pointer must be
    // cleared before it goes out of scope.
    city->subsystems[kVYRSubsystemBuildingDevelopmentSimulator] = nullptr;
    CacheCitySubsystems();
}

// UpdateCell also sets the piece's overlay and variant from the zone and wealth around it, even
// when no lot is made.
TEST_F(cNetworkLotTest, PiecesTakeTheLookOfTheirZoneAndWealth)
{
    lots->Init();
    zones.zones = {{{5, 4}, 1}};
    Lot(4, 5, 2);
    cLotTestPiece& street = Piece(5, 5, kLotStreet);
    lots->UpdateCell(5, 5);
    // Zone 1 comes from the side at (5, 4) and wealth 2 from the lot at (4, 5), so the overlay is
    // row 1, column 2.
    EXPECT_EQ(street.overlay, kNetworkOverlayByZoneWealth[1][2]);
    EXPECT_EQ(street.variant, 2);
    EXPECT_TRUE(street.HasAllFlags(0x06000000));

    // Rail alone: 0x08400000 next to a zone, 0 without one, whatever the wealth.
    cLotTestPiece& rail = Piece(6, 5, kLotRail);
    zones.zones = {{{6, 4}, 3}};
    lots->UpdateCell(6, 5);
    EXPECT_EQ(rail.overlay, 0x08400000u);
    // The cell is evaluated again after its zone is gone, so the overlay has to be reset to 0 and
    // not left at its old value.
    zones.zones.clear();
    lots->UpdateCell(6, 5);
    EXPECT_EQ(rail.overlay, 0u);
    cLotTestPiece& railRoad = Piece(20, 20, kLotRail | kLotRoad);
    lots->UpdateCell(20, 20);
    // Rail that shares its cell with a road follows the zone and wealth table instead of the rail
    // rule. With neither nearby, that is row 0, column 0.
    EXPECT_EQ(railRoad.overlay, kNetworkOverlayByZoneWealth[0][0]);

    // Elevated pieces and alternate draw states keep theirs.
    for (Uint32 flags : {kLotHighway, kLotStreet | 0x00080000u, kLotStreet | 0x80000000u})
    {
        // The piece count grows with each pass, so each piece gets a cell of its own: three exist
        // already, which gives x = 33, 34 and 35.
        cLotTestPiece& kept = Piece(static_cast<Sint32>(30 + pieces.size()), 30, flags);
        lots->UpdateCell(kept.x, kept.z);
        // The count shows that the look was never set, which comparing overlays could not tell
        // from setting the same value again.
        EXPECT_EQ(kept.looks, 0u) << flags;
    }
}

// Joined avenue cells vote on one zone and one wealth for the whole group. Ties go to the lower
// value here, unlike the wealth of a single cell, where they go to the higher.
TEST_F(cNetworkLotTest, AnAvenueGroupTakesOneLookTiesDownward)
{
    lots->Init();
    // A row of four avenue cells joined along x; the fifth is not joined.
    for (Sint32 x = 10; x < 15; ++x)
    {
        cLotTestPiece& piece = Piece(x, 10, kLotAvenue);
        if (x < 13)
            piece.edgeWords[6] |= 0x00040000; // +x
        if (x > 10 && x < 14)
            piece.edgeWords[6] |= 0x00000004; // -x
    }
    zones.zones = {{{10, 9}, 2}, {{11, 9}, 2},  {{12, 9}, 5},
                   {{13, 9}, 5}, {{10, 11}, 2}, {{13, 11}, 5}};
    Lot(10, 11, 2);
    Lot(11, 11, 2);
    Lot(12, 11, 3);
    Lot(13, 11, 3);
    // Updating one member has to repaint all four. Two cells vote zone 2 and two vote zone 5, and
    // likewise wealth 2 against 3, so both ties settle on 2.
    lots->UpdateCell(11, 10);
    for (Sint32 x = 10; x < 14; ++x)
    {
        EXPECT_EQ(pieces[static_cast<size_t>(x - 10)].overlay, kNetworkOverlayByZoneWealth[2][2])
            << x;
        // The variant table's column is one lower than the overlay's for the same wealth: column 1
        // goes with wealth 2.
        EXPECT_EQ(pieces[static_cast<size_t>(x - 10)].variant, kNetworkVariantByZoneWealth[2][1]);
    }
    // The last element is the cell at x = 14, which touches the group but is not joined to it.
    EXPECT_EQ(pieces[4].looks, 0u);
}

// A damage message puts a pothole effect at the centre of the cell, moved by 4 units towards the
// sides where the road has an edge code.
TEST_F(cNetworkLotTest, RoadDamageSwitchesPotholesOffsetByTheEdges)
{
    lots->Init();
    terrain.altitude = 3.0f;
    struct sCase
    {
        Sint32 x, z;
        Uint32 types; // 0: no piece
        Uint8 edgeMask;
        const char* name;
        Float32 dx, dz, y;
    };
    // Each set bit of the mask is a side: 0 pulls to -x, 2 to +x and 3 to +z. Mask 12 therefore
    // moves both ways by 4, and in mask 5 sides 0 and 2 cancel out. The height is the piece's 7,
    // or the terrain's 3 where there is no piece, and the rail effect is used for rail without
    // road.
    const sCase cases[] = {
        {2, 2, 0, 0, "pothole", 0, 0, 3.0f},
        {3, 2, kLotRoad, 1, "pothole", -4, 0, 7.0f},
        {4, 2, kLotRoad, 12, "pothole", 4, 4, 7.0f},
        {5, 2, kLotRoad, 5, "pothole", 0, 0, 7.0f},
        {6, 2, kLotRail, 0, "pothole_rail", 0, 0, 7.0f},
        {7, 2, kLotRail | kLotRoad, 0, "pothole", 0, 0, 7.0f},
    };
    std::vector<cKWRefPtr<cVYRNetworkOccupant>> real;
    for (const sCase& c : cases)
    {
        if (c.types != 0)
        {
            cKWRefPtr<cVYRNetworkOccupant> piece;
            ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(
                kVYRNetworkOccupantCID, kVYRNetworkOccupantIID, piece.AsPPVoid()));
            const Float32 x0 = 16.0f * c.x, z0 = 16.0f * c.z;
            const Float32 corners[4][3] = {
                {x0, 7, z0}, {x0, 7, z0 + 16}, {x0 + 16, 7, z0 + 16}, {x0 + 16, 7, z0}};
            // Real network occupants are used here instead of the fixture's test pieces, with all
            // four corners at height 7.
            ASSERT_TRUE(piece->InitWithCorners(corners));
            piece->SetFlags(c.types);
            for (Uint32 side = 0; side < 4; ++side)
                if (c.edgeMask >> side & 1)
                    piece->SetSideCode(kVYRNetworkRoad, side, 2);
            ASSERT_TRUE(occupants->InsertOccupant(piece->AsOccupant(), 0));
            // Keeps a reference to each piece so that it can be taken out of the occupant manager
            // at the end.
            real.push_back(piece);
        }
        cKWRefPtr<cKWMessage> damage(new cKWMessage(kMsgRoadDamageChange));
        // Slots 1 and 2 carry the cell and slot 3 tells whether it is damaged; 0 there means
        // repaired.
        damage->SetData(1, static_cast<Uint32>(c.x));
        damage->SetData(2, static_cast<Uint32>(c.z));
        damage->SetData(3, 1);
        lots->DoMessage(damage);
        lots->DoMessage(damage); // a repeat does nothing
        const auto it = lots->GetPotholes().find(cVYRNetworkLotManager::CellKey(c.x, c.z));
        ASSERT_NE(it, lots->GetPotholes().end()) << c.x;
        Float32 position[3] = {};
        it->second->GetOccupant()->GetPosition(position);
        // For cell (3, 2) with mask 1, x is 48 + 8 - 4 = 52 and z is 32 + 8 = 40.
        EXPECT_EQ(std::vector<Float32>({position[0], position[1], position[2]}),
                  std::vector<Float32>({16.0f * c.x + 8 + c.dx, c.y, 16.0f * c.z + 8 + c.dz}))
            << c.x;
        const auto* effect = static_cast<cVYRPropOccupantVisualEffect*>(it->second.get());
        EXPECT_STREQ(effect->GetEffectName().ToChar(), c.name) << c.x;
    }
    // Each message was sent twice, so a repeat that made a second effect or switched the first one
    // off would show up here or in the lookup above.
    EXPECT_EQ(lots->GetPotholes().size(), std::size(cases));

    cKWRefPtr<cKWMessage> repair(new cKWMessage(kMsgRoadDamageChange));
    repair->SetData(1, 2);
    repair->SetData(2, 2);
    repair->SetData(3, 0);
    lots->DoMessage(repair);
    // The second repair finds no pothole in the cell and must leave the others alone.
    lots->DoMessage(repair);
    EXPECT_EQ(lots->GetPotholes().size(), std::size(cases) - 1);

    // Shutdown has to drop the remaining potholes itself, and it runs while the pieces are still
    // in the occupant manager.
    lots->Shutdown();
    EXPECT_TRUE(lots->GetPotholes().empty());
    for (const cKWRefPtr<cVYRNetworkOccupant>& piece : real)
        occupants->RemoveOccupant(piece->AsOccupant(), true, 0);
}

// A record starts with a 16 bit version and two 32 bit counts. Nothing follows them here, so any
// count above 0 promises entries that do not exist, and Read has to return false.
TEST_F(cNetworkLotTest, ARecordWithCountsBeyondItsBytesIsRefused)
{
    struct sCase
    {
        Uint16 version;
        Uint32 lotCount;
        Uint32 potholeCount;
        bool read;
    };
    const sCase cases[] = {
        {2, 0, 0, true},
        {1, 0, 0, false},
        {2, 1000, 0, false},
        {2, 0, 0x40000000, false},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
        out->WriteUint16(c.version);
        out->WriteUint32(c.lotCount);
        out->WriteUint32(c.potholeCount);
        cKWRefPtr<cPersistBytesReadStream> in(new cPersistBytesReadStream(out->bytes, true));
        cKWRefPtr<cVYRNetworkLotManager> loaded(new cVYRNetworkLotManager());
        EXPECT_EQ(loaded->Read(*in), c.read) << c.version << " " << c.lotCount;
    }
}

// The tables are hashed, so their order depends on how they were filled; a save must not.
TEST_F(cNetworkLotTest, ARecordIsWrittenInKeyOrderHoweverItWasRead)
{
    // Builds a record with no lots and one pothole per key, each a 16 bit key followed by a 32 bit
    // 0 as its null reference. Entries keep the order given, so the input order is under the
    // test's control.
    const auto record = [](std::initializer_list<Uint16> potholeKeys)
    {
        cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(true));
        out->WriteUint16(2);
        out->WriteUint32(0);
        out->WriteUint32(static_cast<Uint32>(potholeKeys.size()));
        for (const Uint16 key : potholeKeys)
        {
            out->WriteUint16(key);
            out->WriteUint32(0);
        }
        return out->bytes;
    };
    // References are read from a save file's record; these are all null.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vh_network_lot_order_" + std::to_string(getpid()) + ".vyr"))
            .string();
    // Runs the bytes through a fresh manager: store them as a file, load, save to a new file and
    // return what was written. The file is removed before saving so that the old record cannot be
    // mistaken for the result.
    const auto saved = [&path](const std::vector<Uint8>& bytes)
    {
        std::remove(path.c_str());
        EXPECT_TRUE(VYRTestSetFileRecord(path, bytes));
        cKWRefPtr<cVYRNetworkLotManager> loaded(new cVYRNetworkLotManager());
        EXPECT_TRUE(VYRTestLoadRecord(path, *loaded, true));
        std::remove(path.c_str());
        EXPECT_TRUE(VYRTestSaveRecord(path, *loaded));
        const std::vector<Uint8> written = VYRTestFileRecord(path);
        std::remove(path.c_str());
        return written;
    };
    // The key 0xff00 has its top bit set, so it comes last only if keys are ordered as unsigned
    // numbers.
    const std::vector<Uint8> ascending = record({0x0000, 0x0107, 0xff00});
    EXPECT_EQ(saved(record({0xff00, 0x0000, 0x0107})), ascending);
    EXPECT_EQ(saved(record({0x0107, 0xff00, 0x0000})), ascending);
    // Saving what was just saved must not change a byte.
    EXPECT_EQ(saved(saved(ascending)), ascending);
}

// A saved lot stores the id of its configuration, not the configuration. Init of the loaded
// manager looks the id up in the content and drops lots whose id is missing.
TEST_F(cNetworkLotTest, SavedLotsBindToTheirConfigurationsAndLoseMissingOnes)
{
    // The content has configurations 1 and 3 only.
    for (Uint32 id : {1u, 3u})
    {
        cIKWPropertyHolder* set = Exemplar({kKWExemplarType, kLotConfigGroup, id}, 0);
        SetPropertyUint8(set, kLotConfigVersion, 2);
        SetPropertyUint32(set, kLotConfigKind, 0x21);
        SetPropertyUint32(set, kLotConfigId, id);
        // The content uses textures offset by 1 and 3, while the lots are made with offsets 10, 20
        // and 30. Binding has to go by id for the lots to be found again.
        SetPropertyUint32(set, kLotConfigTexture, kLotTexture + id);
    }
    Pack();
    for (Uint32 id : {1u, 2u, 3u})
    {
        Piece(static_cast<Sint32>(id), 7, kLotStreet, kLotTexture + 10 * id);
        lots->AddConfiguration(Configuration(id, kLotTexture + 10 * id));
        lots->UpdateCell(static_cast<Sint32>(id), 7);
    }
    ASSERT_EQ(lots->GetLots().size(), 3u);
    // Set so that the check after loading can show that this mark does not survive a save.
    lots->GetNetworkLotAt(1, 7)->fixed = true;

    cScratchSaveFile file;
    const cKWPersistResourceKey root(0x7e5d0311, 0x7e5d0312, 1);
    file.SaveRoot(root, {static_cast<cIVYRNetworkLotManager*>(lots.get())});
    cKWRefPtr<cIVYRNetworkLotManager> read;
    // Attach takes over the reference LoadRoot returned without adding another, so it is released
    // exactly once.
    read.Attach(
        static_cast<cIVYRNetworkLotManager*>(file.LoadRoot(root, kVYRNetworkLotManagerIID, 1)[0]));
    ASSERT_TRUE(read);
    auto* loaded = static_cast<cVYRNetworkLotManager*>(read.get());
    // Before Init the loaded lots carry just their configuration ids, and all three are present,
    // including the one that cannot be bound. The keys are x in the high byte and 7 in the low
    // one.
    std::map<Uint16, std::pair<Uint32, bool>> cells;
    for (const auto& [key, lot] : loaded->GetLots())
        cells[key] = {lot->configurationId, lot->fixed};
    EXPECT_EQ(cells, (std::map<Uint16, std::pair<Uint32, bool>>{
                         {0x0107, {1, false}}, {0x0207, {2, false}}, {0x0307, {3, false}}}));

    // Loads the packed content and binds the lots; cell (2, 7) loses its lot because configuration
    // 2 was added by hand and never stored.
    loaded->Init();
    ASSERT_EQ(loaded->GetLots().size(), 2u);
    EXPECT_EQ(loaded->GetNetworkLotAt(1, 7)->configuration->GetId(), 1u);
    EXPECT_EQ(loaded->GetNetworkLotAt(3, 7)->configuration->GetId(), 3u);
    EXPECT_EQ(loaded->GetNetworkLotAt(2, 7), nullptr);
    loaded->Shutdown();
}

// The message names its lot by a plain pointer, so the manager has to check that the lot is one of
// its own before placing props for it.
TEST_F(cNetworkLotTest, ARepopulateMessageTakesOnlyALotOfTheManager)
{
    lots->Init();
    Piece(10, 20, kLotStreet, kLotTexture);
    lots->AddConfiguration(Configuration(1, kLotTexture, {PropObject(2, 0, 5, 0, {44})}));
    lots->UpdateCell(10, 20);
    ASSERT_EQ(props.placed.size(), 1u);
    cKWRefPtr<cVYRNetworkLot> stranger(new cVYRNetworkLot());
    // The stranger has a configuration with a prop to place, so if it were accepted, prop 45 would
    // appear in the log.
    stranger->configuration = Configuration(2, kLotTexture, {PropObject(1, 0, 1, 0, {45})});
    for (cVYRNetworkLot* lot : {stranger.get(), lots->GetNetworkLotAt(10, 20)})
    {
        cKWRefPtr<cKWMessage> repopulate(new cKWMessage(kVYRMessageRepopulateNetworkLot));
        repopulate->SetDataPointer(1, lot);
        lots->DoMessage(repopulate);
    }
    // One prop comes from UpdateCell and one from the message about the manager's own lot.
    // Repopulating places the props again without a removal first, so the log holds two identical
    // placements.
    EXPECT_EQ(props.placed.size(), 2u);
    ASSERT_EQ(props.log.size(), 2u);
    EXPECT_EQ(props.log[1], props.log[0]);
}
