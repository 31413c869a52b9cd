/*
 * Exercises a single lot configuration: its defaults, reading from an exemplar, correcting what
 * was read, and saving. Most tests describe an exemplar through property setters, store it with
 * Pack and read it with Loaded, which takes the city detail as an optional argument. Tests that
 * write call Reopen before they load again, so that the result comes from the file and not from
 * objects still in memory. Loading is more than copying: it can filter objects by detail, move
 * them, assign ids and write the exemplar back, so what is read may differ from what was stored.
 */
#include "city/cVYRLotConfiguration.h"
#include "tests/city/LotConfigurationFixture.h"
#include "util/cPXString.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

std::string _FileBytes(const std::string& path)
{
    // Binary mode keeps the bytes exact on platforms that translate line ends. A file that cannot
    // be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps the order of the objects, because the tests compare ids position by position.
std::vector<Uint32> _ObjectIds(cVYRLotConfiguration& configuration)
{
    std::vector<Uint32> ids;
    for (const cVYRLotObject& object : configuration.GetObjects())
        ids.push_back(object.objectId);
    return ids;
}

} // namespace

using LotConfiguration = cLotConfigurationTest;

TEST(LotConfigurationIdentity, AnswersItsOwnInterfacesWithAReference)
{
    // A new configuration starts with no reference. QueryInterface adds the first, which is why
    // the AddRef below returns 2 and the last Release returns 0 and destroys the object.
    cVYRLotConfiguration* raw = new cVYRLotConfiguration();
    void* out = nullptr;
    ASSERT_TRUE(raw->QueryInterface(kVYRLotConfigurationIID, &out));
    EXPECT_EQ(out, static_cast<cIVYRLotConfiguration*>(raw));
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    // Any address that is not null serves here: a refused query must leave the output as it was
    // and not set it to null.
    void* untouched = &out;
    EXPECT_FALSE(raw->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &out);
    cPXString name("was set");
    raw->GetName(name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(raw->GetID(), 0u);
    // Looking up an id must not replace the list, so a reference taken earlier stays good.
    const std::vector<Uint32>* ids = &raw->GetListedIds();
    EXPECT_FALSE(raw->HasListedId(0));
    EXPECT_EQ(&raw->GetListedIds(), ids);
    // Starts too long and all true, to show that the call sets the size to four and overwrites old
    // entries. By default only the last edge, the south one, needs a road.
    std::vector<bool> edges(9, true);
    raw->GetRoadEdges(edges);
    EXPECT_EQ(edges, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(raw->Release(), 0u);
}

TEST_F(LotConfiguration, LoadsEveryFieldOfItsExemplar)
{
    cIKWPropertyHolder* set = Exemplar(LotKey(0x1234), 2, 3, 2);
    SetPropertyString(set, 0x20, cPXString("Corner shop"));
    SetPropertyUint32Array(set, 0x88edc791, {7, 9});
    SetPropertyFloat32(set, 0x88edc792, 12.5f);
    SetPropertyFloat32(set, 0xe99b068c, 30.0f);
    SetPropertyFloat32(set, 0x699b08a4, 2.0f);
    SetPropertyUint8(set, 0x27812837, 4);
    SetPropertyUint8(set, 0x89136440, 1);
    // Of these four, 4 and 5 are taken, while 16 and 200 are ignored without making the load fail.
    // The next two arrays likewise mix a kind that is accepted with one that is not: 2 with 4, and
    // 8 with 9.
    SetPropertyUint8Array(set, 0x88edc793, {4, 5, 16, 200});
    SetPropertyUint8Array(set, 0x88edc795, {2, 4});
    SetPropertyUint8Array(set, 0x88edc796, {8, 9});
    SetPropertyUint32Array(set, 0x88edc798, {0x55});
    // Two counted lists in one array: 2 followed by the ids 0xa1 and 0xa2, then 1 followed by one
    // entry of four numbers, {0, 1, 2, 0xff}.
    SetPropertyUint32Array(set, 0x88edc797, {2, 0xa1, 0xa2, 1, 0, 1, 2, 0xff});
    // In binary this is 11001. The low four bits are 1001, which gives a road on the first and
    // last edge and none between. The fifth bit adds no edge, since the list stays at four.
    SetPropertyUint8(set, 0x4a4a88f0, 0x19);
    Pack();

    cKWRefPtr<cVYRLotConfiguration> lot = Loaded(LotKey(0x1234));
    ASSERT_TRUE(lot);
    cPXString name;
    lot->GetName(name);
    EXPECT_EQ(std::string(name.ToChar()), "Corner shop");
    EXPECT_EQ(lot->GetID(), 0x1234u);
    Uint32 x = 0, z = 0;
    lot->GetSize(x, z);
    EXPECT_EQ(x, 3u);
    EXPECT_EQ(z, 2u);
    EXPECT_TRUE(lot->HasListedId(9));
    EXPECT_FALSE(lot->HasListedId(8));
    EXPECT_EQ(lot->GetAngleLimit(), 12.5f);
    EXPECT_EQ(lot->GetMaxSlope(), 30.0f);
    EXPECT_EQ(lot->GetMinSlope(), 2.0f);
    EXPECT_EQ(lot->GetOptionByte(), 4);
    EXPECT_TRUE(lot->GetOptionFlagA());
    EXPECT_FALSE(lot->GetOptionFlagB());
    for (Uint32 kind : {0u, 3u, 6u, 16u, 200u})
        EXPECT_FALSE(lot->HasZoneKind(kind)) << kind;
    EXPECT_TRUE(lot->HasZoneKind(4));
    EXPECT_TRUE(lot->HasZoneKind(5));
    EXPECT_TRUE(lot->HasWealthKind(2));
    EXPECT_FALSE(lot->HasWealthKind(4));
    EXPECT_TRUE(lot->HasPurposeKind(8));
    EXPECT_FALSE(lot->HasPurposeKind(9));
    EXPECT_EQ(lot->GetRetainingWalls(), std::vector<Uint32>{0x55});
    EXPECT_EQ(lot->GetExtraIds(), (std::vector<Uint32>{0xa1, 0xa2}));
    ASSERT_EQ(lot->GetExtraEntries().size(), 1u);
    EXPECT_EQ(lot->GetExtraEntries()[0], (cVYRLotExtraEntry{0, 1, 2, 0xff}));
    std::vector<bool> edges;
    lot->GetRoadEdges(edges);
    EXPECT_EQ(edges, (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(lot->TestCondition(0));
    // The minimum starts at its highest and the maximum at 0, so the first building value compared
    // with them replaces both. They stay like this until the city start message derives them.
    EXPECT_EQ(lot->GetMinBuildingValue(), 0xffff);
    EXPECT_EQ(lot->GetMaxBuildingValue(), 0);
}

TEST_F(LotConfiguration, RefusesWhatIsNoLotConfiguration)
{
    // Five ways to be refused: no version beside a name, version 0, no version at all, a version
    // without a size, and a size with one number instead of two.
    SetPropertyString(Exemplar(LotKey(1), 0), 0x20, cPXString("No version"));
    SetPropertyUint8(Exemplar(LotKey(2), 0), kTestLotVersionProperty, 0);
    Exemplar(LotKey(3), 0);
    SetPropertyUint8(Exemplar(LotKey(4), 0), kTestLotVersionProperty, 2);
    SetPropertyUint8Array(Exemplar(LotKey(5), 2, 0, 1), kTestLotSizeProperty, {1});
    Pack();

    cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
    EXPECT_FALSE(lot->Load(LotKey(99), 3));
    // When the exemplar is not found nothing is touched, so the id is still 0.
    EXPECT_EQ(lot->GetID(), 0u);
    EXPECT_FALSE(lot->Load(LotKey(1), 3));
    cPXString name;
    // Name and id are read before the version is checked, so a refused load leaves them set. After
    // a false result the object must not be taken as unchanged.
    lot->GetName(name);
    EXPECT_EQ(std::string(name.ToChar()), "No version");
    EXPECT_EQ(lot->GetID(), 1u);
    EXPECT_FALSE(lot->Load(LotKey(2), 3));
    EXPECT_FALSE(lot->Load(LotKey(3), 3));
    // Without a size the lot would be empty: refused, naming the key.
    for (Uint32 instance : {4u, 5u})
    {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(lot->Load(LotKey(instance), 3)) << instance;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("without a lot size"), std::string::npos) << instance;
        // The key is logged with eight digits, and the seven zeros written here fit because the
        // instances have a single digit.
        EXPECT_NE(log.find("a8fbd372, 0000000" + std::to_string(instance)), std::string::npos)
            << log;
    }
}

TEST_F(LotConfiguration, AMissingSouthEdgeIsRequiredWithALogLine)
{
    // A zero asks for no road at all. The load still succeeds, but turns the south edge on and
    // logs it.
    SetPropertyUint8(Exemplar(LotKey(0x77)), 0x4a4a88f0, 0);
    Pack();
    // Capturing has to start before the load, since that is when the line is written.
    testing::internal::CaptureStderr();
    cKWRefPtr<cVYRLotConfiguration> lot = Loaded(LotKey(0x77));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Lot template 0x00000077 should have a road required on the south edge"),
              std::string::npos);
    ASSERT_TRUE(lot);
    std::vector<bool> edges;
    lot->GetRoadEdges(edges);
    EXPECT_EQ(edges, (std::vector<bool>{false, false, false, true}));
}

TEST_F(LotConfiguration, ObjectsEndAtTheFirstMissingNumberAndShortOnesAreSkipped)
{
    cIKWPropertyHolder* set = Exemplar(LotKey(5));
    SetPropertyUint32Array(set, kTestLotObjectProperty + 0,
                           ObjectElements(kVYRLotObjectBuilding, 0, 16, 16, 4, 0x11, {0xb1, 0xb2}));
    // Nine elements are one too few. The object is skipped, but its number is present, so reading
    // goes on with the next.
    SetPropertyUint32Array(set, kTestLotObjectProperty + 1, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    // Ten elements: no object id and no ids.
    std::vector<Uint32> bare = ObjectElements(kVYRLotObjectProp, 0, 8, 8, 1, 0, {});
    bare.resize(10);
    SetPropertyUint32Array(set, kTestLotObjectProperty + 2, bare);
    // Number 3 is missing, so reading stops there and this complete object is never reached. Two
    // objects remain, numbers 0 and 2.
    SetPropertyUint32Array(set, kTestLotObjectProperty + 4,
                           ObjectElements(kVYRLotObjectProp, 0, 8, 8, 1, 0x44, {0xc1}));
    Pack();

    cKWRefPtr<cVYRLotConfiguration> lot = Loaded(LotKey(5));
    ASSERT_TRUE(lot);
    ASSERT_EQ(lot->GetObjectCount(), 2u);
    const cVYRLotObject& building = lot->GetObjects()[0];
    EXPECT_EQ(building.type, kVYRLotObjectBuilding);
    EXPECT_EQ(building.x, 16.0f);
    // The bounds are the centre less and plus the half size: 16 - 4 = 12 here and 16 + 4 = 20 for
    // maxZ.
    EXPECT_EQ(building.minX, 12.0f);
    EXPECT_EQ(building.maxZ, 20.0f);
    EXPECT_EQ(building.objectId, 0x11u);
    EXPECT_EQ(building.ids, (std::vector<Uint32>{0xb1, 0xb2}));
    // The pointer leads into the object list itself, so it is good only until that list is
    // changed.
    EXPECT_EQ(lot->GetBuildingObject(), &lot->GetObjects()[0]);
    const cVYRLotObject& prop = lot->GetObjects()[1];
    EXPECT_EQ(prop.objectId, 0u);
    EXPECT_TRUE(prop.ids.empty());
    EXPECT_EQ(lot->GetLotTextureObject(), nullptr);
    EXPECT_TRUE(lot->HasObjectOfType(kVYRLotObjectProp));
    EXPECT_FALSE(lot->HasObjectOfType(kVYRLotObjectFlora));
}

TEST_F(LotConfiguration, TheCityDetailChoosesTheObjectsButBuildingsAlwaysStand)
{
    struct sCase
    {
        Uint32 type;
        Uint32 detailField;
        Uint8 cityDetail;
        bool loaded;
    };
    // An object is loaded when its detail number is below the city's detail: 1 at detail 1 is left
    // out, 1 at detail 2 is kept. Number 3 never loads, even at detail 3, unless the object is a
    // building, which ignores the rule.
    const sCase cases[] = {
        {kVYRLotObjectFlora, 0, 1, true},    {kVYRLotObjectFlora, 1, 1, false},
        {kVYRLotObjectFlora, 1, 2, true},    {kVYRLotObjectProp, 2, 2, false},
        {kVYRLotObjectProp, 2, 3, true},     {kVYRLotObjectProp, 3, 3, false},
        {kVYRLotObjectBuilding, 2, 1, true}, {kVYRLotObjectBuilding, 3, 1, true},
    };
    Uint32 instance = 0x100;
    for (const sCase& c : cases)
        SetPropertyUint32Array(Exemplar(LotKey(instance++)), kTestLotObjectProperty,
                               ObjectElements(c.type, (c.detailField << 4) | 0x01, 8, 8, 1, 1, {}));
    Pack();
    // Set back so that the second loop pairs each case with the exemplar that the first loop made
    // for it.
    instance = 0x100;
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRLotConfiguration> lot = Loaded(LotKey(instance++), c.cityDetail);
        ASSERT_TRUE(lot);
        EXPECT_EQ(lot->GetObjectCount(), c.loaded ? 1u : 0u)
            << c.type << " " << c.detailField << " " << int(c.cityDetail);
    }
}

TEST_F(LotConfiguration, ObjectsOutsideTheLotAreMovedInsideKeepingTheirSize)
{
    // Two cells by one make a lot of 32 by 16 units.
    cIKWPropertyHolder* set = Exemplar(LotKey(6), 2, 2, 1);
    SetPropertyUint32Array(set, kTestLotObjectProperty,
                           ObjectElements(kVYRLotObjectProp, 0, -10, 8, 1, 1, {}));
    SetPropertyUint32Array(set, kTestLotObjectProperty + 1,
                           ObjectElements(kVYRLotObjectProp, 0, 40, 26, 2, 2, {}));
    SetPropertyUint32Array(set, kTestLotObjectProperty + 2,
                           ObjectElements(kVYRLotObjectProp, 0, 8, 8, 1, 3, {}));
    Pack();
    cKWRefPtr<cVYRLotConfiguration> lot = Loaded(LotKey(6));
    ASSERT_TRUE(lot);
    ASSERT_EQ(lot->GetObjectCount(), 3u);
    const cVYRLotObject& west = lot->GetObjects()[0];
    // Only the centre has to lie inside, 0.04 from the edge. The bounds move along with it, so the
    // half size of 1 leaves minX at 0.04 - 1 = -0.96, still outside the lot.
    EXPECT_FLOAT_EQ(west.x, 0.04f);
    EXPECT_FLOAT_EQ(west.minX, -0.96f);
    EXPECT_FLOAT_EQ(west.maxX, 1.04f);
    EXPECT_FLOAT_EQ(west.z, 8.0f);
    const cVYRLotObject& corner = lot->GetObjects()[1];
    // Both axes are corrected separately: 40 becomes 32 - 0.04 and 26 becomes 16 - 0.04, while the
    // width of 4 is kept.
    EXPECT_FLOAT_EQ(corner.x, 31.96f);
    EXPECT_FLOAT_EQ(corner.maxX - corner.minX, 4.0f);
    EXPECT_FLOAT_EQ(corner.z, 15.96f);
    EXPECT_FLOAT_EQ(corner.minZ, 13.96f);
    EXPECT_EQ(lot->GetObjects()[2].x, 8.0f);

    std::vector<cVYRLotObject> objects = lot->GetObjects();
    // False means that nothing had to be moved. The loaded objects were already corrected, so a
    // second pass finds no work, and a null list is answered the same way.
    EXPECT_FALSE(KeepObjectsInsideLot(&objects, {32, 16, 0, 0}));
    EXPECT_FALSE(KeepObjectsInsideLot(nullptr, {32, 16, 0, 0}));
}

TEST_F(LotConfiguration, AVersionOneExemplarGetsObjectIdsAndIsWrittenBackWhole)
{
    // The objects are built without an object id, as version 1 stores them. Their detail numbers
    // are 0, 1 and 2, so a low city detail sees only the first.
    cIKWPropertyHolder* set = Exemplar(LotKey(0x51), 1);
    SetPropertyUint32Array(set, kTestLotObjectProperty,
                           ObjectElements(kVYRLotObjectBuilding, 0, 16, 16, 4, 0, {0xb1}, false));
    SetPropertyUint32Array(set, kTestLotObjectProperty + 1,
                           ObjectElements(kVYRLotObjectProp, 0x10, 4, 4, 1, 0, {0xc1}, false));
    SetPropertyUint32Array(set, kTestLotObjectProperty + 2,
                           ObjectElements(kVYRLotObjectFlora, 0x20, 6, 6, 1, 0, {0xd1}, false));
    cKWRefPtr<cKWDBSegmentPackedFile> file = Pack();

    // Loading at the lowest detail also upgrades the stored exemplar. It has to include the two
    // objects this load leaves out, or they would be lost from the file.
    cKWRefPtr<cVYRLotConfiguration> low = Loaded(LotKey(0x51), 1);
    ASSERT_TRUE(low);
    ASSERT_EQ(low->GetObjectCount(), 1u);
    EXPECT_EQ(low->GetObjects()[0].ids, std::vector<Uint32>{0xb1});
    const Uint32 buildingId = low->GetObjects()[0].objectId;
    EXPECT_NE(buildingId, 0u);

    Reopen(file);
    cKWRefPtr<cVYRLotConfiguration> high = Loaded(LotKey(0x51), 3);
    ASSERT_TRUE(high);
    ASSERT_EQ(high->GetObjectCount(), 3u);
    const std::vector<Uint32> ids = _ObjectIds(*high);
    // The ids run on from the building's, so the prop and the flora got theirs during the first
    // load, although that load did not return them.
    EXPECT_EQ(ids[0], buildingId);
    EXPECT_EQ(ids[1], buildingId + 1);
    EXPECT_EQ(ids[2], buildingId + 2);
    EXPECT_EQ(high->GetObjects()[2].ids, std::vector<Uint32>{0xd1});
    Uint8 version = 0;
    cKWRefPtr<cIKWExemplar> stored;
    ASSERT_TRUE(manager->GetResource(LotKey(0x51), kKWExemplarIID, stored.AsPPVoid(), 0, 0));
    EXPECT_TRUE(GetPropertyUint8(stored->GetPropertySet(), kTestLotVersionProperty, version));
    EXPECT_EQ(version, 2);

    Reopen(file);
    // The exemplar is version 2 now, so a further load keeps the ids and hands out no new ones.
    EXPECT_EQ(_ObjectIds(*Loaded(LotKey(0x51), 3)), ids);
}

TEST_F(LotConfiguration, AReadOnlyFileIsNotWrittenBackAndTheLoadStillServes)
{
    cIKWPropertyHolder* set = Exemplar(LotKey(0x52), 1);
    SetPropertyUint32Array(set, kTestLotObjectProperty,
                           ObjectElements(kVYRLotObjectBuilding, 0, 16, 16, 4, 0, {0xb1}, false));
    Pack(false);
    // Taken before the load, so that any write to the file, even one that reports failure, would
    // show in the comparison.
    const std::string before = _FileBytes(PathOf("lots.dat"));
    testing::internal::CaptureStderr();
    cKWRefPtr<cVYRLotConfiguration> lot = Loaded(LotKey(0x52));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Could not write lot configuration 00000052 back as version 2"),
              std::string::npos);
    ASSERT_TRUE(lot);
    EXPECT_EQ(lot->GetObjectCount(), 1u);
    // The id was assigned in memory even though it could not be stored, so the caller still gets a
    // usable object.
    EXPECT_NE(lot->GetObjects()[0].objectId, 0u);
    EXPECT_EQ(_FileBytes(PathOf("lots.dat")), before);
    // A failed write must not leave its temporary file beside the original.
    EXPECT_FALSE(std::filesystem::exists(PathOf("lots.dat.tmp")));
}

TEST_F(LotConfiguration, ASavedConfigurationReadsBackAsItWas)
{
    cKWRefPtr<cKWDBSegmentPackedFile> file = Pack();
    cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
    lot->SetName(cPXString("Saved"));
    lot->SetSize(2, 3);
    lot->SetAngleLimit(5.0f);
    lot->GetListedIds() = {0x31, 0x32};
    lot->GetRetainingWalls() = {0x61};
    lot->GetExtraIds() = {0x71, 0x72, 0x73};
    lot->GetExtraEntries() = {{0, 0, 1, 0}, {1, 0xff, 2, 0xfe}};
    auto object = [](Uint8 type, Float32 y, Uint32 objectId)
    {
        cVYRLotObject o;
        o.type = type;
        // The upper four bits hold detail 2, so the props come back only when the city detail is
        // above 2.
        o.flags = 0x21;
        o.rotation = 3;
        o.topFlag = 1;
        // The coordinates are multiples of a quarter, which fixed point holds exactly, so the
        // objects can be compared for equality after the round trip.
        o.x = 8.5f;
        o.y = y;
        o.z = 20.25f;
        o.minX = 7.5f;
        o.minZ = 19.0f;
        o.maxX = 9.5f;
        o.maxZ = 21.5f;
        o.value = 0x99;
        o.objectId = objectId;
        o.ids = {objectId + 1, objectId + 2};
        return o;
    };
    lot->GetObjects() = {object(kVYRLotObjectBuilding, 1.0f, 10),
                         object(kVYRLotObjectLotTexture, 2.0f, 20),
                         object(kVYRLotObjectProp, -1.0f, 30),
                         object(kVYRLotObjectProp, 3.5f, 40),
                         object(kVYRLotObjectWaterConstraint, 0.0f, 50),
                         object(kVYRLotObjectTerrainConstraint, 0.0f, 60)};
    cVYRLotObject first = object(kVYRLotObjectFoundation, 0.0f, 0);
    // With no value of its own, this foundation is saved by the first of its ids, 0x81.
    first.value = 0;
    first.ids = {0x81};
    cVYRLotObject second = object(kVYRLotObjectFoundation, 0.0f, 0);
    second.value = 0x82;
    lot->GetObjects().push_back(first);
    lot->GetObjects().push_back(second);
    ASSERT_TRUE(lot->Save(LotKey(0x60), file));

    // Save changes the configuration it is called on: the height of the building and the texture
    // becomes 0, and so does the prop's negative one. The prop at 3.5 keeps its height.
    EXPECT_EQ(lot->GetObjects()[0].y, 0.0f);
    EXPECT_EQ(lot->GetObjects()[1].y, 0.0f);
    EXPECT_EQ(lot->GetObjects()[2].y, 0.0f);
    EXPECT_EQ(lot->GetObjects()[3].y, 3.5f);
    Reopen(file);
    cKWRefPtr<cVYRLotConfiguration> back = Loaded(LotKey(0x60));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetListedIds(), lot->GetListedIds());
    EXPECT_EQ(back->GetRetainingWalls(), lot->GetRetainingWalls());
    EXPECT_EQ(back->GetExtraIds(), lot->GetExtraIds());
    EXPECT_EQ(back->GetExtraEntries(), lot->GetExtraEntries());
    EXPECT_EQ(back->GetAngleLimit(), 5.0f);
    // The two foundations are left out here because they do not come back as they were.
    std::vector<cVYRLotObject> expected(lot->GetObjects().begin(), lot->GetObjects().end() - 2);
    // Only the first foundation survives, and only its value. Its position is replaced by a fixed
    // small square around 0.5, and the ids, flags and rotation return to their defaults.
    cVYRLotObject foundation;
    foundation.type = kVYRLotObjectFoundation;
    foundation.x = foundation.z = 0.5f;
    foundation.minX = foundation.minZ = 0.4f;
    foundation.maxX = foundation.maxZ = 0.6f;
    foundation.value = 0x81;
    expected.push_back(foundation);
    EXPECT_EQ(back->GetObjects(), expected);
}

