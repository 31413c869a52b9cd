/*
 * Drives cVYROccupantModelManager through GoogleTest fixtures and checks which models it gives to
 * buildings, props, plants, foundations and lot ground covers. Most tests write key properties
 * into an occupant's property holder, file models under known keys, hand messages straight to the
 * manager's DoMessage, and then read the occupant's attachment and the fake scene's records. The
 * base fixture works with light test instances; the derived ones swap in real models, packed data
 * files or a real texture manager, and must take a real model away before its occupant can go. The
 * framework is global state that every fixture swaps and restores, and the model detail level is
 * shared by all managers, so set-up and tear-down order matters throughout.
 */
#include "app/VYRAppMessages.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRFloraOccupant.h"
#include "city/cVYRFloraType.h"
#include "city/cVYRFoundationOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYRLotBaseTextureModel.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "city/cVYROccupantFilter.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYROccupantModelManager.h"
#include "city/cVYRPropOccupant.h"
#include "framework/cKWMessage.h"
#include "render/VYRCurrentView.h"
#include "render/lighting/cVYRLightingManager.h"
#include "render/models/VYREffectModels.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cVYREffectModel.h"
#include "render/models/cVYRMaterial.h"
#include "render/textures/cVYRTextureManager.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWResourceKeyList.h"
#include "simulation/flora/cVYRFloraSimulator.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/city/OccupantModelManagerFixture.h"
#include "tests/city/ZoneFixture.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TextureTestSupport.h"
#include "tests/util/RepoDataSet.h"
#include "util/cPXCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr Uint32 kKeyType = kVYRModelResourceType;
// Differs from kVYRModelResourceGroup on purpose: a key that names this group while the model is
// filed only under the default one shows that the manager falls back to the default group.
constexpr Uint32 kOwnGroup = 0x7e5d0300;
// The first of a run of properties, where the offset picks the form of the key: +0 one instance,
// +1 a base to which zoom and rotation are added, +2 twenty instances, +3 five instances, +4 a
// list of parts, +5 a base that also varies by prop state or growth stage. Adding 0x100 gives the
// alternate set.
constexpr Uint32 kKeyProperty = 0x27812820;
constexpr Uint32 kBuildingType = kVYROccupantTypeBuilding;

// A framework that answers a command line of the test's choosing, and the services of another
// framework when given one.
class cOptionsFrameWork : public cKWFrameWork
{
public:
    explicit cOptionsFrameWork(const char* text, cKWFrameWork* services = nullptr)
        : mCommandLine(text), mpServices(services)
    {
    }
    cPXCommandLine* GetCommandLine() const override
    {
        // The override is const but has to hand out a mutable pointer. The objects of this class
        // in the tests are not declared const, so casting the qualifier away is well defined.
        return const_cast<cPXCommandLine*>(&mCommandLine);
    }
    bool GetSystemService(Uint32 serviceId, Uint32 iid, void** out) override
    {
        // Without another framework the request goes to this object's own, separate service list,
        // so services added to the fixture's framework are found only when that framework was
        // passed in.
        return mpServices ? mpServices->GetSystemService(serviceId, iid, out)
                          : cKWFrameWork::GetSystemService(serviceId, iid, out);
    }

private:
    cPXCommandLine mCommandLine;
    // Borrowed, not owned: the framework given has to outlive this object.
    cKWFrameWork* mpServices;
};

// Common base of the fixtures here. It puts a framework with a chosen command line in force for
// each test and offers helpers that make occupants, file models, send messages and read back what
// an occupant shows.
class OccupantModelManager : public cOccupantModelManagerCityTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the framework is swapped only once the city, the
        // managers and the fixture's own framework are in place.
        cOccupantModelManagerCityTest::SetUp();
        // The view responses here are the ones without the worker thread.
        KWSetFrameWork(&noLoader);
    }
    // Undoes SetUp in reverse. The plain framework comes back first, then the buildings are
    // released while the base fixture's managers still exist, and only then does the base take
    // those down.
    void TearDown() override
    {
        KWSetFrameWork(&Framework());
        built.clear();
        cOccupantModelManagerCityTest::TearDown();
    }

    // A building over the cells x0..x1, z0..z1, facing the quarter turns, not yet filed.
    cVYRBuildingOccupant* Building(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1, Sint32 turns = 0)
    {
        // Goes through the building interface first, so that the second cast adjusts the pointer
        // from that base to the whole object.
        cKWRefPtr<cVYRBuildingOccupant> building(static_cast<cVYRBuildingOccupant*>(
            static_cast<cIVYRBuildingOccupant*>(cVYRBuildingOccupant::Create())));
        // A cell is 16 units wide and x1 and z1 are inclusive, so the far edge lies one cell
        // further on: Building(4, 4, 5, 5) spans 64 to 96 on both axes.
        const Float32 minimum[3] = {x0 * 16.0f, 0, z0 * 16.0f};
        const Float32 maximum[3] = {(x1 + 1) * 16.0f, 20, (z1 + 1) * 16.0f};
        building->SetBoundingBox(minimum, maximum);
        building->SetOrientation(turns);
        // This reference keeps the building alive after the local one goes, so the raw pointer
        // returned stays valid until TearDown clears the list.
        built.push_back(building.get());
        return building;
    }
    static cIKWPropertyHolder* Properties(cIVYROccupant* occupant)
    {
        return occupant->GetPropertyHolder();
    }
    // Filed in the occupant manager, as the city does.
    void File(cVYRBuildingOccupant* building)
    {
        building->Init();
        // The fatal gtest macros return without a value, so a helper that uses one has to be void.
        // A failure here leaves the helper but not the test that called it.
        ASSERT_TRUE(occupants->InsertOccupant(building, 0));
    }
    // The default group is the manager's fallback group, so a test that leaves the argument out
    // files a model that keys of another group can still reach.
    void Model(Uint32 instance, Uint32 group = kVYRModelResourceGroup)
    {
        ASSERT_TRUE(AddTestModel(*manager, {kKeyType, group, instance}));
    }
    // The model instances the occupant's attachment holds.
    static std::vector<cTestModelInstance*> Items(cIVYROccupant* occupant)
    {
        std::vector<cTestModelInstance*> out;
        const cIVYROccupantAttachment* attachment = occupant->GetAttachment();
        if (!attachment)
            return out;
        // The count is signed; clamping it at 0 keeps a negative one from turning into an enormous
        // vector size.
        Sint16 count = attachment->GetItemCount();
        std::vector<cIKWUnknown*> items(static_cast<size_t>(std::max<Sint16>(count, 0)));
        attachment->GetItems(items.data(), count);
        // The casts are unchecked, so this holds only where the attachment carries the fixture's
        // test instances. Tests with real models or ground covers read the items in their own way.
        for (cIKWUnknown* item : items)
            out.push_back(static_cast<cTestModelInstance*>(static_cast<cIVYRModelDrawable*>(item)));
        return out;
    }
    static cTestModelInstance* Item(cIVYROccupant* occupant, size_t index)
    {
        // An index past the end gives null rather than undefined behaviour, which lets a test
        // assert on the pointer before it uses it.
        std::vector<cTestModelInstance*> items = Items(occupant);
        return index < items.size() ? items[index] : nullptr;
    }
    // The instances of the models' keys.
    static std::vector<Uint32> Shown(cIVYROccupant* occupant)
    {
        std::vector<Uint32> out;
        for (cTestModelInstance* item : Items(occupant))
            out.push_back(item->modelInstance);
        return out;
    }
    // Calls the manager directly instead of posting, so the effect is complete when this returns.
    // The meaning of the two numbers depends on the message: create, insert, change and destroy
    // carry the occupant type in word 3, while a highlight change carries the old value in word 2
    // and the new one in word 3.
    void Send(Uint32 type, cIVYROccupant* occupant = nullptr, Uint32 word2 = 0, Uint32 word3 = 0)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        if (occupant)
        {
            message->SetDataPointer(1, occupant);
            message->SetObject2(occupant);
        }
        message->SetData2(word2);
        message->SetData3(word3);
        models->DoMessage(message);
    }
    // Each pair is zoom, then rotation. The message holds only pointers to the arrays, which is
    // enough because DoMessage returns before the braced temporaries of the call go away.
    void SendPairs(Uint32 type, const Sint32 (&before)[2], const Sint32 (&after)[2])
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetDataPointer(1, before);
        message->SetDataPointer(2, after);
        models->DoMessage(message);
    }

    // Forwards service requests to the fixture's framework, so a service registered there is found
    // while this one is in force.
    cOptionsFrameWork noLoader{"game.exe -backgroundLoader:off", &Framework()};
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> built;
};

} // namespace

TEST(OccupantModelMargins, HalvedPerZoomWithTheirFloors)
{
    struct sCase
    {
        Uint32 totalMB;
        Sint32 margins[5];
    };
    // The first margin is half the megabytes given and each further zoom halves it again, with a
    // floor of 8 for the first two zooms and 6 for the rest. For 64 that gives 32, 16 and 8, and
    // then 4 and 2 are raised to 6; for 8 it gives 4 and 2, raised to 8, and then 6 three times.
    const sCase cases[] = {
        {4096, {2048, 1024, 512, 256, 128}},
        {64, {32, 16, 8, 6, 6}},
        {8, {8, 8, 6, 6, 6}},
        {0, {8, 8, 6, 6, 6}},
    };
    for (const sCase& c : cases)
    {
        Sint32 margins[5];
        cVYROccupantModelManager::ComputeViewMargins(c.totalMB, margins);
        EXPECT_TRUE(std::equal(margins, margins + 5, c.margins)) << c.totalMB;
    }
}

TEST_F(OccupantModelManager, AFoundationTurnsItsModelsByItsRotation)
{
    // Zoom 0 adds nothing to the instance, which leaves the rotation term alone: turns 0 to 3 give
    // 0x5030, 0x5000, 0x5010 and 0x5020.
    for (Sint32 turns = 0; turns < 4; ++turns)
    {
        cKWRefPtr<cVYRFoundationOccupant> foundation(new cVYRFoundationOccupant());
        foundation->SetRotation(turns);
        cIVYROccupant* occupant = foundation->GetOccupant();
        ASSERT_TRUE(SetPropertyUint32Array(Properties(occupant), kKeyProperty + 1,
                                           {kKeyType, kOwnGroup, 0x5000}));
        // Rotation index (3 x view rotation + the foundation's turns) mod 4, at view rotation 1.
        EXPECT_EQ(cVYROccupantModelManager::SelectFirstModelKey(occupant, 0, 1),
                  0x5000u + 16 * ((3 + turns) % 4))
            << turns;
    }
}

TEST_F(OccupantModelManager, SelectsTheKeyOfTheFirstFormPresent)
{
    // One key form with the view and occupant state it is read under. The form is the offset added
    // to kKeyProperty, turns is the building's orientation, and expected is the instance of the
    // single key that has to come out.
    struct sCase
    {
        const char* what;
        Uint32 form;
        std::vector<Uint32> words;
        Sint32 zoom;
        Sint32 rotation;
        Sint32 turns;
        Sint32 detail;
        bool ignoreOrientation;
        Uint32 expected;
    };
    // The instances run from 0x1000 to 0x1013 in order, so the one selected tells directly which
    // index was read.
    const std::vector<Uint32> twenty = []
    {
        std::vector<Uint32> words{kKeyType, kOwnGroup};
        for (Uint32 i = 0; i < 20; ++i)
            words.push_back(0x1000 + i);
        return words;
    }();
    // S is the zoom after the detail level has lowered it and R is (3 x view rotation +
    // orientation) mod 4. A base becomes base + 256 S + 16 R, so zoom 3 and rotation 2 give
    // 0x5320. The twenty-instance form reads index 4S + R, which at zoom 2 and rotation 3 is 9,
    // and the five-instance form reads index S. A base of 0 stays 0 and takes no offsets.
    const sCase cases[] = {
        {"plain instance", 0, {kKeyType, kOwnGroup, 0x4400}, 3, 2, 1, 0, false, 0x4400},
        {"base with zoom and rotation",
         1,
         {kKeyType, kOwnGroup, 0x5000},
         3,
         2,
         0,
         0,
         false,
         0x5000 + 256 * 3 + 16 * 2},
        {"detail 2 at zoom 1 takes zoom selector 0",
         1,
         {kKeyType, kOwnGroup, 0x5000},
         1,
         0,
         0,
         2,
         false,
         0x5000},
        {"detail 1 at zoom 4 takes selector 3",
         1,
         {kKeyType, kOwnGroup, 0x5000},
         4,
         0,
         0,
         1,
         false,
         0x5000 + 256 * 3},
        {"orientation 1 at rotation 1 turns to 0",
         1,
         {kKeyType, kOwnGroup, 0x5000},
         0,
         1,
         1,
         0,
         false,
         0x5000},
        {"ignoring orientation, rotation 1 is 3",
         1,
         {kKeyType, kOwnGroup, 0x5000},
         0,
         1,
         1,
         0,
         true,
         0x5000 + 16 * 3},
        {"base 0 names no model", 1, {kKeyType, kOwnGroup, 0}, 2, 1, 0, 0, false, 0},
        {"twenty instances", 2, twenty, 2, 3, 0, 0, false, 0x1000 + 4 * 2 + 1},
        {"five instances", 3, {kKeyType, kOwnGroup, 10, 11, 12, 13, 14}, 4, 0, 0, 0, false, 14},
    };
    for (const sCase& c : cases)
    {
        // The level is set through a static function and belongs to no single manager, so each
        // case sets its own. The last case leaves it at 0, full detail.
        cVYROccupantModelManager::SetModelDetailLevel(c.detail);
        cVYRBuildingOccupant* building = Building(1, 1, 1, 1, c.turns);
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + c.form, c.words));
        // A later form is never read once an earlier one is present.
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 5,
                                           {kKeyType, kOwnGroup, 0x9999}));
        // With this property set the building's own turns drop out of R, so turns 1 at view
        // rotation 1 gives 3 instead of 0.
        if (c.ignoreOrientation)
            ASSERT_TRUE(SetPropertyBool(Properties(building), 0xe83a081d, true));
        std::vector<cVYROccupantModelManager::sModelKey> keys;
        ASSERT_TRUE(cVYROccupantModelManager::SelectModelKeys(building, c.zoom, c.rotation, keys))
            << c.what;
        // Only a parts list can give several keys. These forms give one, and even a base of 0
        // counts as a key found, with instance 0.
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys[0].key, cKWPersistResourceKey(kKeyType, kOwnGroup, c.expected)) << c.what;
        EXPECT_EQ(cVYROccupantModelManager::SelectFirstModelKey(building, c.zoom, c.rotation),
                  c.expected)
            << c.what;
    }
}

