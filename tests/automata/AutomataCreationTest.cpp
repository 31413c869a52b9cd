/*
 * Builds vehicles the way the game does and checks where each trait of the finished automaton
 * comes from. The fixture installs a class registry, a model resource and a script system, then
 * gives the vehicle manager one template that ties an exemplar to an occupant group record. Some
 * tests send an ambulance through the manager; others make a vehicle directly and call
 * ApplyTemplate, ResolveTemplate or Init on it. A record's speeds are 3600 times those an
 * automaton reports, so the checks convert by that factor.
 */
#include "automata/ground/cVYRTrailerVehicle.h"
#include "automata/ground/cVYRVehicle.h"
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "automata/vehicles/cVYRAmbulance.h"
#include "framework/cIKWCOM.h"
#include "framework/cKWCOM.h"
#include "render/cIVYRModelResource.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/automata/EmergencyStandIns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// SetUp makes this group the parent of the ambulance group. The template lists just the child, so
// membership in this one shows that the parents were added.
constexpr Uint32 kServiceGroup = 0x4200;
constexpr Uint32 kAmbulanceGroup = 0x4228;
constexpr Uint32 kBodyInstance = 0x2100;
// A property only the template's exemplar carries.
constexpr Uint32 kExemplarOnlyProperty = 0x7e570001;
// The same key is used to store the model and, as three words, in the template's exemplar; the two
// have to agree for the body to be found.
const cKWPersistResourceKey kBodyKey{kVYRModelResourceType, kVYRModelResourceGroup,
                                     kBodyInstance};
const Float32 kEventPoint[3] = {88.0f, 0.0f, 24.0f};

// The class registry of the game for the kinds these tests make.
class cKindsCOM : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are fixed because the registry is a member of the fixture and a release must not
    // delete it.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // Makes the object by class id and then asks it for the interface. An id other than these
        // two returns false and leaves out as it was.
        cIKWUnknown* made = nullptr;
        if (classId == kVYRAmbulanceCID)
            made = cVYRAmbulance::Create();
        else if (classId == kVYRVehicleCID)
            made = cVYRVehicle::Create();
        if (!made)
            return false;
        // This reference holds the new object during the query. After a successful query the
        // caller has its own reference, so the Release below leaves the object alive.
        made->AddRef();
        const bool ok = made->QueryInterface(iid, out);
        made->Release();
        return ok;
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

// A vehicle as a save brings it back, before the manager's first update.
class cRestoredVehicle : public cVYRVehicle
{
public:
    // Sets the flag directly, with no save to load. ResolveTemplate and Init are expected to act
    // differently on it.
    void MarkRestored() { mLoadedFromSave = true; }
    Uint32 GroupId() const { return mGroupId; }
};