TEST_F(LotConfiguration, ACoordinateFixedPointCannotHoldIsRefusedNotWrapped)
{
    cKWRefPtr<cKWDBSegmentPackedFile> file = Pack();
    cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
    lot->SetSize(1, 1);
    lot->GetObjects().resize(1);
    // A plain object saves without trouble, so the refusals below come from the coordinate alone.
    ASSERT_TRUE(lot->Save(LotKey(0x61), file));
    // 32768 and -32769 lie just past the two ends of the range that a signed 16 bit whole part can
    // hold.
    for (Float32 x : {32768.0f, -32769.0f, 1.0e9f})
    {
        lot->GetObjects()[0].x = x;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(lot->Save(LotKey(0x61), file)) << x;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("out of range"), std::string::npos);
    }
    // Near the lower end but still within range, so the save is accepted.
    lot->GetObjects()[0].x = -32767.5f;
    EXPECT_TRUE(lot->Save(LotKey(0x61), file));
    Reopen(file);
    cKWRefPtr<cVYRLotConfiguration> back = Loaded(LotKey(0x61));
    ASSERT_TRUE(back);
    // The stored number is far outside the lot, so loading moves the centre to the margin of 0.04.
    // The value that was saved is therefore not the one that comes back.
    EXPECT_EQ(back->GetObjects()[0].x, 0.04f);
}