// The player's model detail level is read at the start and again when the settings change; a
// lower level picks the coarser model of the nearest zooms, and a level outside 0 to 2 is held
// to the nearest one.
TEST_F(OccupantModelManager, TheDetailLevelOfThePreferencesPicksTheModels)
{
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 1,
                                       {kKeyType, kOwnGroup, 0x5000}));
    // Asks again on each call, so the same line shows the key before and after a change of level.
    const auto nearest = [&]
    { return cVYROccupantModelManager::SelectFirstModelKey(building, 4, 0); };
    ASSERT_EQ(nearest(), 0x5000u + 256 * 4) << "full detail";

    app.preferences.SetValue(cVYRPreferences::kValueModelDetail, 2);
    EXPECT_EQ(nearest(), 0x5000u + 256 * 4) << "read only when asked";
    Send(kVYRMessageModelDetailChange);
    // Level 2 turns zoom 4 into selector 3, although the table in the test above has it turn zoom
    // 1 into 0. The selector is therefore not simply the zoom minus the level.
    EXPECT_EQ(nearest(), 0x5000u + 256 * 3);

    const struct
    {
        Sint32 stored;
        Uint32 level;
    } cases[] = {{1, 1}, {99, 2}, {-5, 0}, {0, 0}};
    // The message is what makes the manager read the stored value, and the level it keeps is held
    // to 0 to 2, so 99 reads back as 2 and -5 as 0.
    for (const auto& c : cases)
    {
        app.preferences.SetValue(cVYRPreferences::kValueModelDetail, c.stored);
        Send(kVYRMessageModelDetailChange);
        EXPECT_EQ(cVYROccupantModelManager::GetModelDetailLevel(), c.level) << c.stored;
    }

    app.preferences.SetValue(cVYRPreferences::kValueModelDetail, 1);
    models->Shutdown();
    // The level outlives the manager that set it. Putting it to 0 while 1 is stored means that the
    // 1 read back below can only come from the new manager's Init.
    cVYROccupantModelManager::SetModelDetailLevel(0);
    models = Make();
    EXPECT_EQ(cVYROccupantModelManager::GetModelDetailLevel(), 1u) << "read by Init";
}

TEST_F(OccupantModelManager, AlternateSetVariantFormAndZoomMask)
{
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(
        SetPropertyUint32Array(Properties(building), kKeyProperty, {kKeyType, kOwnGroup, 0x10}));
    // The same form 0x100 further on is the alternate set, which is read in place of the normal
    // one while the occupant has flag 0x80.
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 0x100,
                                       {kKeyType, kOwnGroup, 0x20}));
    EXPECT_EQ(cVYROccupantModelManager::SelectFirstModelKey(building, 0, 0), 0x10u);
    building->SetFlags(0x80);
    EXPECT_EQ(cVYROccupantModelManager::SelectFirstModelKey(building, 0, 0), 0x20u);
    building->ClearFlags(0x80);

    // The value is a mask with one bit per zoom. 0x1b is binary 11011, so bit 2 is clear and zoom
    // 2 gives no key at all, while bit 3 is set and zoom 3 does.
    ASSERT_TRUE(SetPropertyUint32(Properties(building), 0x0abfc024, 0x1b));
    std::vector<cVYROccupantModelManager::sModelKey> keys;
    EXPECT_FALSE(cVYROccupantModelManager::SelectModelKeys(building, 2, 0, keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(cVYROccupantModelManager::SelectModelKeys(building, 3, 0, keys));

    cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
        static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
    // For a prop the +5 form adds 65536 for each step of its state: state 2 at zoom 1 and rotation
    // 0 turns 0x30000 into 0x50100.
    prop->SetState(2);
    ASSERT_TRUE(
        SetPropertyUint32Array(Properties(prop), kKeyProperty + 5, {kKeyType, kOwnGroup, 0x30000}));
    EXPECT_EQ(cVYROccupantModelManager::SelectFirstModelKey(prop, 1, 0),
              0x30000u + 256 + 65536 * 2);
}

TEST_F(OccupantModelManager, PartsListGivesAKeyAndOffsetPerMatchingPart)
{
    // Offsets in a parts list are 16.16 fixed point: 0x8000 / 65536 is 0.5, and 0xffff0000 taken
    // as signed is -65536, which is -1.
    const Uint32 half = 0x8000;
    const Uint32 minusOne = 0xffff0000;
    // Variant 0 (a building) matches the parts of selector 0.
    std::vector<Uint32> words{
        0, half, 0,       minusOne, kKeyProperty,     kKeyType, kOwnGroup, 0x61,
        1, 0,    0,       0,        kKeyProperty,     kKeyType, kOwnGroup, 0x62,
        0, 0,    0x10000, 0,        kKeyProperty + 1, kKeyType, 0x55,      0x6300,
        0, 0,    0,       0,        kKeyProperty + 3, kKeyType, kOwnGroup, 1,
        2, 3,
    };
    // Each part is a selector, three offsets, the property of its form and then that form's data.
    // The length of the data depends on the form, three words for the first three parts and five
    // for the last, so one part read wrongly would shift all those after it.
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 4, words));
    std::vector<cVYROccupantModelManager::sModelKey> keys;
    ASSERT_TRUE(cVYROccupantModelManager::SelectModelKeys(building, 1, 0, keys));
    // Four parts are listed but the second has selector 1, so it is skipped and the keys keep the
    // order of the rest.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key, cKWPersistResourceKey(kKeyType, kOwnGroup, 0x61));
    EXPECT_EQ(keys[0].offset, (std::array<Float32, 3>{0.5f, 0.0f, -1.0f}));
    // A part goes by the same zoom and rotation rule as the form standing alone, and by its own
    // group: at zoom 1 the base 0x6300 becomes 0x6400 in group 0x55.
    EXPECT_EQ(keys[1].key, cKWPersistResourceKey(kKeyType, 0x55, 0x6300 + 256));
    EXPECT_EQ(keys[1].offset, (std::array<Float32, 3>{0.0f, 1.0f, 0.0f}));
    // The five-word form's data: type, group and three instances, S = 1 picks the second.
    EXPECT_EQ(keys[2].key, cKWPersistResourceKey(kKeyType, kOwnGroup, 2));

    // A part of another form ends the list, and so does one whose data runs past the end.
    words[4] = 0x12345678;
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 4, words));
    EXPECT_FALSE(cVYROccupantModelManager::SelectModelKeys(building, 1, 0, keys));
    // The instance form needs a type, a group and an instance, and this list stops after the
    // group.
    words = {0, 0, 0, 0, kKeyProperty, kKeyType, kOwnGroup};
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 4, words));
    EXPECT_FALSE(cVYROccupantModelManager::SelectModelKeys(building, 1, 0, keys));
}

TEST_F(OccupantModelManager, KeyArraysShorterThanTheirFormGiveNoKey)
{
    struct sCase
    {
        const char* what;
        Uint32 form;
        std::vector<Uint32> words;
        Sint32 zoom;
        Sint32 rotation;
    };
    // Two words of header and nineteen instances, so the last index is 18. Zoom 4 and rotation 1
    // ask for 4 x 4 + 3 = 19, one past the end. The filler 7 is not 0, so a key made from it could
    // not pass for no key.
    std::vector<Uint32> nineteen{kKeyType, kOwnGroup};
    nineteen.resize(2 + 19, 7);
    const sCase cases[] = {
        {"instance form without its instance", 0, {kKeyType, kOwnGroup}, 0, 0},
        {"base form without its base", 1, {kKeyType}, 0, 0},
        {"variant form without its base", 5, {kKeyType, kOwnGroup}, 0, 0},
        {"twenty-instance form read at 4S + R = 19", 2, nineteen, 4, 1},
        {"five-instance form read at S = 4", 3, {kKeyType, kOwnGroup, 1, 2, 3, 4}, 4, 0},
        {"an empty array", 0, {}, 0, 0},
    };
    for (const sCase& c : cases)
    {
        // The buildings of all the cases share one cell. They are never filed in the occupant
        // manager, so they do not meet.
        cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + c.form, c.words));
        std::vector<cVYROccupantModelManager::sModelKey> keys;
        EXPECT_FALSE(cVYROccupantModelManager::SelectModelKeys(building, c.zoom, c.rotation, keys))
            << c.what;
        EXPECT_TRUE(keys.empty()) << c.what;
        // The single-key call reports the failure as 0, the same value it gives for a base of 0.
        // Only SelectModelKeys tells the two apart, by its result.
        EXPECT_EQ(cVYROccupantModelManager::SelectFirstModelKey(building, c.zoom, c.rotation), 0u)
            << c.what;
    }
}

TEST_F(OccupantModelManager, StateKeysOfPropsFollowTheirState)
{
    struct sCase
    {
        std::vector<Uint32> keys;
        Uint8 state;
        bool lotTint;
        Uint32 expected;
    };
    // One key alone counts for state 0 only. An even count is read as pairs of state and key, so
    // in 0, 0x11, 2, 0x22 state 2 finds 0x22 and state 1 finds nothing. Three words form no pairs
    // and give 0. A prop that takes the lot's tint uses the first word whatever its state is.
    const sCase cases[] = {
        {{0xea123be1}, 0, false, 0xea123be1},
        {{0xea123be1}, 1, false, 0},
        {{0, 0x11, 2, 0x22}, 2, false, 0x22},
        {{0, 0x11, 2, 0x22}, 1, false, 0},
        {{5, 6, 7}, 0, false, 0},
        {{0x33, 0x44}, 3, true, 0x33},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
            static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
        prop->SetState(c.state);
        ASSERT_TRUE(SetPropertyUint32Array(Properties(prop), 0xea123cef, c.keys));
        // This property marks a prop that takes the lot's tint, and it changes how the state keys
        // are read: the two words of the last case are then not a pair.
        if (c.lotTint)
            ASSERT_TRUE(SetPropertyUint32(Properties(prop), 0x4a70d491, 1));
        EXPECT_EQ(cVYROccupantModelManager::ModelStateKey(prop), c.expected) << c.keys.size();
    }
    cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
        static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
    ASSERT_TRUE(SetPropertyUint32Array(Properties(prop), 0xea123cef, {0, 0x11, 2, 0x22}));
    // The last argument is the number of wanted keys to look at. With 2 the search finds 0x22, the
    // key listed for state 2; with 1 only 0x5 is looked for, and the prop does not list it.
    const Uint32 wanted[] = {0x5, 0x22};
    EXPECT_TRUE(cVYROccupantModelManager::HasModelStateKey(prop, wanted, 2));
    EXPECT_FALSE(cVYROccupantModelManager::HasModelStateKey(prop, wanted, 1));

    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    EXPECT_EQ(cVYROccupantModelManager::ModelStateKey(building), 0u);
    // A building has no state to match, so two words are not read as a pair and the first is
    // taken.
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), 0xea123cef, {0x77, 0x88}));
    EXPECT_EQ(cVYROccupantModelManager::ModelStateKey(building), 0x77u);
}

TEST_F(OccupantModelManager, PostCityInitBuildsEveryOccupantWithFallbacksAndPlaceholders)
{
    scene.view.zoomIndex = 2;
    scene.view.rotation = 1;
    cVYRBuildingOccupant* own = Building(2, 2, 2, 2);
    cVYRBuildingOccupant* fallback = Building(4, 4, 5, 5);
    cVYRBuildingOccupant* wide = Building(10, 10, 16, 12);
    cVYRBuildingOccupant* hidden = Building(20, 20, 20, 20);
    // All four are marked as shown before they are filed, and one is then hidden again, so the
    // start has to build its models but keep them out of sight.
    for (cVYRBuildingOccupant* building : {own, fallback, wide, hidden})
        building->SetFlagAndNotify(true, false);
    hidden->SetFlagAndNotify(false, false);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(own), kKeyProperty, {kKeyType, kOwnGroup, 0x1}));
    ASSERT_TRUE(
        SetPropertyUint32Array(Properties(fallback), kKeyProperty, {kKeyType, kOwnGroup, 0x2}));
    ASSERT_TRUE(SetPropertyUint32Array(Properties(wide), kKeyProperty, {kKeyType, kOwnGroup, 0x3}));
    ASSERT_TRUE(
        SetPropertyUint32Array(Properties(hidden), kKeyProperty, {kKeyType, kOwnGroup, 0x1}));
    Model(0x1, kOwnGroup);
    // The key names kOwnGroup but the model is filed under the default group, so it is found on
    // the second look only.
    Model(0x2);
    // R = 3 * 1 + 0, S = 2.
    const Uint32 box = (16 * 3 + 2) * 16 + 0x2a0a0000;
    Model(box);
    // Filed before the manager is told that the city has started, so no create message is sent for
    // them: the models can only come from the manager going through the occupants itself.
    for (cVYRBuildingOccupant* building : {own, fallback, wide, hidden})
        File(building);

    Send(kVYRMessagePostCityInit);
    EXPECT_EQ(Shown(own), std::vector<Uint32>{0x1});
    EXPECT_EQ(Shown(fallback), std::vector<Uint32>{0x2});
    // With R = 3 and S = 2 the box's instance is 0x2a0a0000 + 50 x 16 = 0x2a0a0320. This base goes
    // with the 7 x 3 cell footprint; the single-cell buildings in later tests use another.
    EXPECT_EQ(Shown(wide), std::vector<Uint32>{box});
    EXPECT_EQ(Shown(hidden), std::vector<Uint32>{0x1});
    EXPECT_TRUE(own->TestFlags(kVYROccupantFlagShown));
    EXPECT_TRUE(own->GetAttachment()->IsVisible());
    EXPECT_FALSE(hidden->TestFlags(kVYROccupantFlagShown));
    EXPECT_FALSE(hidden->GetAttachment()->IsVisible());
    // These two fields are bit masks of what the models were built for: field 5 has the bit of
    // zoom 2 and field 4 the bit of view rotation 1.
    EXPECT_EQ(own->GetAttachment()->GetField5(), 1u << 2);
    EXPECT_EQ(own->GetAttachment()->GetField4(), 1u << 1);
    EXPECT_EQ(models->GetBuildZoom(), 2);

    cTestModelInstance* instance = Item(own, 0);
    ASSERT_NE(instance, nullptr);
    // The owner is stored as the cIKWUnknown reached through the occupant interface. The object
    // has more than one such base, so the comparison has to take the same path to get the same
    // address.
    EXPECT_EQ(instance->owner, static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(own)));
    // A building's instance carries 0x40, where the test of a planted plant looks for 0x80.
    EXPECT_EQ(instance->flags & 0x40, 0x40u);
    Float32 position[3];
    own->GetPosition(position);
    EXPECT_EQ(instance->transform.translation[0], position[0]);
    EXPECT_EQ(instance->transform.kind & 5, 5);
}

TEST_F(OccupantModelManager, ViewRectangleGrowsByTheMarginAndStaysInTheCity)
{
    scene.view.zoomIndex = 1;
    scene.ShowCells(-10, 20, 30, 90);
    Send(kVYRMessagePostCityInit);
    // Read from the manager rather than written out, so that the expectation holds for whatever
    // margin it worked out for zoom 1.
    const Sint32 margin = models->GetViewMargins()[1];
    // The visible cells are -10 to 30 and 20 to 90. Each side grows by the margin and is then held
    // to the city's 0 to 63, so the left and lower sides end at the city's edge whatever the
    // margin is.
    const Sint32 expected[4] = {0, std::max(20 - margin, 0), std::min(30 + margin, 63), 63};
    EXPECT_TRUE(std::equal(expected, expected + 4, models->GetViewRect()));
    const Sint32 city[4] = {0, 0, 63, 63};
    EXPECT_TRUE(std::equal(city, city + 4, models->GetCityRect()));
}