// The street city of the emergency tests, whose vehicle manager makes its automata itself:
// kinds from the class registry, models from the resource manager and groups from the
// automata script system's records.
class AutomataCreation : public cEmergencyFixture
{
protected:
    void SetUp() override
    {
        cEmergencyFixture::SetUp();
        // The earlier registry is kept so that TearDown can put it back; the global would
        // otherwise point at a member that is gone.
        mpBefore = KWGetCOM();
        KWSetCOM(&com);
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        ASSERT_TRUE(AddTestModel(*resources, kBodyKey));
        // This record gets just the top speed and the ambulance record just the lowest, so the
        // range of 30 to 60 exists only when both are read along the parent link.
        service = scripts->CreateOccupantGroup(cPXString("service"), kServiceGroup, true);
        service->mSpeedRange[1] = 60.0f;
        ambulance = scripts->CreateOccupantGroup(cPXString("ambulance"), kAmbulanceGroup, true);
        ambulance->mParent = service;
        ambulance->mClassId = kVYRAmbulanceCID;
        ambulance->mSpeedRange[0] = 30.0f;
        // The city has to name the script system before the subsystems are cached from it.
        city->scripts = scripts.get();
        CacheCitySubsystems();
        manager->UseScripts(scripts.get());
        manager->byClass = true;

        // Added last, after UseScripts: a template's inherited groups are worked out from the
        // script records as it is added.
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        SetPropertyUint32(set, 0x10, cVYRVehicleManager::kExemplarType);
        SetPropertyUint32Array(set, kVYROccupantGroupsProperty, {kAmbulanceGroup});
        SetPropertyUint32Array(set, 0x09c80416, {kBodyKey.type, kBodyKey.group, kBodyKey.instance});
        SetPropertyUint32(set, kExemplarOnlyProperty, 7);
        ASSERT_TRUE(manager->AddTemplate(exemplar));
    }
    void TearDown() override
    {
        // The automata go first, while the resources, the scripts and the registry they were made
        // with still exist. The base fixture goes last because it holds the city and the framework
        // used here.
        manager->RemoveAllAutomata();
        ClearCitySubsystemCache();
        city->scripts = nullptr;
        resources->Shutdown();
        frameWork.RemoveSystemService(resources);
        KWSetCOM(mpBefore);
        cEmergencyFixture::TearDown();
    }
    // Sent from the station to the point, as the dispatch manager sends a unit.
    cIVYRAutomaton* Send(const Float32 (&to)[3])
    {
        // Gives the finder a ready route of six steps, the first number rising from 0 to 5 while
        // the second stays 1, so the trip is a straight line along x.
        finder.route = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}};
        const Uint32 none[3] = {};
        return manager->CreateAutomatonFrom(kAmbulanceGroup, cVYRAutomatonLocation(station.get()),
                                            cVYRAutomatonLocation(to), 0, 0, none, 255);
    }

    cKindsCOM com;
    cIKWCOM* mpBefore = nullptr;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
    cKWRefPtr<cVYRAutomataScriptSystem> scripts{static_cast<cVYRAutomataScriptSystem*>(
        static_cast<cIVYRAutomataScriptSystem*>(cVYRAutomataScriptSystem::Create()))};
    cVYROccupantGroup* service = nullptr;
    cVYROccupantGroup* ambulance = nullptr;
};

} // namespace

// One ambulance is checked against each source in turn: the class from the record through the
// registry, the model key and properties from the exemplar, the groups from the template and its
// parent, and the speed from the two records.
TEST_F(AutomataCreation, TheKindOfTheRecordTakesTheTemplatesModelGroupsExemplarAndSpeed)
{
    cIVYRAutomaton* made = Send(kEventPoint);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<cVYRAmbulance*>(made), nullptr) << "the record's class";

    cKWPersistResourceKey key;
    made->GetModelKey(key, 0);
    EXPECT_EQ(key, kBodyKey) << "the template's model key";
    // The key still holds the body key from the call before, so an equal empty key proves that an
    // index past the parts clears it and does not just leave it.
    made->GetModelKey(key, 4);
    EXPECT_EQ(key, cKWPersistResourceKey{}) << "beyond the parts";
    cVYRModelTransform transform;
    EXPECT_TRUE(made->GetModelTransform(transform)) << "Init made the part";

    cIVYROccupant* occupant = made->GetOccupant();
    EXPECT_TRUE(occupant->IsInGroup(kAmbulanceGroup));
    EXPECT_TRUE(occupant->IsInGroup(kServiceGroup)) << "the template lists the parent too";
    EXPECT_FALSE(occupant->IsInGroup(0x4202));
    EXPECT_TRUE(occupant->GetPropertyHolder()->HasProperty(kExemplarOnlyProperty))
        << "the exemplar is the property source";

    // GetTemplate answers with the occupant group record, not with the exemplar or the manager's
    // template entry.
    EXPECT_EQ(made->GetTemplate(), ambulance);
    // The record names only the lowest speed; the parent gives the top.
    EXPECT_GE(made->GetMaxSpeed(), 30.0f / 3600.0f);
    // The speed is picked within a range, here from 30 / 3600 = 0.0083 to 60 / 3600 = 0.0167, so
    // only its bounds can be checked.
    EXPECT_LE(made->GetMaxSpeed(), 60.0f / 3600.0f);
}