// The flag's byte is also the parcel's stage: its number survives a load, a set flag and a save,
// where writing it back as 1 would lose the stage.
TEST_F(LotConfiguration, TheFlagByteKeepsItsStageThroughASave)
{
    SetPropertyUint8(Exemplar(LotKey(0x90)), 0x89136440, 7);
    cKWRefPtr<cKWDBSegmentPackedFile> file = Pack();
    cKWRefPtr<cVYRLotConfiguration> lot = Loaded(LotKey(0x90));
    ASSERT_TRUE(lot);
    EXPECT_EQ(lot->GetStage(), 7);
    EXPECT_TRUE(lot->GetOptionFlagA());
    lot->SetOptionFlagA(true);
    EXPECT_EQ(lot->GetStage(), 7) << "setting a set flag keeps the stage";
    // Saved under another key, so the load below cannot pick up the 7 from the exemplar made at
    // the start.
    ASSERT_TRUE(lot->Save(LotKey(0x91), file));
    Reopen(file);
    cKWRefPtr<cVYRLotConfiguration> back = Loaded(LotKey(0x91));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetStage(), 7);

    // Clearing the flag does lose the stage: the byte becomes 0, and setting the flag again gives
    // 1, not the earlier 7.
    back->SetOptionFlagA(false);
    EXPECT_EQ(back->GetStage(), 0);
    EXPECT_FALSE(back->GetOptionFlagA());
    back->SetOptionFlagA(true);
    EXPECT_EQ(back->GetStage(), 1);
}