TEST_F(OccupantModelManager, CityRectangleIsTheTerrainsSize)
{
    // A terrain that answers only its size. It lives on the stack, so AddRef and Release count
    // nothing and never delete it.
    class cSizedTerrain : public cTestTerrain
    {
    public:
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
        bool Init() override { return true; }
        bool Shutdown() override { return true; }
        Uint32 GetCellCountX() const override { return 32; }
        Uint32 GetCellCountZ() const override { return 16; }
    } terrain;
    // The city holds a plain pointer and the code under test reads a cached copy, so every change
    // here has to be followed by CacheCitySubsystems.
    city->subsystems[kVYRSubsystemTerrain] = &terrain;
    CacheCitySubsystems();
    // A manager of its own, made once the terrain is in place. It gets its start message by hand,
    // because Send only reaches the fixture's manager.
    cKWRefPtr<cVYROccupantModelManager> sized = Make();
    cKWRefPtr<cKWMessage> start(new cKWMessage());
    start->SetType(kVYRMessagePostCityInit);
    sized->DoMessage(start.get());
    // The rectangle is inclusive, so 32 by 16 cells end at 31 and 15.
    const Sint32 expected[4] = {0, 0, 31, 15};
    EXPECT_TRUE(std::equal(expected, expected + 4, sized->GetCityRect()));
    // The manager is shut down and released before the terrain is taken out of the city, and both
    // happen before the local terrain goes out of scope.
    sized->Shutdown();
    sized.Reset();
    city->subsystems[kVYRSubsystemTerrain] = nullptr;
    CacheCitySubsystems();
}

TEST_F(OccupantModelManager, DeferredOperationsFollowTheFlushRules)
{
    Send(kVYRMessagePostCityInit);
    Model(0x1);
    // Gives a building the same one-model key and marks it as shown, so that the tests below
    // differ only in the messages they send.
    const auto keyed = [&](cVYRBuildingOccupant* building)
    {
        EXPECT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                           {kKeyType, kVYRModelResourceGroup, 0x1}));
        building->SetFlagAndNotify(true, false);
    };
    // A create and a destroy in one deferral leave nothing, and drop what came between.
    cVYRBuildingOccupant* brief = Building(1, 1, 1, 1);
    keyed(brief);
    models->DeferOperations(true);
    Send(kVYRMessageCreateOccupant, brief, 1, kBuildingType);
    Send(kVYRMessageInsertOccupant, brief, 1, kBuildingType);
    Send(kVYRMessageDestroyOccupant, brief, 1, kBuildingType);
    models->DeferOperations(false);
    EXPECT_EQ(brief->GetAttachment(), nullptr);

    // Nested deferrals queue until the last close; a change after an insert is dropped.
    cVYRBuildingOccupant* filed = Building(3, 3, 3, 3);
    keyed(filed);
    filed->Init();
    ASSERT_TRUE(occupants->InsertOccupant(filed, 0));
    models->DeferOperations(true);
    // The second open makes the depth 2, so the first close below must leave the queue alone and
    // only the second may run it.
    models->DeferOperations(true);
    Send(kVYRMessageCreateOccupant, filed, 1, kBuildingType);
    Send(kVYRMessageInsertOccupant, filed, 1, kBuildingType);
    Send(kVYRMessageChangeOccupant, filed, 1, kBuildingType);
    models->DeferOperations(false);
    EXPECT_EQ(filed->GetAttachment(), nullptr);
    models->DeferOperations(false);
    EXPECT_EQ(Shown(filed), std::vector<Uint32>{0x1});
    EXPECT_TRUE(filed->TestFlags(kVYROccupantFlagShown));
    // Kept to show later that a change which leads to the same key reuses the attachment instead
    // of building a new one.
    const auto* first = filed->GetAttachment();

    // A close without an open flushes at once and later operations run at once.
    models->DeferOperations(false);
    Send(kVYRMessageChangeOccupant, filed, 1, kBuildingType);
    EXPECT_EQ(Shown(filed), std::vector<Uint32>{0x1});
    EXPECT_EQ(filed->GetAttachment(), first);

    // A destroy without the create in the deferral still runs, and takes the models away.
    models->DeferOperations(true);
    // The close without an open above took the depth below zero, and that is still in force. Two
    // opens therefore bring it to just 1: the destroy waits, and the single close that follows
    // runs it.
    models->DeferOperations(true);
    Send(kVYRMessageDestroyOccupant, filed, 1, kBuildingType);
    EXPECT_EQ(Shown(filed).size(), 1u);
    models->DeferOperations(false);
    EXPECT_TRUE(Shown(filed).empty());
    // Unfiled by the test itself, since the destroy message only took the models away and not the
    // entry in the occupant manager.
    occupants->RemoveOccupant(filed, false, 0);
}

TEST_F(OccupantModelManager, RefusedTypesAndMessagesOfOtherOccupantsAreIgnored)
{
    Send(kVYRMessagePostCityInit);
    Model(0x1);
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                       {kKeyType, kVYRModelResourceGroup, 0x1}));
    building->Init();
    // The occupant is the same building each time. It is the type in the message that is refused,
    // which the last create shows by succeeding with the building type.
    for (Uint32 type : {kVYROccupantTypePedestrian, kVYROccupantTypeVehicle})
    {
        Send(kVYRMessageCreateOccupant, building, 1, type);
        Send(kVYRMessageInsertOccupant, building, 1, type);
    }
    EXPECT_EQ(building->GetAttachment(), nullptr);
    Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
    EXPECT_EQ(Shown(building), std::vector<Uint32>{0x1});
}

TEST_F(OccupantModelManager, MoveAndHighlightReachEveryInstanceAndTheScene)
{
    Send(kVYRMessagePostCityInit);
    Model(0x1);
    Model(0x2);
    cVYRBuildingOccupant* building = Building(1, 1, 2, 2);
    // A parts list with two matching parts gives the building two instances. Their keys name
    // kOwnGroup while the models lie in the default group, so the fallback works for each part
    // separately.
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 4,
                                       {0, 0, 0, 0, kKeyProperty, kKeyType, kOwnGroup, 0x1, 0, 0, 0,
                                        0, kKeyProperty, kKeyType, kOwnGroup, 0x2}));
    building->Init();
    Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
    ASSERT_EQ(Shown(building).size(), 2u);
    cTestModelInstance* a = Item(building, 0);
    cTestModelInstance* b = Item(building, 1);
    // Only the first instance is put in the scene, so the scene should hear of changes to that one
    // alone, while both instances have to be changed.
    scene.held.insert(a);

    building->SetPosition(100, 3, 200);
    // The serial is a byte that may wrap from 255 to 0, hence the cast around the sum in the
    // comparison below.
    const Uint8 serial = b->transform.serial;
    Send(kVYRMessageMoveOccupant, building, 0, kBuildingType);
    for (cTestModelInstance* instance : {a, b})
    {
        EXPECT_EQ(instance->transform.translation[0], 100.0f);
        EXPECT_EQ(instance->transform.translation[2], 200.0f);
        EXPECT_TRUE(instance->transform.kind & cVYRModelTransform::kTranslationSet);
    }
    EXPECT_EQ(b->transform.serial, static_cast<Uint8>(serial + 1));
    EXPECT_EQ(scene.updates, std::vector<cIVYRModelDrawable*>{a});

    // Word 2 is the old highlight and word 3 the new one. A value other than 0 also sets bit 0 of
    // the draw bits, and 0 clears it again.
    Send(kVYRMessageOccupantHighlightChange, building, 0, 3);
    EXPECT_EQ(a->drawInfo.highlight, 3);
    EXPECT_EQ(b->drawInfo.bits & 1, 1);
    ASSERT_EQ(scene.refreshes.size(), 1u);
    EXPECT_EQ(scene.refreshes[0].second, 1u);
    // Old and new are equal, so the message must not ask the scene for another refresh.
    Send(kVYRMessageOccupantHighlightChange, building, 3, 3);
    EXPECT_EQ(scene.refreshes.size(), 1u);
    Send(kVYRMessageOccupantHighlightChange, building, 3, 0);
    EXPECT_EQ(b->drawInfo.bits & 1, 0);
}

TEST_F(OccupantModelManager, AModelThatLeansFollowsTheGroundUpToAboutThirtyDegrees)
{
    // A flat-sized terrain whose normal each case sets, and which notes the points it is asked
    // about. It lives on the stack, so its reference counting does nothing.
    class cSlopedTerrain : public cTestTerrain
    {
    public:
        bool QueryInterface(Uint32, void**) override { return false; }
        Uint32 AddRef() override { return 1; }
        Uint32 Release() override { return 1; }
        bool Init() override { return true; }
        bool Shutdown() override { return true; }
        Uint32 GetCellCountX() const override { return 64; }
        Uint32 GetCellCountZ() const override { return 64; }
        void GetSurfaceNormal(Float32 x, Float32 z, Float32 (&out)[3]) const override
        {
            asked = {x, z};
            std::copy(normal, normal + 3, out);
        }
        Float32 normal[3] = {0, 1, 0};
        // Mutable because the query that records the point is const. It is assigned rather than
        // added to, so it holds only the last point asked.
        mutable std::vector<Float32> asked;
    } terrain;
    city->subsystems[kVYRSubsystemTerrain] = &terrain;
    CacheCitySubsystems();
    // The fixture's manager was made without this terrain, so it is replaced by one made after the
    // change.
    models->Shutdown();
    models = Make();
    Send(kVYRMessagePostCityInit);
    Model(0x1);
    struct sCase
    {
        const char* what;
        bool leans;
        Float32 ground[3];
        Float32 up[3];
    };
    // The slope 0.6, 0.8 has its sideways part cut to 0.5 and is then brought back to length 1.
    // The length of 0.5, 0.8 is the root of 0.89, about 0.943, so the expected up vector is about
    // 0.53, 0.85, which is 32 degrees from the vertical.
    const Float32 cut = 1.0f / std::sqrt(0.5f * 0.5f + 0.8f * 0.8f);
    const sCase cases[] = {
        {"flat ground", true, {0, 1, 0}, {0, 1, 0}},
        {"a gentle slope", true, {0.28f, 0.96f, 0}, {0.28f, 0.96f, 0}},
        {"a slope the other way", true, {0, 0.96f, -0.28f}, {0, 0.96f, -0.28f}},
        {"a steep slope is cut", true, {0.6f, 0.8f, 0}, {0.5f * cut, 0.8f * cut, 0}},
        {"a model that does not lean", false, {0.28f, 0.96f, 0}, {0, 1, 0}},
    };
    for (const sCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        std::copy(test.ground, test.ground + 3, terrain.normal);
        cVYRBuildingOccupant* building = Building(3, 4, 3, 4);
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 4,
                                           {0, 0, 0, 0, kKeyProperty, kKeyType, kOwnGroup, 0x1}));
        // This property makes the model follow the ground. Without it the same slope leaves the
        // model upright.
        if (test.leans)
            ASSERT_TRUE(SetPropertyBool(Properties(building), 0x69f14d33, true));
        building->Init();
        // The middle of cell 3, 4 is 3 x 16 + 8 = 56 and 4 x 16 + 8 = 72, the very point the
        // terrain is expected to be asked about.
        building->SetPosition(56, 2, 72);
        Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
        const cTestModelInstance* instance = Item(building, 0);
        ASSERT_NE(instance, nullptr);
        const auto& r = instance->transform.rotation;
        // The second column of the rotation is where the model's up axis ends, so it should equal
        // the expected normal. The columns for x and y are checked for a zero product further
        // down.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(r[axis][1], test.up[axis], 1e-5f) << axis;
        // The model's own axes stay at right angles: the tilt is a rotation.
        EXPECT_NEAR(r[0][0] * r[0][1] + r[1][0] * r[1][1] + r[2][0] * r[2][1], 0, 1e-5f);
        if (test.leans)
            EXPECT_EQ(terrain.asked, (std::vector<Float32>{56, 72})) << "the ground under it";
    }
    // The terrain is a local, so the manager that used it goes first, and the city's pointer and
    // the cached copy are cleared before the test ends.
    models->Shutdown();
    models = Make();
    city->subsystems[kVYRSubsystemTerrain] = nullptr;
    CacheCitySubsystems();
}

TEST_F(OccupantModelManager, CompletionLowersTheModelsUntilBuilt)
{
    Send(kVYRMessagePostCityInit);
    Model(0x1);
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                       {kKeyType, kVYRModelResourceGroup, 0x1}));
    // Set before the create message, so the model has to come out lowered from the start. Half
    // built, it is sunk by half its height of 10 with 5 percent added: 0.5 x 10 x 1.05 = 5.25.
    building->SetCompletion(0.5f);
    building->Init();
    Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
    cTestModelInstance* instance = Item(building, 0);
    ASSERT_NE(instance, nullptr);
    // The test model is 10 high.
    EXPECT_FLOAT_EQ(instance->transform.translation[1], -0.5f * 10.0f * 1.05f);
    EXPECT_EQ(instance->flags & 1, 1u);
    // The scene records refreshes only for instances it holds, so without this the count checked
    // below would stay 0.
    scene.held.insert(instance);
    building->SetCompletion(1.0f);
    // Built by hand because this message carries the building interface in word 1, where Send
    // would write the occupant interface, and the two pointers may differ.
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageBuildingCompletionChange);
    message->SetDataPointer(1, static_cast<cIVYRBuildingOccupant*>(building));
    models->DoMessage(message);
    EXPECT_EQ(instance->transform.translation[1], 0.0f);
    EXPECT_EQ(instance->flags & 1, 0u);
    ASSERT_EQ(scene.refreshes.size(), 1u);
    EXPECT_EQ(scene.refreshes[0].second, 5u);
}

TEST_F(OccupantModelManager, RotationKeepsEqualKeysAndRebuildsChangedOnes)
{
    Send(kVYRMessagePostCityInit);
    cVYRBuildingOccupant* same = Building(1, 1, 1, 1);
    cVYRBuildingOccupant* turning = Building(3, 3, 3, 3);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(same), kKeyProperty, {kKeyType, kOwnGroup, 0x1}));
    // The base form changes with the view, while the plain instance of the other building does
    // not. Only this one should be rebuilt when the view turns.
    ASSERT_TRUE(SetPropertyUint32Array(Properties(turning), kKeyProperty + 1,
                                       {kKeyType, kOwnGroup, 0x100}));
    Model(0x1);
    // The base 0x100 at the three views used: zoom 0 and rotation 0 give 0x100, rotation 1 gives R
    // = 3 and 0x130, and zoom 1 with rotation 0 gives 0x200.
    for (Uint32 instance : {0x100u, 0x100u + 16 * 3, 0x100u + 256})
        Model(instance);
    for (cVYRBuildingOccupant* building : {same, turning})
    {
        File(building);
        Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
    }
    ASSERT_EQ(Shown(turning), std::vector<Uint32>{0x100});
    // The same attachment pointer after the turn shows that the models were kept, which an equal
    // key alone would not.
    const auto* kept = same->GetAttachment();
    scene.view.yaw = 1.0f;
    SendPairs(kVYRMessageViewZRChange2, {0, 0}, {0, 1});
    EXPECT_EQ(models->GetBuildRotation(), 1);
    EXPECT_EQ(Shown(same), std::vector<Uint32>{0x1});
    EXPECT_EQ(same->GetAttachment(), kept);
    // Although nothing was rebuilt, the attachment is marked as good for rotation 1; otherwise it
    // would still look out of date for the new view.
    EXPECT_EQ(same->GetAttachment()->GetField4(), 1u << 1);
    EXPECT_EQ(Shown(turning), std::vector<Uint32>{0x100 + 16 * 3});
    SendPairs(kVYRMessageViewZRChange2, {0, 1}, {1, 0});
    EXPECT_EQ(Shown(turning), std::vector<Uint32>{0x100 + 256});
    EXPECT_EQ(Shown(same), std::vector<Uint32>{0x1});
}