// Follows one dispatch from start to end. Going en route starts the siren and asks for a pullover
// controller, the updates move and animate the vehicle, and returning home stops the siren and
// removes the controller.
TEST_F(AutomataCreation, AnAmbulanceSentToAnEventSoundsItsSirenAnimatesAndDrivesThere)
{
    // Drops what was recorded earlier, so that the count of one siren start belongs to this
    // dispatch.
    sounds->commands.clear();
    cIVYRAutomaton* made = Send(kEventPoint);
    ASSERT_NE(made, nullptr);
    made->SetFlag(kVYRAutomatonFlagSelfControl, true);
    made->AddListener(&events);
    made->SetCategoryCode(kVYRDispatchStateEnRoute);
    EXPECT_EQ(SoundCount(kVYRSirenStartEvent), 1u) << "in the ambulance group";
    auto* vehicle = static_cast<cVYREmergencyVehicle*>(made);
    EXPECT_FALSE(vehicle->IsPulloverOn()) << "the exemplar names no lights model";
    EXPECT_EQ(controllers.log, std::vector<std::string>{"make automata_pullover"});

    Float32 start[3];
    made->GetPosition(start);
    // Thirty steps of 100 make 3000 in all, split up so that driving and animation advance as they
    // would over many frames.
    for (int i = 0; i < 30; ++i)
        made->Update(0, 100.0f);
    Float32 now[3];
    made->GetPosition(now);
    EXPECT_GT(now[0], start[0] + 8.0f) << "it drives along the row toward the event";
    const std::vector<Uint32> kinds = events.Kinds();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), 1u), kinds.end())
        << "its model animates to the last frame";

    // The dispatch ends: the controller goes although the mode read as off.
    made->SetCategoryCode(kVYRDispatchStateReturningHome);
    EXPECT_EQ(controllers.log.back(), "remove 0");
    EXPECT_FALSE(vehicle->IsPulloverOn());
    EXPECT_GE(SoundCount(kVYRSirenStopEvent), 1u);
}

TEST_F(AutomataCreation, ACallersModelKeyWinsOverTheTemplates)
{
    const cKWPersistResourceKey own{kVYRModelResourceType, kVYRModelResourceGroup, 0x2200};
    ASSERT_TRUE(AddTestModel(*resources, own));
    // Unlike the tests that use Send, this one holds the automaton itself and calls Init and
    // Shutdown on it.
    cKWRefPtr<cIVYRAutomaton> made;
    made.Attach(manager->CreateAutomaton(kAmbulanceGroup, 0, own, nullptr, 10));
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->Init());
    cKWPersistResourceKey key;
    made->GetModelKey(key, 0);
    EXPECT_EQ(key, own);
    EXPECT_EQ(made->GetTemplate(), ambulance) << "the template found by the key's group";
    made->Shutdown();
}

// Applies a child record with various speed ranges under a parent that has only a top speed, and
// checks the range the vehicle's speed falls in.
TEST_F(AutomataCreation, TheCruisingSpeedLiesInTheRangeWithTheTopInherited)
{
    cVYROccupantGroup* root = scripts->CreateOccupantGroup(cPXString("root"), 0x4300, true);
    cVYROccupantGroup* leaf = scripts->CreateOccupantGroup(cPXString("leaf"), 0x4301, true);
    leaf->mParent = root;
    // range is the leaf's own pair and parentTop the root's; a 0 counts as not given. For example,
    // {20, 0} under a parent top of 90 gives 20 to 90, while {20, 40} ignores the 90.
    const struct
    {
        Float32 range[2];
        Float32 parentTop;
        Float32 lowest;
        Float32 highest;
    } cases[] = {
        {{20.0f, 40.0f}, 90.0f, 20.0f, 40.0f},
        {{20.0f, 0.0f}, 90.0f, 20.0f, 90.0f},
        // No top anywhere: the range runs down to 0.
        {{20.0f, 0.0f}, 0.0f, 0.0f, 20.0f},
        // No lowest speed: the kind's own stays.
        {{0.0f, 40.0f}, 90.0f, cVYRAutomatonBase::kDefaultMaxSpeed * 3600.0f,
         cVYRAutomatonBase::kDefaultMaxSpeed * 3600.0f},
    };
    for (const auto& c : cases)
    {
        leaf->mSpeedRange[0] = c.range[0];
        leaf->mSpeedRange[1] = c.range[1];
        root->mSpeedRange[1] = c.parentTop;
        // One draw could fall inside the range by luck, so each case takes twenty fresh vehicles.
        for (int i = 0; i < 20; ++i)
        {
            cKWRefPtr<cIVYRAutomaton> vehicle(dynamic_cast<cVYRVehicle*>(cVYRVehicle::Create()));
            vehicle->ApplyTemplate(leaf);
            EXPECT_EQ(vehicle->GetTemplate(), leaf);
            // The slack of 0.001 covers the rounding of dividing by 3600 and multiplying back.
            EXPECT_GE(vehicle->GetMaxSpeed() * 3600.0f, c.lowest - 0.001f) << c.range[0];
            EXPECT_LE(vehicle->GetMaxSpeed() * 3600.0f, c.highest + 0.001f) << c.range[1];
        }
    }
}