namespace
{

// A plant of a type whose exemplar names its models by growth stage, from the base instance,
// standing at the middle of a cell.
cKWRefPtr<cVYRFloraOccupant> StagedPlant(Uint32 base, Sint32 cellX, Sint32 cellZ)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
    SetPropertyUint32Array(exemplar->GetPropertySet(), kKeyProperty + 5,
                           {kKeyType, kOwnGroup, base});
    // The new record starts with the reference of this function. It is released once the plant has
    // the record, which from then on lives as long as the plant holds it.
    auto* record = new cVYRFloraType();
    record->halfWidth = 3;
    record->height = 10;
    record->exemplar = exemplar.get();
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    plant->SetTypeRecord(record);
    record->Release();
    // Cells are 16 wide, so adding 8 puts the plant in the middle of its cell, at height 4.
    plant->SetPosition(cellX * 16.0f + 8, 4, cellZ * 16.0f + 8);
    return plant;
}

} // namespace

// The key of a plant: its growth stage picks the stage's models, 65536 apart, and its own
// orientation adds to the view's rotation, any value it holds taken by its two low bits.
TEST_F(OccupantModelManager, APlantsKeyFollowsItsGrowthStageAndOrientation)
{
    constexpr Uint32 kBase = 0x70000;
    const cKWRefPtr<cVYRFloraOccupant> plant = StagedPlant(kBase, 2, 2);
    const struct
    {
        Sint32 zoom;
        Sint32 rotation;
        Uint8 orientation;
        Sint8 stage;
        Uint32 instance;
    } cases[] = {
        // R = (3 * 1 + 1) % 4 = 0, S = 2.
        {2, 1, 1, 1, kBase + 65536 + 2 * 256},
        {4, 0, 3, 0, kBase + 4 * 256 + 3 * 16},
        // R = (9 + 2) % 4 = 3.
        {0, 3, 2, 2, kBase + 2 * 65536 + 3 * 16},
        // An orientation of 7 turns as 3 does: R = (6 + 3) % 4 = 1.
        {1, 2, 7, 2, kBase + 2 * 65536 + 256 + 16},
    };
    // One plant serves all the cases, since the key is worked out anew from its present stage and
    // orientation. The first case gives 0x70000 + 0x10000 + 0x200 = 0x80200.
    for (const auto& c : cases)
    {
        plant->SetOrientation(c.orientation);
        plant->SetGrowthStage(c.stage);
        EXPECT_EQ(cVYROccupantModelManager::SelectFirstModelKey(plant, c.zoom, c.rotation),
                  c.instance)
            << "zoom " << c.zoom << " rotation " << c.rotation << " orientation "
            << int(c.orientation) << " stage " << int(c.stage);
    }
}

// A plant planted in a city whose view is open gets the model of its stage from the messages
// it posts, turned a quarter for each step of its orientation and standing where it was
// planted; growing up, as the flora simulator tells it, gives it the grown model.
TEST_F(OccupantModelManager, APlantedPlantShowsItsStagesModelAndTheGrownOneOnceItGrows)
{
    constexpr Uint32 kBase = 0x70000;
    scene.view.zoomIndex = 3;
    scene.view.rotation = 2;
    Send(kVYRMessagePostCityInit);
    const cKWRefPtr<cVYRFloraOccupant> plant = StagedPlant(kBase, 6, 5);
    plant->SetOrientation(1);
    plant->SetGrowthStage(0);
    // R = (3 * 2 + 1) % 4 = 3, S = 3.
    const Uint32 seedling = kBase + 3 * 256 + 3 * 16;
    // Stages lie 65536 apart with the same zoom and rotation part, so the two keys are 0x70330 and
    // 0x80330.
    const Uint32 young = seedling + 65536;
    Model(seedling, kOwnGroup);
    Model(young, kOwnGroup);
    // Nothing is sent by hand in this test: initialising and inserting the plant posts the
    // messages, and the models appear when the queue is run.
    ASSERT_TRUE(plant->Init());
    ASSERT_TRUE(occupants->InsertOccupant(plant, 0));
    messages->ProcessQueue(1000000);
    EXPECT_EQ(Shown(plant), std::vector<Uint32>{seedling});
    EXPECT_TRUE(plant->TestFlags(kVYROccupantFlagShown));
    EXPECT_TRUE(plant->GetAttachment()->IsVisible());
    cTestModelInstance* instance = Item(plant, 0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->owner, static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(plant)));
    EXPECT_EQ(instance->flags & 0x80, 0x80u) << "a plant's instance";
    EXPECT_EQ(instance->transform.translation[0], 6 * 16.0f + 8);
    EXPECT_EQ(instance->transform.translation[1], 4.0f);
    EXPECT_EQ(instance->transform.translation[2], 5 * 16.0f + 8);
    // A quarter turn about the vertical.
    EXPECT_NEAR(instance->transform.rotation[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(instance->transform.rotation[0][2], 1.0f, 1e-6f);
    EXPECT_NEAR(instance->transform.rotation[2][0], -1.0f, 1e-6f);

    plant->SetGrowthStage(1);
    // Setting the stage alone does not tell the manager. The change message has to be posted and
    // the queue run before the new model shows.
    plant->PostOccupantMessage(kVYRMessageChangeOccupant, 0);
    messages->ProcessQueue(1000000);
    EXPECT_EQ(Shown(plant), std::vector<Uint32>{young});
    EXPECT_TRUE(plant->GetAttachment()->IsVisible());
    // The models are taken away before the plant is unfiled, so that no instance is left with it
    // as its owner.
    models->RemoveModels(plant, kVYROccupantTypeFlora);
    occupants->RemoveOccupant(plant, false, 0);
}

TEST(OccupantModelIdleStrips, TheCityOutsideTheViewInFourStrips)
{
    const Sint32 city[4] = {0, 0, 63, 63};
    struct sCase
    {
        Sint32 view[4];
        Sint32 strips[4][4];
    };
    // The first two strips run the full width above and below the view, and the other two fill the
    // sides only over the view's own rows. No cell is covered twice: for the view 10, 20 to 30, 40
    // the left strip is columns 0 to 9 and rows 20 to 40. An empty strip has its end before its
    // start, as in rows 0 to -1.
    const sCase cases[] = {
        {{10, 20, 30, 40}, {{0, 0, 63, 19}, {0, 41, 63, 63}, {0, 20, 9, 40}, {31, 20, 63, 40}}},
        // A view at the city's edges leaves empty strips there.
        {{0, 0, 63, 40}, {{0, 0, 63, -1}, {0, 41, 63, 63}, {0, 0, -1, 40}, {64, 0, 63, 40}}},
    };
    for (const sCase& c : cases)
    {
        Sint32 strips[4][4];
        cVYROccupantModelManager::ComputeIdleStrips(c.view, city, strips);
        for (Uint32 i = 0; i < 4; ++i)
            EXPECT_TRUE(std::equal(strips[i], strips[i] + 4, c.strips[i])) << i;
    }
}

TEST_F(OccupantModelManager, IdleTrimmingNeedsShortMemoryAndAViewChange)
{
    Model(0x1);
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                       {kKeyType, kVYRModelResourceGroup, 0x1}));
    File(building);
    Send(kVYRMessagePostCityInit);
    ASSERT_EQ(Shown(building).size(), 1u);
    SendPairs(kVYRMessageViewZRChange2, {0, 0}, {1, 0});
    // The argument is the free memory in megabytes. With 33 nothing is trimmed and the pending
    // view change is used up, so the call with 0 right after it finds no reason to work.
    models->TrimModelsWhenIdle(33);
    models->TrimModelsWhenIdle(0);
    EXPECT_EQ(Shown(building).size(), 1u) << "more than 32 MB cleared the view change";
    SendPairs(kVYRMessageViewZRChange2, {1, 0}, {2, 0});
    // Now both conditions are met, a new view change and little memory, but the building stands
    // inside the view rectangle, which is never trimmed.
    models->TrimModelsWhenIdle(0);
    EXPECT_EQ(Shown(building).size(), 1u) << "inside the view rectangle";
}

TEST_F(OccupantModelManager, IdleTrimmingPurgesTheResourcesOnlyTheCacheHolds)
{
    Model(0x1);
    // No occupant names instance 0x2, so only the resource manager's cache holds it, while 0x1 is
    // in use by the building.
    Model(0x2);
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                       {kKeyType, kVYRModelResourceGroup, 0x1}));
    File(building);
    Send(kVYRMessagePostCityInit);
    const cKWPersistResourceKey unused{kKeyType, kVYRModelResourceGroup, 0x2};
    SendPairs(kVYRMessageViewZRChange2, {0, 0}, {1, 0});
    models->TrimModelsWhenIdle(33);
    EXPECT_TRUE(manager->IsResourceCached(unused)) << "with memory to spare nothing goes";
    // The call above used up the first view change, so another has to be sent before trimming can
    // run at all.
    SendPairs(kVYRMessageViewZRChange2, {1, 0}, {2, 0});
    models->TrimModelsWhenIdle(0);
    EXPECT_FALSE(manager->IsResourceCached(unused));
    EXPECT_EQ(Shown(building).size(), 1u) << "what shows stays";
}

TEST_F(OccupantModelManager, OptionsSwitchOnlyOnOnAndOff)
{
    struct sCase
    {
        const char* commandLine;
        bool loader;
        bool ignore;
    };
    // The words on and off are taken in any case and anything else leaves the default, which is on
    // for the loader and off for ignoring missing data. That is why "yes" does not switch the
    // loader.
    const sCase cases[] = {
        {"game.exe -backgroundLoader:OFF", false, false},
        {"game.exe -backgroundLoader:yes -IgnoreMissingModelDataBugs:On", true, true},
        {"game.exe -IgnoreMissingModelDataBugs:off", true, false},
        {"game.exe", true, false},
    };
    for (const sCase& c : cases)
    {
        // Made while the fixture's framework is in force. The options framework has no services to
        // offer and is needed only for the start message, when the command line is read.
        cKWRefPtr<cVYROccupantModelManager> made = Make();
        cOptionsFrameWork options(c.commandLine);
        KWSetFrameWork(&options);
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostCityInit);
        made->DoMessage(message);
        KWSetFrameWork(&Framework());
        EXPECT_EQ(made->IsBackgroundLoaderWanted(), c.loader) << c.commandLine;
        EXPECT_EQ(made->IsIgnoringMissingModelData(), c.ignore) << c.commandLine;
        made->Shutdown();
    }
}

TEST_F(OccupantModelManager, IgnoringMissingModelDataDropsThePlaceholder)
{
    const Uint32 box = (16 * 0 + 0) * 16 + 0x2a0e0000;
    Model(box);
    cVYRBuildingOccupant* plain = Building(1, 1, 1, 1);
    cVYRBuildingOccupant* reported = Building(3, 3, 3, 3);
    for (cVYRBuildingOccupant* building : {plain, reported})
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                           {kKeyType, kOwnGroup, 0x4242}));
    ASSERT_TRUE(SetPropertyUint32(Properties(reported), 0x6a871b82, 7));
    cOptionsFrameWork options("game.exe -IgnoreMissingModelDataBugs:on");
    KWSetFrameWork(&options);
    Send(kVYRMessagePostCityInit);
    // The option was taken at the start message and is remembered, so the creates below follow it
    // with the ordinary framework back in place.
    KWSetFrameWork(&Framework());
    for (cVYRBuildingOccupant* building : {plain, reported})
    {
        building->Init();
        Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
    }
    EXPECT_TRUE(Shown(plain).empty());
    EXPECT_EQ(Shown(reported), std::vector<Uint32>{box});
}

TEST_F(OccupantModelManager, LifecycleAndInterfaces)
{
    // Made without Init being run, to show that a shutdown before any Init and a second Init both
    // succeed.
    cKWRefPtr<cVYROccupantModelManager> fresh = Make(false);
    EXPECT_TRUE(fresh->Shutdown());
    EXPECT_TRUE(fresh->Init());
    EXPECT_TRUE(fresh->Init());
    void* out = nullptr;
    // All three ids give the message target base. The result is a void pointer, so it is compared
    // with that exact base and not with the object's own address.
    for (Uint32 iid : {1u, 0xa9c741b3u, 0x452294aau})
    {
        ASSERT_TRUE(fresh->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIKWMessageTarget*>(fresh.get()));
        // A successful query adds a reference, which has to be given back or the manager would
        // never be destroyed.
        fresh->Release();
    }
    ASSERT_TRUE(fresh->QueryInterface(0xe4fda3d4, &out));
    EXPECT_EQ(out, static_cast<cIKWSerializableObject*>(fresh.get()));
    fresh->Release();
    // A marker that is neither null nor the manager, so the check below shows that a refused query
    // leaves the output as it was.
    out = &out;
    EXPECT_FALSE(fresh->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, &out);
    EXPECT_EQ(fresh->GetClassID(), 0xa9c741b3u);

    cKWRefPtr<cIKWMessageTarget> made;
    // The class has to be registered with the director under its class id, so that the game can
    // create it without naming the type.
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYROccupantModelManagerCID,
                                                   kVYROccupantModelManagerIID, made.AsPPVoid()));
}

TEST_F(OccupantModelManager, RecordKeepsItsFieldsAndRefusesAnotherVersion)
{
    scene.view.zoomIndex = 3;
    scene.view.rotation = 2;
    Send(kVYRMessagePostCityInit);
    // Moves the build to a zoom and rotation other than those of the start, so the values read
    // back cannot be defaults.
    SendPairs(kVYRMessageViewZRChange2, {3, 2}, {4, 1});
    cBytesWriteStream written;
    ASSERT_TRUE(models->Write(written));
    {
        // The version is the first field of the record, two bytes long, and the loop further down
        // relies on that.
        cBytesReadStream head(written.bytes);
        Uint16 version = 0;
        ASSERT_TRUE(head.ReadUint16(&version));
        EXPECT_EQ(version, 2);
    }

    cKWRefPtr<cVYROccupantModelManager> loaded = Make();
    cBytesReadStream stored(written.bytes);
    ASSERT_TRUE(loaded->Read(stored));
    EXPECT_EQ(loaded->GetBuildZoom(), 4);
    EXPECT_EQ(loaded->GetBuildRotation(), 1);
    const Sint32 city[4] = {0, 0, 63, 63};
    EXPECT_TRUE(std::equal(city, city + 4, loaded->GetCityRect()));
    // Writing the loaded manager again and comparing all the bytes covers the fields that have no
    // getter checked here.
    cBytesWriteStream again;
    ASSERT_TRUE(loaded->Write(again));
    EXPECT_EQ(again.bytes, written.bytes);

    for (Uint16 version : {Uint16{1}, Uint16{3}})
    {
        cBytesWriteStream other;
        other.WriteUint16(version);
        // Keeps the body and replaces just the two bytes of the version, so a refusal can only be
        // due to the version, one below or one above the current 2.
        other.bytes.insert(other.bytes.end(), written.bytes.begin() + 2, written.bytes.end());
        cBytesReadStream in(other.bytes);
        EXPECT_FALSE(loaded->Read(in)) << version;
    }
}

TEST_F(OccupantModelManager, KeysAsTheLoaderAsksForThem)
{
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    // Two parts with different groups, the second with a base of 0. The loader's form of the call
    // returns one type and group for the whole list, those of the first part, and keeps the 0 as
    // an instance.
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 4,
                                       {0, 0, 0, 0, kKeyProperty, kKeyType, 0x51, 0x1, 0, 0, 0, 0,
                                        kKeyProperty + 1, kKeyType, 0x52, 0}));
    std::vector<Uint32> instances;
    Uint32 type = 0;
    Uint32 group = 0;
    ASSERT_TRUE(models->SelectModelKeys(building, 0, 0, instances, type, group));
    EXPECT_EQ(instances, (std::vector<Uint32>{0x1, 0}));
    EXPECT_EQ(type, kKeyType);
    EXPECT_EQ(group, 0x51u);
    // The vector still holds the two instances of the call before. A building without a key has to
    // empty it as well as return false.
    EXPECT_FALSE(models->SelectModelKeys(Building(2, 2, 2, 2), 0, 0, instances, type, group));
    EXPECT_TRUE(instances.empty());

    EXPECT_TRUE(models->HasViewState());
    EXPECT_EQ(models->GetViewportWidth(), 1024);
    // The width is asked of the scene on each call, so a resize shows at once.
    scene.viewportWidth = 800;
    EXPECT_EQ(models->GetViewportWidth(), 800);
}

TEST_F(OccupantModelManager, ScrollingRefreshesTheViewOnlyOnceTheMouseStops)
{
    Model(0x1);
    Send(kVYRMessagePostCityInit);
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                       {kKeyType, kVYRModelResourceGroup, 0x1}));
    // Filed without the manager hearing of it: only a refresh builds its models.
    File(building);
    Send(kVYRMessageMouseScrollBegin);
    // The view moves while the mouse is still scrolling, so the refresh is put off and the
    // building stays without models until the scroll ends.
    Send(kVYRMessageViewTChange2);
    EXPECT_TRUE(Shown(building).empty());
    Send(kVYRMessageMouseScrollEnd);
    EXPECT_EQ(Shown(building), std::vector<Uint32>{0x1});
    Send(kVYRMessageViewTChange2);
    EXPECT_EQ(Shown(building), std::vector<Uint32>{0x1});
}

TEST_F(OccupantModelManager, NewViewFilterReevaluatesEveryOccupant)
{
    Model(0x1);
    cVYRBuildingOccupant* kept = Building(1, 1, 1, 1);
    cVYRBuildingOccupant* dropped = Building(3, 3, 3, 3);
    for (cVYRBuildingOccupant* building : {kept, dropped})
    {
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                           {kKeyType, kVYRModelResourceGroup, 0x1}));
        // Both buildings start out shown, so the filter below has to hide one of them, not merely
        // fail to show it.
        building->SetFlagAndNotify(true, false);
        File(building);
    }
    Send(kVYRMessagePostCityInit);
    ASSERT_TRUE(dropped->TestFlags(kVYROccupantFlagShown));

    // Accepts only the first building.
    class cOneFilter : public cVYROccupantFilter
    {
    public:
        // Compares addresses only and takes no reference to the building, which the fixture keeps
        // alive.
        explicit cOneFilter(cIVYROccupant* one) : mOne(one) {}
        bool IsOccupantIncluded(cIVYROccupant* occupant) override { return occupant == mOne; }

    private:
        cIVYROccupant* mOne;
    };
    cKWRefPtr<cOneFilter> filter(new cOneFilter(kept));
    // Turned into the filter interface before it is put in the message, so the receiver gets the
    // pointer of that base.
    cIVYROccupantFilter* published = filter.get();
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostViewFilterChange);
    message->SetObject(2, published);
    models->DoMessage(message);
    EXPECT_TRUE(kept->TestFlags(kVYROccupantFlagShown));
    // The filter changes visibility but not the models: the dropped building keeps its attachment,
    // which is merely not visible.
    EXPECT_TRUE(kept->GetAttachment()->IsVisible());
    EXPECT_FALSE(dropped->TestFlags(kVYROccupantFlagShown));
    EXPECT_FALSE(dropped->GetAttachment()->IsVisible());

    // Later shows follow the new filter too.
    Send(kVYRMessageInsertOccupant, dropped, 1, kBuildingType);
    EXPECT_FALSE(dropped->TestFlags(kVYROccupantFlagShown));
    // Taking a building out clears its shown flag even though the filter accepts it.
    Send(kVYRMessageRemoveOccupant, kept, 1, kBuildingType);
    EXPECT_FALSE(kept->TestFlags(kVYROccupantFlagShown));
}

// A lot's ground cover is repainted where it stands when the lot developer paints the lot again
// for a new building, and then once more as the site lays its dirt; the developer's repaint posts
// a change notice, which reaches the manager after the dirt or between the two. Either way the
// cover keeps a model for each of its cells in the scene, showing the dirt: a cover left without
// models shows nothing of its cells, as its site's bare ground in a view drawn anew.
TEST_F(OccupantModelManager, AGroundCoverKeepsAModelForEachCellInTheSceneThroughAChangeNotice)
{
    Send(kVYRMessagePostCityInit);
    // Makes the cover of a block of 2 x 2 cells, columns 2 and 3 and rows 4 and 5, all with one
    // texture. Two covers made this way differ in the texture only.
    const auto cells = [](Uint32 texture)
    {
        std::vector<cVYRLotBaseTextureCell> out;
        for (Uint8 x = 2; x <= 3; ++x)
            for (Uint8 z = 4; z <= 5; ++z)
            {
                cVYRLotBaseTextureCell cell;
                cell.texture = texture;
                cell.x = x;
                cell.z = z;
                cell.variant = 0;
                out.push_back(cell);
            }
        return out;
    };
    const std::vector<cVYRLotBaseTextureCell> paint = cells(0x2100), dirt = cells(0xa990c100);
    const Uint32 type = kVYROccupantTypeLotBaseTexture;
    const struct
    {
        const char* name;
        bool noticeBeforeDirt;
    } orders[] = {{"the notice after the dirt", false},
                  {"the notice between the repaint and the dirt", true}};
    for (const auto& order : orders)
    {
        SCOPED_TRACE(order.name);
        cKWRefPtr<cVYRLotBaseTextureOccupant> ground(new cVYRLotBaseTextureOccupant());
        ground->Init();
        ground->SetTextures(paint.data(), static_cast<Uint32>(paint.size()), nullptr);
        ASSERT_TRUE(occupants->InsertOccupant(ground, 0));
        Send(kVYRMessageCreateOccupant, ground, 1, type);
        Send(kVYRMessageInsertOccupant, ground, 1, type);
        // Establishes the start of each order: the four cells are in the scene before anything is
        // repainted, and nothing is left over from the order before.
        ASSERT_EQ(scene.held.size(), paint.size()) << "the painted lot is in the scene";

        ground->SetTextures(paint.data(), static_cast<Uint32>(paint.size()), nullptr);
        // Exactly one of the two conditions sends the notice, so each order has the same repaints
        // and one notice, at a different moment.
        if (order.noticeBeforeDirt)
            Send(kVYRMessageChangeOccupant, ground, 1, type);
        ground->SetTextures(dirt.data(), static_cast<Uint32>(dirt.size()), nullptr);
        if (!order.noticeBeforeDirt)
            Send(kVYRMessageChangeOccupant, ground, 1, type);

        const cIVYROccupantAttachment* attachment = ground->GetAttachment();
        ASSERT_NE(attachment, nullptr);
        Sint16 count = attachment->GetItemCount();
        std::vector<cIKWUnknown*> items(static_cast<size_t>(std::max<Sint16>(count, 0)));
        attachment->GetItems(items.data(), count);
        ASSERT_EQ(items.size(), dirt.size()) << "a model for each cell";
        std::set<cIVYRModelDrawable*> drawables;
        for (size_t i = 0; i < items.size(); ++i)
        {
            // The items are ground cover models here, so the cast goes through their own
            // interface; the fixture's Items helper would take them for test instances.
            auto* model = static_cast<cVYRLotBaseTextureModel*>(
                static_cast<cIVYRLotBaseTextureModel*>(items[i]));
            // The models come in the order of the cells given to SetTextures, which lets cell i be
            // compared with item i.
            EXPECT_EQ(model->GetCell().texture, dirt[i].texture) << i;
            drawables.insert(model);
        }
        // Comparing the whole sets catches an old model left in the scene as well as a new one
        // that never reached it.
        EXPECT_EQ(scene.held, drawables) << "the scene holds the cover's models, and only them";
        EXPECT_TRUE(ground->TestFlags(kVYROccupantFlagShown));

        // Empties the scene again, so that the second order starts from nothing.
        occupants->RemoveOccupant(ground, false, 0);
        ground->Shutdown();
        EXPECT_TRUE(scene.held.empty());
    }
}

TEST_F(OccupantModelManager, ViewInitSetsTheZoomAndRotationThatBuildsUse)
{
    // Zoom 2 and rotation 1 give S = 2 and R = 3, so the instance is 0x1 + 0x200 + 0x30 = 0x231.
    // No other model is filed, so a build for any other view could not show it.
    Model(0x1 + 256 * 2 + 16 * 3);
    Send(kVYRMessagePostCityInit);
    // The fake scene's own view is left as it was; the zoom and rotation have to come from the
    // pair in word 2 of the message.
    const Sint32 pair[2] = {2, 1};
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostViewInit);
    message->SetDataPointer(2, pair);
    models->DoMessage(message);
    EXPECT_EQ(models->GetBuildZoom(), 2);
    EXPECT_EQ(models->GetBuildRotation(), 1);
    cVYRBuildingOccupant* building = Building(1, 1, 1, 1);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty + 1,
                                       {kKeyType, kVYRModelResourceGroup, 0x1}));
    building->Init();
    Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
    EXPECT_EQ(Shown(building), std::vector<Uint32>{0x1 + 256 * 2 + 16 * 3});
}

TEST_F(OccupantModelManager, OccupantsOutsideTheViewGetNoModels)
{
    Model(0x1);
    Send(kVYRMessagePostCityInit);
    // Left of the city, which bounds the view rectangle.
    cVYRBuildingOccupant* outside = Building(-4, 2, -3, 3);
    ASSERT_TRUE(SetPropertyUint32Array(Properties(outside), kKeyProperty,
                                       {kKeyType, kVYRModelResourceGroup, 0x1}));
    // The columns -4 and -3 stay outside whatever the margin is, because the view rectangle is cut
    // to the city after it has grown. The build reports false and leaves no models.
    EXPECT_FALSE(models->BuildModels(outside, 0, 0, kBuildingType, true));
    EXPECT_TRUE(Shown(outside).empty());
}

TEST_F(OccupantModelManager, ARecordsCitySizeIsNoneOrACitys)
{
    // A city without terrain keeps the record's size: a depth of -2^31 overflowed taking its
    // last cell when the city started.
    const struct
    {
        Sint32 width;
        Sint32 depth;
        bool read;
    } cases[] = {
        {64, 64, true},
        {0, 0, true},
        {256, 128, true},
        {64, std::numeric_limits<Sint32>::min(), false},
        {-1, 64, false},
    };
    for (const auto& c : cases)
    {
        // The record is written by hand in the order in which the manager stores it, because a
        // manager could not be brought to write the sizes that have to be refused.
        cBytesWriteStream record;
        record.WriteUint16(cVYROccupantModelManager::kVersion);
        VYRWriteObjectRef(record, nullptr);
        // The city size is followed by its inclusive rectangle, from 0, 0 to width - 1 and depth -
        // 1, of which the last value is written separately below.
        for (Sint32 value : {3, 2, c.width, c.depth, 0, 0, c.width - 1})
            record.WriteSint32(value);
        // Subtracted as unsigned, since -2^31 - 1 overflows a signed 32-bit value. It takes the
        // same four bytes, and for a depth of 64 it is the same 63.
        record.WriteUint32(static_cast<Uint32>(c.depth) - 1);
        for (int i = 0; i < 4; ++i)
            VYRWriteObjectRef(record, nullptr);
        for (int i = 0; i < 4; ++i)
            record.WriteFloat32(0.0f);
        for (Sint32 value : {4, 1, 3, 2})
            record.WriteSint32(value);
        cKWRefPtr<cVYROccupantModelManager> loaded = Make();
        cBytesReadStream in(record.bytes);
        EXPECT_EQ(loaded->Read(in), c.read) << c.width << " by " << c.depth;
        if (c.read)
        {
            // For an accepted size the record has to come out again byte for byte, which also
            // checks that the layout written here is the real one.
            cBytesWriteStream again;
            ASSERT_TRUE(loaded->Write(again));
            EXPECT_EQ(again.bytes, record.bytes);
        }
        loaded->Shutdown();
    }
}

namespace
{

// The manager over the data set's files, read through the resource manager and the model
// factory the game registers.
class OccupantModelManagerDataSet : public OccupantModelManager
{
protected:
    // The data builder sets and clears the framework while it reads layouts back.
    static void SetUpTestSuite() { RepoDataSetFailure(); }

    void SetUp() override
    {
        OccupantModelManager::SetUp();
        ASSERT_EQ(RepoDataSetFailure(), "");
        // Supplies the materials, textures and model factory with which real models are read. It
        // has to exist before its parts are registered below.
        rig = std::make_unique<cModelReadRig>();
        // Set again now that the rig is made, so that this framework and its command line are the
        // ones in force for the test.
        KWSetFrameWork(&noLoader);
        // Registered with the fixture's framework; the one in force finds them because it passes
        // service requests on.
        ASSERT_TRUE(Framework().AddSystemService(rig->materials));
        ASSERT_TRUE(Framework().AddSystemService(rig->textures));
        // The order matters to the tests: the building exemplars are listed from files[1], the
        // second of these.
        for (const char* name : {"Varnholt Art.dat", "Varnholt Base.dat"})
        {
            cKWRefPtr<cKWDBSegmentPackedFile> file = new cKWDBSegmentPackedFile();
            ASSERT_TRUE(file->InitDefault());
            ASSERT_TRUE(
                file->SetPath(cPXString((RepoDataSetFolder() / name).string().c_str())));
            ASSERT_TRUE(file->Open(true, false));
            ASSERT_TRUE(manager->AddSegment(file));
            files.push_back(file);
        }
        // Without a factory for the model type the resource manager could read the files but not
        // turn their entries into model resources.
        ASSERT_TRUE(manager->RegisterFactory(kVYRModelResourceFactoryID, kVYRModelResourceType,
                                             rig->factory));
    }
    void TearDown() override
    {
        // A real model holds its occupant until the occupant's models are taken away, as the
        // city takes them when it ends.
        for (cVYRBuildingOccupant* building : built)
            models->RemoveModels(building, kBuildingType);
        // Clears the list of buildings, which is why the models were taken from them beforehand.
        // The files and services stay until this is done, as the managers may still use them.
        OccupantModelManager::TearDown();
        for (const cKWRefPtr<cKWDBSegmentPackedFile>& file : files)
            file->Close();
        files.clear();
        Framework().RemoveSystemService(rig->textures);
        Framework().RemoveSystemService(rig->materials);
        // The rig owns what the two services above refer to, so it goes after they are
        // unregistered, and the fixture's framework is then set once more.
        rig.reset();
        KWSetFrameWork(&Framework());
    }

    std::unique_ptr<cModelReadRig> rig;
    std::vector<cKWRefPtr<cKWDBSegmentPackedFile>> files;
};

} // namespace