TEST_F(AutomataCreation, ATruckTakesItsGroupAndItsTrailersFromTheRecord)
{
    cVYROccupantGroup* truck = scripts->CreateOccupantGroup(cPXString("truck"), 0x4310, true);
    // No records exist under these two ids. The count of 2 below shows that the list is taken over
    // without looking the trailers up.
    truck->mTrailerIds = {0x4311, 0x4312};
    // Equal ends leave a single possible speed, which allows an exact comparison.
    truck->mSpeedRange[0] = 25.0f;
    truck->mSpeedRange[1] = 25.0f;
    cKWRefPtr<cVYRTrailerVehicle> lead(
        dynamic_cast<cVYRTrailerVehicle*>(cVYRTrailerVehicle::Create()));
    static_cast<cIVYRAutomaton*>(lead.get())->ApplyTemplate(truck);
    EXPECT_EQ(lead->GetTemplate(), truck);
    EXPECT_FLOAT_EQ(lead->GetMaxSpeed(), 25.0f / 3600.0f);
    EXPECT_EQ(lead->GetTrailerTemplateCount(), 2u);
}

TEST_F(AutomataCreation, ARestoredAutomatonWithoutAGroupTakesTheDeepestKnownOne)
{
    // In the first case the ambulance group wins because it is a child of the service group. In
    // the second 0x9999 has no record and is passed over, but alone, in the third, it is taken as
    // it stands. An empty list gives 0, and a vehicle that was not restored keeps 0 whatever it
    // lists.
    const struct
    {
        std::vector<Uint32> groups;
        bool restored;
        Uint32 expected;
    } cases[] = {
        {{kServiceGroup, kAmbulanceGroup}, true, kAmbulanceGroup},
        {{0x9999, kServiceGroup}, true, kServiceGroup},
        {{0x9999}, true, 0x9999},
        {{}, true, 0},
        {{kAmbulanceGroup}, false, 0},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cRestoredVehicle> vehicle(new cRestoredVehicle());
        // With no groups the property is left absent and not set to an empty array.
        if (!c.groups.empty())
            SetPropertyUint32Array(vehicle->GetPropertyHolder(), kVYROccupantGroupsProperty,
                                   c.groups);
        if (c.restored)
            vehicle->MarkRestored();
        // Resolving reports success even when no group could be found.
        EXPECT_TRUE(vehicle->ResolveTemplate());
        EXPECT_EQ(vehicle->GroupId(), c.expected) << c.groups.size() << " " << c.restored;
    }
}

TEST_F(AutomataCreation, InitPutsANewVehicleOnTheRoadAndLeavesARestoredOneWhereItWas)
{
    for (const bool restored : {false, true})
    {
        cKWRefPtr<cRestoredVehicle> vehicle(new cRestoredVehicle());
        if (restored)
            vehicle->MarkRestored();
        // The model key is set before Init, which makes the vehicle's part from it.
        ASSERT_TRUE(vehicle->SetModelKey(kBodyKey));
        vehicle->SetFlag(kVYRAutomatonFlagIgnoreAttractors, true);
        vehicle->SetPosition({27.0f, 0.0f, 21.0f});
        ASSERT_TRUE(vehicle->Init()) << restored;
        Float32 at[3];
        vehicle->GetPosition(at);
        // The start at z 21 is one unit off the lane: Init moves a new vehicle to 20, while a
        // restored one keeps its 21.
        EXPECT_FLOAT_EQ(at[2], restored ? 21.0f : 20.0f) << restored;
        EXPECT_EQ(vehicle->GetNetworkOccupant() != nullptr, !restored)
            << "a restored one finds its path from the piece and key it kept";
        vehicle->Shutdown();
    }
}