// Every building of the data set, standing on a lot of its size and facing any way, shows the
// model its own key names, not the stand-in box of its size; the model stands on the ground,
// fills the building's size and no more, and is centred on its lot.
TEST_F(OccupantModelManagerDataSet, EveryBuildingOfTheDataSetShowsItsOwnModel)
{
    constexpr Uint32 kBuildingGroup = 0x5a4e0001;
    constexpr Uint32 kSizeProperty = 0x27812810;
    cKWRefPtr<cKWResourceKeyList> keys(new cKWResourceKeyList);
    files[1]->GetResourceKeyList(keys, nullptr);
    // One building with what its exemplar says of it, kept until all are placed and the city has
    // started. The building pointer is borrowed from the fixture's list.
    struct sPlaced
    {
        Uint32 id;
        cVYRBuildingOccupant* building;
        std::vector<Uint32> modelKey;
        std::vector<Float32> size;
    };
    std::vector<sPlaced> placed;
    scene.view.zoomIndex = 4;
    scene.view.rotation = 3;
    // The buildings stand in rows across the city, a cell apart.
    Sint32 x = 2, z = 2;
    for (Uint32 index = 0; index < keys->GetCount(); ++index)
    {
        const cKWPersistResourceKey* key = keys->GetKey(index);
        // The file holds more than buildings, so everything but exemplars of this group is passed
        // over.
        if (key->type != kKWExemplarType || key->group != kBuildingGroup)
            continue;
        SCOPED_TRACE(testing::Message() << std::hex << key->instance);
        cKWRefPtr<cIKWExemplar> exemplar;
        ASSERT_TRUE(manager->GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0));
        sPlaced building{key->instance, nullptr, {}, {}};
        ASSERT_TRUE(
            GetPropertyUint32Array(exemplar->GetPropertySet(), kKeyProperty, building.modelKey));
        ASSERT_TRUE(
            GetPropertyFloat32Array(exemplar->GetPropertySet(), kSizeProperty, building.size));
        ASSERT_EQ(building.modelKey.size(), 3u);
        ASSERT_EQ(building.size.size(), 3u);
        // The lot is square and as wide as the building's first size, rounded up to whole cells: a
        // width of 20 takes 2 cells.
        const Sint32 cells = static_cast<Sint32>(std::ceil(building.size[0] / 16.0f));
        // Starts a new row before the building would pass column 60. Rows are 5 cells apart.
        if (x + cells > 60)
        {
            x = 2;
            z += 5;
        }
        // The count of buildings placed so far gives the orientation, so the four directions take
        // turns.
        building.building =
            Building(x, z, x + cells - 1, z + cells - 1, static_cast<Sint32>(placed.size() % 4));
        building.building->SetFlagAndNotify(true, false);
        ASSERT_TRUE(
            SetPropertyUint32Array(Properties(building.building), kKeyProperty, building.modelKey));
        File(building.building);
        placed.push_back(building);
        x += cells + 1;
    }
    // Without a minimum the loop below would pass on an empty list and prove nothing.
    ASSERT_GE(placed.size(), 20u) << "the data set's buildings";
    Send(kVYRMessagePostCityInit);
    for (const sPlaced& building : placed)
    {
        SCOPED_TRACE(testing::Message() << std::hex << building.id);
        // Asked by the exact key, with no fallback. The resource manager gives the same object
        // that the build used, so comparing pointers is enough to tell the own model from the box.
        cKWRefPtr<cIVYRModelResource> own;
        ASSERT_TRUE(
            manager->GetResource({building.modelKey[0], building.modelKey[1], building.modelKey[2]},
                                 kVYRModelResourceIID, own.AsPPVoid(), 0, 0))
            << "no model of its own";
        const cIVYROccupantAttachment* attachment = building.building->GetAttachment();
        ASSERT_NE(attachment, nullptr);
        ASSERT_EQ(attachment->GetItemCount(), 1);
        cIKWUnknown* item = nullptr;
        Sint16 count = 1;
        attachment->GetItems(&item, count);
        const cIVYRModelDrawable* shown = static_cast<cIVYRModelDrawable*>(item);
        EXPECT_EQ(shown->GetSourceModel(), own.get()) << "not its own model";
        Float32 box[6];
        // The bounds are the least x, y and z followed by the greatest, so box[1] is the bottom
        // and box[3 + axis] - box[axis] the extent along an axis.
        shown->GetLocalBounds(box);
        EXPECT_FLOAT_EQ(box[1], 0.0f);
        // Width, height and depth in the building's size.
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_LE(box[3 + axis] - box[axis], building.size[axis] + 0.01f) << axis;
            // The lower limit of 90 percent catches a model made at the wrong scale, which the
            // upper limit alone would let through if it were too small.
            EXPECT_GE(box[3 + axis] - box[axis], building.size[axis] * 0.9f) << axis;
        }
        // The sum of both ends is twice the middle, so 0.5 here lets the model stand at most 0.25
        // off its centre.
        EXPECT_NEAR(box[0] + box[3], 0.0f, 0.5f);
        EXPECT_NEAR(box[2] + box[5], 0.0f, 0.5f);
    }
}

// The data set's tree, planted and grown through its stages, shows at every zoom and view
// rotation the model its exemplar names for the stage, not the stand-in box; each stands on the
// ground within its type's box, centred on the plant, and each stage is larger than the last.
TEST_F(OccupantModelManagerDataSet, TheDataSetsTreeShowsItsOwnModelAtEveryStageZoomAndRotation)
{
    constexpr cKWPersistResourceKey kTree{kKWExemplarType, 0x7a4a8458, 0x7a4a0101};
    cKWRefPtr<cIKWExemplar> exemplar;
    ASSERT_TRUE(manager->GetResource(kTree, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0));
    std::vector<Uint32> modelKey;
    std::vector<Float32> values;
    ASSERT_TRUE(GetPropertyUint32Array(exemplar->GetPropertySet(), kKeyProperty + 5, modelKey));
    ASSERT_TRUE(GetPropertyFloat32Array(exemplar->GetPropertySet(), 0x083dc35b, values));
    ASSERT_EQ(modelKey.size(), 3u);
    // Two of these fourteen values are used below, so the length is checked before they are read.
    ASSERT_EQ(values.size(), 14u);
    auto* record = new cVYRFloraType();
    record->halfWidth = values[10];
    record->height = values[13];
    record->exemplar = exemplar.get();
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    plant->SetTypeRecord(record);
    // The record is still read through this pointer further down, which is fine because the plant
    // holds its own reference until the test ends.
    record->Release();
    plant->SetPosition(20 * 16.0f + 8, 0, 20 * 16.0f + 8);
    plant->SetOrientation(2);
    ASSERT_TRUE(plant->Init());
    ASSERT_TRUE(occupants->InsertOccupant(plant, 0));
    Send(kVYRMessagePostCityInit);
    Float32 lastHeight = 0.0f;
    for (Sint8 stage = 0; stage < 3; ++stage)
    {
        plant->SetGrowthStage(stage);
        Float32 height = 0.0f;
        for (Sint32 zoom = 0; zoom < 5; ++zoom)
            for (Sint32 rotation = 0; rotation < 4; ++rotation)
            {
                SCOPED_TRACE(testing::Message() << "stage " << int(stage) << " zoom " << zoom
                                                << " rotation " << rotation);
                // Removed first so that every round builds from nothing and cannot keep the models
                // of the zoom or rotation before.
                models->RemoveModels(plant, kVYROccupantTypeFlora);
                models->BuildModels(plant, zoom, rotation, kVYROccupantTypeFlora, true);
                // The plant's orientation of 2 adds to the view: rotation 1 gives (3 + 2) mod 4 =
                // 1, so stage 1 at zoom 2 would be the base + 65536 + 512 + 16.
                const Uint32 instance = modelKey[2] + 65536 * static_cast<Uint32>(stage) +
                                        256 * static_cast<Uint32>(zoom) +
                                        16 * static_cast<Uint32>((3 * rotation + 2) % 4);
                cKWRefPtr<cIVYRModelResource> own;
                ASSERT_TRUE(manager->GetResource({modelKey[0], modelKey[1], instance},
                                                 kVYRModelResourceIID, own.AsPPVoid(), 0, 0))
                    << "no model of its own";
                const cIVYROccupantAttachment* attachment = plant->GetAttachment();
                ASSERT_NE(attachment, nullptr);
                ASSERT_EQ(attachment->GetItemCount(), 1);
                cIKWUnknown* item = nullptr;
                Sint16 count = 1;
                attachment->GetItems(&item, count);
                const cIVYRModelDrawable* shown = static_cast<cIVYRModelDrawable*>(item);
                EXPECT_EQ(shown->GetSourceModel(), own.get()) << "not its own model";
                EXPECT_TRUE(attachment->IsVisible());
                Float32 box[6];
                shown->GetLocalBounds(box);
                EXPECT_FLOAT_EQ(box[1], 0.0f);
                EXPECT_LE(box[4], record->height + 0.01f);
                for (int axis : {0, 2})
                {
                    EXPECT_LE(box[3 + axis] - box[axis], 2 * record->halfWidth + 0.01f) << axis;
                    EXPECT_NEAR(box[axis] + box[3 + axis], 0.0f, 0.01f) << axis;
                }
                // Overwritten in every round, so the heights compared between stages are those of
                // zoom 4 and rotation 3.
                height = box[4];
            }
        // The last height starts at 0, so the first stage has to have some height as well.
        EXPECT_GT(height, lastHeight) << "stage " << int(stage) << " no larger";
        lastHeight = height;
    }
    EXPECT_GE(lastHeight, record->height * 0.9f) << "a grown tree as high as its type";
    models->RemoveModels(plant, kVYROccupantTypeFlora);
    occupants->RemoveOccupant(plant, false, 0);
}

// A tree of the data set that the fire catches is burnt by the flora simulator, which has read
// the data set's flora types as it does in the city: the plant shows the data set's burnt tree at
// every zoom and view rotation, its own model for the stage a burnt plant stands at, charred
// without the living crown's green, on the ground within the burnt type's box and lower than
// the tree it was.
TEST_F(OccupantModelManagerDataSet, ATreeTheFireCatchesShowsTheDataSetsBurntTree)
{
    constexpr Uint32 kTreeType = 0x7a4a0101;
    const cKWRefPtr<cVYRFloraSimulator> flora(new cVYRFloraSimulator());
    // The flora types are shared by the whole program. If an earlier test had left them loaded,
    // this one would not be reading the data set's own.
    ASSERT_FALSE(cVYRFloraSimulator::AreFloraTypesLoaded());
    ASSERT_TRUE(flora->Init());
    // The types stay for the program until it unloads them.
    struct sUnload
    {
        cVYRFloraSimulator* flora;
        // Done in a destructor so that a fatal assertion, which leaves the test early, still
        // unloads the types. The guard is declared after the simulator and before the plant, so
        // the plant goes first and the simulator last.
        ~sUnload()
        {
            flora->Shutdown();
            cVYRFloraSimulator::UnloadFloraTypes(nullptr);
        }
    } unload{flora.get()};
    cVYRFloraType* const tree = flora->GetFloraType(kTreeType);
    // Both records belong to the loaded types, so these plain pointers hold only until the guard
    // unloads them.
    const cVYRFloraType* const burnt = flora->GetFloraType(cVYRFloraSimulator::kBurntTypeID);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(burnt, nullptr) << "the data set has no burnt tree";
    EXPECT_LT(burnt->height, tree->height);
    std::vector<Uint32> modelKey;
    ASSERT_TRUE(
        GetPropertyUint32Array(burnt->exemplar->GetPropertySet(), kKeyProperty + 5, modelKey));
    ASSERT_EQ(modelKey.size(), 3u);
    cKWRefPtr<cVYRFloraOccupant> plant(new cVYRFloraOccupant());
    // The plant is given both the id and the record of the tree, as a plant of that type in the
    // city would have.
    plant->SetTypeID(kTreeType);
    plant->SetTypeRecord(tree);
    plant->SetGrowthStage(2);
    plant->SetPosition(12 * 16.0f + 8, 0, 12 * 16.0f + 8);
    plant->SetOrientation(1);
    ASSERT_TRUE(plant->Init());
    ASSERT_TRUE(occupants->InsertOccupant(plant, 0));
    Send(kVYRMessagePostCityInit);
    // Runs the messages of the planting before the fire, so that the next run of the queue carries
    // only what the burning posts.
    messages->ProcessQueue(1000000);
    ASSERT_TRUE(flora->BurnFlora(plant));
    messages->ProcessQueue(1000000);
    // Read back after the burning instead of assumed, since the simulator decides at which stage a
    // burnt plant stands.
    const Uint32 stage = static_cast<Uint32>(plant->GetGrowthStage());
    for (Sint32 zoom = 0; zoom < 5; ++zoom)
        for (Sint32 rotation = 0; rotation < 4; ++rotation)
        {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << rotation);
            models->RemoveModels(plant, kVYROccupantTypeFlora);
            models->BuildModels(plant, zoom, rotation, kVYROccupantTypeFlora, true);
            const Uint32 instance = modelKey[2] + 65536 * stage + 256 * static_cast<Uint32>(zoom) +
                                    16 * static_cast<Uint32>((3 * rotation + 1) % 4);
            cKWRefPtr<cIVYRModelResource> own;
            ASSERT_TRUE(manager->GetResource({modelKey[0], modelKey[1], instance},
                                             kVYRModelResourceIID, own.AsPPVoid(), 0, 0))
                << "no model of its own";
            const cIVYROccupantAttachment* attachment = plant->GetAttachment();
            ASSERT_NE(attachment, nullptr);
            ASSERT_EQ(attachment->GetItemCount(), 1);
            cIKWUnknown* item = nullptr;
            Sint16 count = 1;
            attachment->GetItems(&item, count);
            const cIVYRModelDrawable* shown = static_cast<cIVYRModelDrawable*>(item);
            // Fatal, unlike in the test before, because the vertices examined below are those of
            // this resource and would say nothing if another were shown.
            ASSERT_EQ(shown->GetSourceModel(), own.get()) << "not the burnt tree's model";
            EXPECT_TRUE(attachment->IsVisible());
            Float32 box[6];
            shown->GetLocalBounds(box);
            EXPECT_FLOAT_EQ(box[1], 0.0f);
            EXPECT_LE(box[4], burnt->height + 0.01f);
            EXPECT_GE(box[4], burnt->height * 0.9f);
            for (int axis : {0, 2})
                EXPECT_LE(box[3 + axis] - box[axis], 2 * burnt->halfWidth + 0.01f) << axis;
            // The concrete class is needed to reach the vertex buffers, which the interface does
            // not offer here.
            const auto* model = static_cast<const cVYRModelResource*>(own.get());
            size_t green = 0, bright = 0, vertices = 0;
            for (const auto& mesh : model->mVertexBuffers)
                for (Uint16 v = 0; v < mesh->count; ++v)
                {
                    Uint32 argb = 0;
                    // The colour is a 32-bit value 24 bytes into each vertex. It is copied out
                    // because the buffer is plain bytes, which cannot be read as an integer in
                    // place without regard to alignment.
                    std::memcpy(&argb, mesh->data.data() + v * mesh->stride + 24, sizeof argb);
                    const int r = argb >> 16 & 0xff, g = argb >> 8 & 0xff, b = argb & 0xff;
                    // Counts a vertex as green when its green exceeds both other channels by more
                    // than 8, so a nearly grey colour such as 60, 66, 60 does not count.
                    green += g > r + 8 && g > b + 8;
                    // Compares the sum of the channels with 3 x 112 = 336, which means an average
                    // of 112 or more is too bright for charred wood.
                    bright += r + g + b >= 3 * 0x70;
                    ++vertices;
                }
            // Guards the two counts below, which would also be 0 for a model without any vertices.
            EXPECT_GT(vertices, 0u);
            EXPECT_EQ(green, 0u) << "a burnt tree with green leaves";
            EXPECT_EQ(bright, 0u) << "a charred tree is dark";
        }
    flora->RemoveBurntFlora(1);
    models->RemoveModels(plant, kVYROccupantTypeFlora);
    occupants->RemoveOccupant(plant, false, 0);
}

namespace
{

// Real models read by the model reader, filed in the fixture's resource manager under keys of
// the test's choosing.
class OccupantModelManagerRealModels : public OccupantModelManager
{
protected:
    // Builds on the base set-up and then adds the rig's materials and textures, which reading a
    // real model asks for. The framework is set again after the rig is made.
    void SetUp() override
    {
        OccupantModelManager::SetUp();
        rig = std::make_unique<cModelReadRig>();
        KWSetFrameWork(&noLoader);
        ASSERT_TRUE(Framework().AddSystemService(rig->materials));
        ASSERT_TRUE(Framework().AddSystemService(rig->textures));
    }
    void TearDown() override
    {
        // A real model holds its occupant until the occupant's models are taken away.
        for (cVYRBuildingOccupant* building : built)
            models->RemoveModels(building, kBuildingType);
        // Comes after the models have been removed, because it drops the buildings, and before the
        // rig goes, because the models were read with it.
        OccupantModelManager::TearDown();
        Framework().RemoveSystemService(rig->textures);
        Framework().RemoveSystemService(rig->materials);
        rig.reset();
        KWSetFrameWork(&Framework());
    }

    // Files a freshly read model under the key and returns it without a reference. The pointer
    // stays good because the resource manager keeps the model.
    cVYRModelResource* RealModel(const cKWPersistResourceKey& key)
    {
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = rig->Read(TestSquareModel(), read);
        EXPECT_TRUE(read);
        model->SetKey(key);
        EXPECT_TRUE(
            manager->AddResourceWithKey(key, static_cast<cIKWPersistResource*>(model.get())));
        return model.get();
    }
    static const cIVYRModelDrawable* OnlyItem(cIVYROccupant* occupant)
    {
        // Null covers both no attachment and any count but one, so a test that asserts on the
        // result also checks that there is a single model.
        const cIVYROccupantAttachment* attachment = occupant->GetAttachment();
        if (!attachment || attachment->GetItemCount() != 1)
            return nullptr;
        cIKWUnknown* item = nullptr;
        Sint16 count = 1;
        attachment->GetItems(&item, count);
        return static_cast<cIVYRModelDrawable*>(item);
    }

    std::unique_ptr<cModelReadRig> rig;
};

} // namespace

// An occupant whose state key marks an effect-driven model shows the model library's effect
// model of its own key, made for the build's zoom and rotation with the scale step and the
// exemplar's effect value; the free kind faces the view instead of its own orientation, and
// keeps its model when the view turns.
TEST_F(OccupantModelManagerRealModels, EffectDrivenModelsComeFromTheModelLibraryByTheirKey)
{
    constexpr Uint32 kStateKeys = 0xea123cef;
    constexpr Uint32 kEffectValue = 0x6a9edd07;
    // One building: the state key that marks its kind of effect, whether the exemplar gives an
    // effect value and which, and whether the model should turn to the view. A value left out has
    // to arrive as 0 with hasValue false.
    struct sCase
    {
        Uint32 stateKey;
        bool hasValue;
        Uint8 value;
        bool faceTheView;
    };
    const sCase cases[] = {
        {0xea123be1, false, 0, false},
        {0xea123be1, true, 7, false},
        {0xaa123bf9, true, 200, true},
        {0xaa123bf9, false, 0, true},
    };
    Send(kVYRMessagePostCityInit);
    // An angle that is no multiple of a quarter turn, so a model that faces the view cannot be
    // confused with one turned by its orientation.
    scene.view.yaw = 1.0f;
    SendPairs(kVYRMessageViewZRChange2, {0, 0}, {2, 1});
    // A create builds for the current zoom, which the view's set-up gives.
    SendPairs(kVYRMessagePostViewInit, {2, 1}, {2, 1});
    Sint32 column = 0;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.stateKey << " " << int(c.value));
        // Two columns on each time gives every case a cell of its own and, since the column is
        // part of the instance, a key of its own.
        column += 2;
        const cKWPersistResourceKey key{kKeyType, kOwnGroup, 0x100u + Uint32(column)};
        const cVYRModelResource* model = RealModel(key);
        cVYRBuildingOccupant* building = Building(column, 4, column, 4, 1);
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                           {key.type, key.group, key.instance}));
        ASSERT_TRUE(SetPropertyUint32Array(Properties(building), kStateKeys, {c.stateKey}));
        if (c.hasValue)
            ASSERT_TRUE(SetPropertyUint8(Properties(building), kEffectValue, c.value));
        File(building);
        Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);

        const cIVYRModelDrawable* shown = OnlyItem(building);
        ASSERT_NE(shown, nullptr);
        // The cast is checked, as an ordinary drawable here would mean that the state key was not
        // recognised.
        const auto* effect = dynamic_cast<const cVYREffectModel*>(shown);
        ASSERT_NE(effect, nullptr) << "not an effect model";
        EXPECT_EQ(shown->GetSourceModel(), static_cast<const cIVYRModelResource*>(model));
        // The effect model has one part for each mesh of the resource it was made from.
        EXPECT_EQ(effect->GetPartCount(), model->mAnimInfo.meshes.size());
        const cVYREffectModelSettings& settings = effect->GetSettings();
        EXPECT_EQ(settings.zoom, 2);
        EXPECT_EQ(settings.rotation, 1);
        EXPECT_FLOAT_EQ(settings.scaleStep, 0.01f);
        EXPECT_EQ(settings.hasValue, c.hasValue);
        EXPECT_EQ(settings.value, c.value);
        EXPECT_EQ(shown->GetAssociatedObject(),
                  static_cast<cIKWUnknown*>(static_cast<cIVYROccupant*>(building)));

        cVYRModelTransform transform;
        shown->GetTransform(transform);
        // The free kind turns by the opposite of the view's yaw of 1, while the other takes its
        // orientation of 1 as a quarter turn, about 1.5708.
        const Float32 yaw = c.faceTheView ? -1.0f : 1.5707964f;
        EXPECT_NEAR(transform.rotation[0][0], std::cos(yaw), 1e-5f);
        EXPECT_NEAR(transform.rotation[0][2], std::sin(yaw), 1e-5f);
        Float32 position[3];
        building->GetPosition(position);
        EXPECT_EQ(transform.translation[0], position[0]);
        EXPECT_EQ(transform.translation[2], position[2]);

        // Turns the view and then back to 2, 1, so that the next case starts from the same view.
        // After the turn the old pointer is only compared and never followed, since the kind that
        // does not face the view may have been rebuilt.
        SendPairs(kVYRMessageViewZRChange2, {2, 1}, {2, 2});
        if (c.faceTheView)
            EXPECT_EQ(OnlyItem(building), shown) << "the free kind keeps its model";
        SendPairs(kVYRMessageViewZRChange2, {2, 2}, {2, 1});
    }
}

// The effect model is asked by its own key only: a model under the fallback group is not taken
// for it, and with none of its own the occupant shows the stand-in box of its size.
TEST_F(OccupantModelManagerRealModels, AnEffectModelMissingUnderItsKeyGivesThePlaceholder)
{
    Send(kVYRMessagePostCityInit);
    // A decoy: an ordinary model with this key would be found here under the fallback group, so
    // showing the box proves that the effect path did not look there.
    RealModel({kKeyType, kVYRModelResourceGroup, 0x300});
    // R = 0 and S = 0 at zoom 0 and rotation 0, a footprint of one cell.
    const Uint32 box = 0x2a0e0000;
    const cVYRModelResource* placeholder = RealModel({kKeyType, kVYRModelResourceGroup, box});
    cVYRBuildingOccupant* building = Building(3, 3, 3, 3);
    ASSERT_TRUE(
        SetPropertyUint32Array(Properties(building), kKeyProperty, {kKeyType, kOwnGroup, 0x300}));
    ASSERT_TRUE(SetPropertyUint32Array(Properties(building), 0xea123cef, {0xea123be1}));
    File(building);
    Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
    const cIVYRModelDrawable* shown = OnlyItem(building);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetSourceModel(), static_cast<const cIVYRModelResource*>(placeholder));
    EXPECT_EQ(dynamic_cast<const cVYREffectModel*>(shown), nullptr);
}

namespace
{

// Real models whose textures come from a real texture manager over a recording driver, a real
// light and lots that the lot map finds under the occupants.
class OccupantModelManagerTints : public OccupantModelManager
{
protected:
    static constexpr Uint32 kOwnTexture = 0x100;
    // A lit variant lies 0x8000 above the texture it belongs to.
    static constexpr Uint32 kLitTexture = kOwnTexture + 0x8000;
    // The first of the tint images. The zoom is added to it, so each zoom has an image of its own.
    static constexpr Uint32 kTintImage = 0x294ecdd0;

    // Finds the lot by the first corner of the occupant's cell rectangle, which is enough here
    // because the occupants cover a single cell.
    class cLots : public cFakeLotMap
    {
    public:
        cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
        {
            Sint32 cells[4];
            occupant->GetCellRect(cells);
            return GetLot(cells[0], cells[1], false);
        }
    };

    // Everything the texture manager relies on, the materials and the graphic system with its
    // recording driver, is registered before the manager is made and initialised.
    void SetUp() override
    {
        OccupantModelManager::SetUp();
        rig = std::make_unique<cModelReadRig>();
        KWSetFrameWork(&noLoader);
        ASSERT_TRUE(Framework().AddSystemService(rig->materials));
        driver = new cTextureRecordingDriver;
        graphics = new cTextureGraphicSystem;
        graphics->current = driver;
        ASSERT_TRUE(Framework().AddSystemService(graphics));
        cIVYRTextureManager* made = nullptr;
        ASSERT_TRUE(KWQuery(cVYRTextureManager::Create(), kVYRTextureManagerIID, &made));
        // The query already handed over a reference, so it is attached rather than assigned; an
        // assignment would add a second one that nothing gives back.
        textures.Attach(made);
        ASSERT_TRUE(Framework().AddSystemService(static_cast<cVYRTextureManager*>(made)));
        ASSERT_TRUE(static_cast<cVYRTextureManager*>(made)->Init());
        lighting->LoadTunables(nullptr);
        // The tints are worked out from the light of the scene, so the scene has to have one
        // before any tinted texture is made.
        scene.lighting = lighting;
        city->subsystems[kVYRSubsystemLotManager] = &lots;
        CacheCitySubsystems();
        Image(kOwnTexture, {10, 20, 30, 255});
        Image(kLitTexture, {40, 50, 60, 255});
    }
    // The models go first, as they hold their occupants and use the textures. The texture manager
    // is shut down while its driver and graphic system are still registered, and the rig goes
    // last.
    void TearDown() override
    {
        for (cVYRBuildingOccupant* building : built)
            models->RemoveModels(building, kBuildingType);
        OccupantModelManager::TearDown();
        scene.lighting = nullptr;
        if (textures)
            static_cast<cVYRTextureManager*>(textures.get())->Shutdown();
        Framework().RemoveSystemService(static_cast<cVYRTextureManager*>(textures.get()));
        textures.Reset();
        Framework().RemoveSystemService(graphics);
        Framework().RemoveSystemService(rig->materials);
        rig.reset();
        KWSetFrameWork(&Framework());
    }

    // A texture image of one 2 x 2 level of 32-bit pixels, all of them the bytes given.
    void Image(Uint32 instance, const std::array<Uint8, 4>& pixel,
               Uint32 group = kVYRDefaultTextureGroup)
    {
        cKWRefPtr<cTestTextureImage> image(new cTestTextureImage);
        for (int p = 0; p < 4; ++p)
            image->bytes.insert(image->bytes.end(), pixel.begin(), pixel.end());
        // The level points into the byte vector, so it is set only after all 16 bytes are in; a
        // later insertion could move them.
        image->levels = {image->bytes.data()};
        image->desc.imageCount = 1;
        image->desc.levels = 1;
        image->desc.width = image->desc.height = image->desc.rowLength = 2;
        // In this format the four bytes are blue, green, red and alpha, so a pixel given as 200,
        // 100, 50, 128 is mostly blue.
        image->desc.pixelFormat = kKWGDriverPixelFormat_BGRA;
        image->desc.pixelType = kKWGDriverType_UnsignedByte;
        image->desc.pixels = image->levels.data();
        const cKWPersistResourceKey key{kVYRTextureResourceType, group, instance};
        image->SetKey(key);
        ASSERT_TRUE(manager->AddResourceWithKey(key, static_cast<cIKWPersistResource*>(image)));
    }
    void TintImage(const std::array<Uint8, 4>& pixel, Sint32 zoom)
    {
        // Filed in the texture manager's current group and not the default one that Image would
        // use, since that is where the tint images are looked up.
        Image(kTintImage + static_cast<Uint32>(zoom), pixel, textures->GetTextureGroup());
    }
    cKWRefPtr<cVYRTexture> Texture(Uint32 instance)
    {
        cKWRefPtr<cVYRTexture> texture;
        cVYRTexture* found = nullptr;
        // A successful call returns a texture with a reference, which the smart pointer takes
        // over. A texture that is missing gives null.
        if (textures->GetTexture(instance, &found))
            texture.Attach(found);
        return texture;
    }
    // A building with a real textured model, on a lot of its own cell, filed and shown.
    cVYRBuildingOccupant* BuildingOnLot(Sint32 x, cKWRefPtr<cVYRLot>& lot)
    {
        // The column is part of the instance, so buildings on different lots have separate models
        // and keys.
        const cKWPersistResourceKey key{kKeyType, kOwnGroup, 0x400u + Uint32(x)};
        bool read = false;
        cKWRefPtr<cVYRModelResource> model = rig->Read(TestSquareModel(), read);
        EXPECT_TRUE(read);
        model->SetKey(key);
        EXPECT_TRUE(
            manager->AddResourceWithKey(key, static_cast<cIKWPersistResource*>(model.get())));
        lot = new cVYRLot(static_cast<Uint8>(x), 4, 1, 1, 0);
        // The lot map has to know the lot before the create message below, because the first build
        // already asks for the lot's tint.
        lots.lots.emplace_back(lot.get());
        cVYRBuildingOccupant* building = Building(x, 4, x, 4);
        EXPECT_TRUE(SetPropertyUint32Array(Properties(building), kKeyProperty,
                                           {key.type, key.group, key.instance}));
        File(building);
        Send(kVYRMessageCreateOccupant, building, 1, kBuildingType);
        return building;
    }
    // The texture of the first stage of the only instance's first material.
    static const cVYRTexture* Shows(cIVYROccupant* occupant)
    {
        const cIVYROccupantAttachment* attachment = occupant->GetAttachment();
        if (!attachment || attachment->GetItemCount() != 1)
            return nullptr;
        cIKWUnknown* item = nullptr;
        Sint16 count = 1;
        attachment->GetItems(&item, count);
        cKWRefPtr<cIVYRModelGeometry> geometry;
        // The count is asked only once the query has succeeded, since the geometry pointer is null
        // otherwise.
        if (!item->QueryInterface(kVYRModelGeometryIID, geometry.AsPPVoid()) ||
            geometry->GetPartCount() == 0)
            return nullptr;
        return geometry->GetMaterial(0)->stages[0].texture;
    }
    static cIVYRModelDrawable* Drawable(cIVYROccupant* occupant)
    {
        // Unlike Shows this expects the occupant to have an attachment with a model, so it is
        // called only after a build.
        cIKWUnknown* item = nullptr;
        Sint16 count = 1;
        occupant->GetAttachment()->GetItems(&item, count);
        return static_cast<cIVYRModelDrawable*>(item);
    }
    // For messages that name their subject by the object alone. Word 1 is not set, unlike in Send.
    void SendObject(Uint32 type, cIKWUnknown* object)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetObject2(object);
        models->DoMessage(message);
    }
    // Setting the light does not reach the manager by itself; the message makes it read the light
    // again and bring its tinted textures up to date.
    void Light(Float32 r, Float32 g, Float32 b)
    {
        lighting->SetLightOverride({r, g, b}, 1.0f);
        SendObject(kVYRMessageTintChange, nullptr);
    }

    std::unique_ptr<cModelReadRig> rig;
    cKWRefPtr<cTextureRecordingDriver> driver;
    cKWRefPtr<cTextureGraphicSystem> graphics;
    cKWRefPtr<cIVYRTextureManager> textures;
    cKWRefPtr<cVYRLightingManager> lighting{new cVYRLightingManager()};
    cLots lots;
};

} // namespace

// Each lot condition shows its own textures on the building: the lit variant while new and lit,
// the tinted texture of its slot while worn, the model's own otherwise; a change reaches the
// scene as a redraw, and a condition that changes nothing asks for none.
TEST_F(OccupantModelManagerTints, TheLotsConditionPicksTheBuildingsTextures)
{
    Send(kVYRMessagePostCityInit);
    TintImage({100, 100, 100, 255}, models->GetBuildZoom());
    cKWRefPtr<cVYRLot> lot;
    cVYRBuildingOccupant* building = BuildingOnLot(3, lot);
    const cKWRefPtr<cVYRTexture> own = Texture(kOwnTexture);
    const cKWRefPtr<cVYRTexture> litVariant = Texture(kLitTexture);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(litVariant, nullptr);
    ASSERT_EQ(Shows(building), own.get());
    scene.held.insert(Drawable(building));
    struct sCase
    {
        Uint8 condition;
        bool lit;
        Sint32 slot; // -1: the own texture, -2: the lit variant
    };
    // The table in short: condition 0 shows the lit variant when lit and the own texture when not,
    // 1 and 7 always show the own one, and 2, 3, 4, 5 and 6 take slots 0, 1, 4, 2 and 3, lit or
    // not. The rows go back and forth to show that a worn look can be undone.
    const sCase cases[] = {
        {0, false, -1}, {0, true, -2}, {1, true, -1}, {2, true, 0},  {3, false, 1},
        {4, false, 4},  {5, true, 2},  {6, false, 3}, {0, true, -2}, {7, true, -1},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.condition) << " lit " << c.lit);
        building->SetLit(c.lit);
        lot->SetCondition(c.condition);
        // Taken after the condition is set but before the message, so it is still the texture of
        // the row before. It decides whether a redraw is due.
        const cVYRTexture* before = Shows(building);
        scene.refreshes.clear();
        SendObject(kMessageConditionChanged, static_cast<cIVYRLot*>(lot.get()));
        // Asked only after the message, because the texture of a slot is not made until a building
        // first uses it.
        const cVYRTexture* wanted = c.slot == -1   ? own.get()
                                    : c.slot == -2 ? litVariant.get()
                                                   : models->GetTintedTexture(c.slot);
        ASSERT_NE(wanted, nullptr);
        EXPECT_EQ(Shows(building), wanted);
        EXPECT_EQ(scene.refreshes.size(), before == wanted ? 0u : 1u);
        if (!scene.refreshes.empty())
            EXPECT_EQ(scene.refreshes[0].second, kVYRRenderChangeRedrawObject);
    }
    // Lighting the building alone tells through its visual state.
    lot->SetCondition(0);
    building->SetLit(false);
    SendObject(kVYRMessageBuildingVisualStateChange, static_cast<cIVYROccupant*>(building));
    EXPECT_EQ(Shows(building), own.get());
    building->SetLit(true);
    SendObject(kVYRMessageBuildingVisualStateChange, static_cast<cIVYROccupant*>(building));
    EXPECT_EQ(Shows(building), litVariant.get());
    // A new model for the lot builds with the lot's tint.
    lot->SetCondition(4);
    // Removing and building again takes the path of a new model instead of the change message, and
    // the tint has to be applied there too.
    models->RemoveModels(building, kBuildingType);
    models->BuildModels(building, models->GetBuildZoom(), models->GetBuildRotation(), kBuildingType,
                        true);
    EXPECT_EQ(Shows(building), models->GetTintedTexture(4));
}

// The tinted textures scale the colours of the build zoom's image by the light and keep its
// alpha; a new light updates them in place, one within the tolerance leaves them, and a new
// zoom drops them.
TEST_F(OccupantModelManagerTints, TintedTexturesFollowTheLightAndTheZoom)
{
    Send(kVYRMessagePostCityInit);
    const Sint32 zoom = models->GetBuildZoom();
    TintImage({200, 100, 50, 128}, zoom);
    cKWRefPtr<cVYRLot> lot;
    cVYRBuildingOccupant* building = BuildingOnLot(5, lot);
    // Has the driver keep the 16 bytes of one 2 x 2 level of 32-bit pixels, so the colours can be
    // compared afterwards.
    driver->copyBytes = 16;
    Light(0.5f, 1.0f, 0.25f);
    Float32 light[3];
    // The colour is read back from the lighting manager, since the expectation has to follow what
    // the manager under test sees and not the override that was set.
    lighting->GetLightColour(light);
    EXPECT_TRUE(std::equal(light, light + 3, models->GetTint()));
    EXPECT_EQ(models->GetTintedTexture(1), nullptr) << "made only when used";
    lot->SetCondition(3);
    SendObject(kMessageConditionChanged, static_cast<cIVYRLot*>(lot.get()));
    const cVYRTexture* tinted = models->GetTintedTexture(1);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(Shows(building), tinted);
    // The bytes are blue, green and red while the light is red, green and blue, so the channels
    // pair up in reverse. Alpha passes through unscaled.
    const auto expected = [&light](Uint8 b, Uint8 g, Uint8 r)
    {
        // The factor is first rounded to 255ths and the division then drops the remainder: 0.25
        // becomes 64, and 200 x 64 / 255 gives 50.
        const auto scale = [](Uint8 value, Float32 by)
        { return static_cast<Uint8>(value * std::lround(by * 255.0f) / 255); };
        return std::vector<Uint8>{scale(b, light[2]), scale(g, light[1]), scale(r, light[0]), 128};
    };
    ASSERT_EQ(driver->copied.size(), 16u);
    EXPECT_EQ(std::vector<Uint8>(driver->copied.begin(), driver->copied.begin() + 4),
              expected(200, 100, 50));

    // The two counts tell an update from a new texture: an update uploads pixels but creates
    // nothing.
    const size_t created = driver->created.size();
    const size_t uploads = driver->uploads.size();
    // A step of 0.00005 in one channel is too small to count as a new light, which saves uploading
    // every tinted texture again.
    Light(light[0] + 0.00005f, light[1], light[2]);
    EXPECT_EQ(driver->uploads.size(), uploads) << "within the tolerance";
    Light(0.25f, 0.5f, 1.0f);
    lighting->GetLightColour(light);
    EXPECT_EQ(driver->created.size(), created) << "updated in place";
    EXPECT_GT(driver->uploads.size(), uploads);
    EXPECT_EQ(models->GetTintedTexture(1), tinted);
    EXPECT_EQ(std::vector<Uint8>(driver->copied.begin(), driver->copied.begin() + 4),
              expected(200, 100, 50));

    SendPairs(kVYRMessageViewZRChange2, {zoom, 0}, {zoom, 1});
    EXPECT_EQ(models->GetTintedTexture(1), tinted) << "a turn keeps them";
    // Picks a neighbouring zoom that exists, going down from 4, the last one. The images differ by
    // zoom, so all five slots have to be empty afterwards.
    SendPairs(kVYRMessageViewZRChange2, {zoom, 1}, {zoom == 4 ? 3 : zoom + 1, 1});
    for (Uint32 slot = 0; slot < 5; ++slot)
        EXPECT_EQ(models->GetTintedTexture(slot), nullptr) << slot;
}

// A texture first made before any change of the light takes the scene's light, not the black of
// a tint never read.
TEST_F(OccupantModelManagerTints, ATintedTextureMadeBeforeAnyLightChangeTakesTheScenesLight)
{
    Send(kVYRMessagePostCityInit);
    TintImage({200, 100, 50, 128}, models->GetBuildZoom());
    cKWRefPtr<cVYRLot> lot;
    cVYRBuildingOccupant* building = BuildingOnLot(5, lot);
    driver->copyBytes = 16;
    // The light changes without its message reaching the manager.
    lighting->SetLightOverride({0.5f, 1.0f, 0.25f}, 1.0f);
    // What the manager should arrive at by reading the light itself when it first makes a tinted
    // texture.
    Float32 light[3];
    lighting->GetLightColour(light);
    lot->SetCondition(3);
    SendObject(kMessageConditionChanged, static_cast<cIVYRLot*>(lot.get()));
    ASSERT_NE(models->GetTintedTexture(1), nullptr);
    EXPECT_EQ(Shows(building), models->GetTintedTexture(1));
    EXPECT_TRUE(std::equal(light, light + 3, models->GetTint()));
    ASSERT_EQ(driver->copied.size(), 16u);
    const auto scale = [](Uint8 value, Float32 by)
    { return static_cast<Uint8>(value * std::lround(by * 255.0f) / 255); };
    // The pixel is blue first, so 200 is scaled by the third light channel and 50 by the first.
    EXPECT_EQ(std::vector<Uint8>(driver->copied.begin(), driver->copied.begin() + 4),
              (std::vector<Uint8>{scale(200, light[2]), scale(100, light[1]), scale(50, light[0]),
                                  128}));
}

// Without a tint image or a lit variant, as in the data set whose models have no textures, the
// models keep their own; an exemplar that refuses the tint keeps them in every condition.
TEST_F(OccupantModelManagerTints, MissingTexturesAndRefusingExemplarsKeepTheModelsOwn)
{
    Send(kVYRMessagePostCityInit);
    cKWRefPtr<cVYRLot> bare;
    cVYRBuildingOccupant* plain = BuildingOnLot(7, bare);
    const cKWRefPtr<cVYRTexture> own = Texture(kOwnTexture);
    // No tint image has been filed yet, so the worn conditions 2 and 6 have nothing to show.
    // Condition 0 is left out of the check, because the fixture does file a lit variant, which a
    // lit building takes there.
    for (Uint8 condition : {2, 6, 0})
    {
        plain->SetLit(true);
        bare->SetCondition(condition);
        SendObject(kMessageConditionChanged, static_cast<cIVYRLot*>(bare.get()));
        if (condition != 0)
            EXPECT_EQ(Shows(plain), own.get()) << int(condition);
    }
    // With the image in place the second building could be tinted, so keeping its own texture is
    // due to the exemplar alone.
    TintImage({1, 2, 3, 4}, models->GetBuildZoom());
    cKWRefPtr<cVYRLot> lot;
    cVYRBuildingOccupant* refusing = BuildingOnLot(9, lot);
    // Set after the first build, so it takes effect through the condition messages that follow,
    // for the lit variant as well as the worn tint.
    ASSERT_TRUE(SetPropertyBool(Properties(refusing), 0x09f00e59, true));
    for (Uint8 condition : {0, 3})
    {
        refusing->SetLit(true);
        lot->SetCondition(condition);
        SendObject(kMessageConditionChanged, static_cast<cIVYRLot*>(lot.get()));
        EXPECT_EQ(Shows(refusing), own.get()) << int(condition);
    }
}

// A prop that takes the lot's tint shows it only in state 2 and its own textures in any other,
// when built and when its state changes.
TEST_F(OccupantModelManagerTints, APropTakesTheLotsTintOnlyInState2)
{
    Send(kVYRMessagePostCityInit);
    TintImage({100, 100, 100, 255}, models->GetBuildZoom());
    const cKWPersistResourceKey key{kKeyType, kOwnGroup, 0x500};
    bool read = false;
    cKWRefPtr<cVYRModelResource> model = rig->Read(TestSquareModel(), read);
    ASSERT_TRUE(read);
    model->SetKey(key);
    ASSERT_TRUE(manager->AddResourceWithKey(key, static_cast<cIKWPersistResource*>(model.get())));
    cKWRefPtr<cVYRLot> lot(new cVYRLot(11, 4, 1, 1, 0));
    lots.lots.emplace_back(lot.get());
    // Condition 3 uses slot 1, which is the tinted texture looked for below.
    lot->SetCondition(3);
    cKWRefPtr<cVYRPropOccupant> prop(static_cast<cVYRPropOccupant*>(
        static_cast<cIVYRPropOccupant*>(cVYRPropOccupant::Create())));
    // A box of 4 units in the corner of cell 11, 4, so the lot map finds the lot of that cell
    // under the prop.
    prop->SetBoundingBox({11 * 16.0f, 0, 4 * 16.0f}, {11 * 16.0f + 4, 4, 4 * 16.0f + 4});
    ASSERT_TRUE(SetPropertyUint32Array(Properties(prop), kKeyProperty,
                                       {key.type, key.group, key.instance}));
    // Marks the prop as one that takes the lot's tint; its state then decides whether the tint
    // shows.
    ASSERT_TRUE(SetPropertyUint32(Properties(prop), 0x4a70d491, 1));
    prop->SetState(2);
    // Built directly instead of through a create message, as the prop is not filed in the occupant
    // manager.
    models->BuildModels(prop, models->GetBuildZoom(), models->GetBuildRotation(),
                        kVYROccupantTypeProp, true);
    const cKWRefPtr<cVYRTexture> own = Texture(kOwnTexture);
    ASSERT_NE(models->GetTintedTexture(1), nullptr);
    EXPECT_EQ(Shows(prop), models->GetTintedTexture(1));
    // The drawable must stay the same through every change of state: only the textures are
    // exchanged.
    const cIVYRModelDrawable* shown = Drawable(prop);
    for (Uint8 state : {1, 2, 0})
    {
        prop->SetState(state);
        models->PropStateChanged(prop);
        EXPECT_EQ(Drawable(prop), shown) << "kept, not rebuilt";
        EXPECT_EQ(Shows(prop), state == 2 ? models->GetTintedTexture(1) : own.get()) << int(state);
    }
    // The prop is not in the fixture's list of buildings, so TearDown would not take its model
    // away, and a real model holds on to its occupant.
    models->RemoveModels(prop, kVYROccupantTypeProp);
}
