#pragma once

// A small city for the editing tools: the real zone manager, zone developer, occupant manager
// and, made through the class registry, the real demolition service; a view that turns a
// screen pixel (x, y) into the world point (x, 0, y), so that cell (cx, cz) lies under the
// pixels 16 cx .. 16 cx + 15; and a terrain cell overlay that keeps what it is asked to show.

#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRCOMDirector.h"
#include "gameui/cVYRViewInputControl.h"
#include "gameui/cityview/cVYRPlopModeRegistry.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "terrain/cITRNCellOverlay.h"
#include "tests/city/LotConfigurationFixture.h"
#include "tests/gameui/View3DWinDefaults.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "tests/simulation/ZoneDeveloperFixture.h"
#include "util/cKWVariant.h"

#include <map>
#include <string>
#include <vector>

// The terrain's cell overlay: the flag, the decals and the refused rectangles.
class cToolCellOverlay final : public cITRNCellOverlay
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is a constant, because the overlay is a plain member of the fixture and must never
    // be deleted through a release.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool HidesControlOverlay() const override { return gridShown; }
    bool SetCellDecalColour(const KWPoint&, const cKWPersistResourceKey&, Uint8, bool, Uint32,
                            Uint32, bool) override
    {
        return true;
    }
    // Only this decal call is recorded; the variant with a colour and the colour calls for cells
    // report success and keep nothing.
    bool SetCellDecal(const KWPoint& cell, const cKWPersistResourceKey& texture, Uint8, bool,
                      Uint32 mode, Uint8 value, bool) override
    {
        decals.push_back({cell.x, cell.y, texture.instance, mode, value});
        return true;
    }
    bool SetCellColour(const KWPoint&, Uint32, bool) override { return true; }
    // Rectangles add up over the calls, even when the caller asks to clear first; that wish is
    // only noted in refusedCleared. Colour and wish are those of the latest call.
    bool SetRectColour(const KWRect& rect, Uint32 colour, bool clearFirst) override
    {
        refused.push_back({rect.left, rect.top, rect.right, rect.bottom});
        refusedColour = colour;
        refusedCleared = clearFirst;
        return true;
    }
    bool SetCellsColour(const std::vector<KWPoint>&, Uint32, bool) override { return true; }
    // Empties both lists but keeps the last colour, the clear wish and the flag, so a test can
    // still read them after a refresh.
    void RefreshOverlayStates() override
    {
        decals.clear();
        refused.clear();
    }
    // Returns the former state, which lets a caller put it back when it is done.
    bool SetHighlightFlag(bool on) override
    {
        const bool previous = flag;
        flag = on;
        return previous;
    }
    struct sDecal
    {
        Sint32 x, z;
        Uint32 instance, mode;
        Uint8 value;
    };
    std::vector<sDecal> decals;
    std::vector<KWRect> refused;
    Uint32 refusedColour = 99;
    bool refusedCleared = false;
    bool flag = true;
    bool gridShown = false;
};

// The city view as the tools reach it.
class cToolView final : public cView3DWinDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool PickWorldPoint(Sint32 x, Sint32 y, Float32 (&point)[3], Uint32) override
    {
        // Cleared before the check, so a miss at a negative pixel leaves the origin in the point.
        // A hit at pixel (40, 24) gives the world point (40, 0, 24), which lies in cell (2, 1).
        point[0] = point[1] = point[2] = 0.0f;
        if (x < 0 || y < 0)
            return false;
        point[0] = static_cast<Float32>(x);
        point[2] = static_cast<Float32>(y);
        return true;
    }
    bool PickAtHeight(Sint32 x, Sint32 y, Float32, Float32 (&point)[3]) override
    {
        return PickWorldPoint(x, y, point, 0);
    }
    cVYRPlopModeRegistry* GetPlopModeRegistry() override { return &modes; }
    cVYRPlopModeRegistry modes;
    cVYRViewInputControl* GetCurrentInputControl() const override { return current; }
    bool PopInputControl(bool) override { return false; }
    Uint32 GetCameraRotation() const override { return 0; }
    Uint32 GetViewLevelValue() const override { return level; }
    // The pixel is ignored: whatever pointed names is under the mouse everywhere, provided the
    // filter, if there is one, accepts it. The caller receives a reference of its own and has to
    // release it; on a miss out is null.
    bool PickOccupant(Sint32, Sint32, cIVYROccupantFilter* filter, cIVYROccupant** out) override
    {
        *out = nullptr;
        if (!pointed || (filter && !filter->IsOccupantIncluded(pointed)))
            return false;
        *out = pointed;
        pointed->AddRef();
        return true;
    }
    void GetViewFilter(cKWRefPtr<cIVYROccupantFilter>& out) const override { out = filter; }
    void StopKeyScroll() override { ++keyScrollStops; }
    void ShowCostLabel(Uint32 amount, Uint32 cost) override
    {
        labels.push_back({amount, cost});
    }
    // Goes into the same list with the amount as its cost too, so a test cannot tell it from a
    // cost label with two equal numbers.
    void ShowAmountLabel(Uint32 amount) override { ShowCostLabel(amount, amount); }
    void FreezeCostLabel(bool on) override { freezes.push_back(on); }
    // The newest body for an id replaces the older one, and a null body is kept as an empty text.
    // The title is dropped. tipsSent goes up each time, so it also shows a tip that was sent again
    // unchanged.
    void SetToolTip(Uint32 id, Uint32, const cIKWString*, const cIKWString* body, Uint32) override
    {
        tips[id] = body ? body->ToChar() : "";
        ++tipsSent;
    }
    cIKWWin* GetWindow() override { return window; }
    void RemoveToolTip(Uint32 id) override { tips.erase(id); }

    // The pixel at the centre of a cell.
    static Sint32 At(Sint32 cell) { return cell * 16 + 8; }

    cVYRViewInputControl* current = nullptr;
    cIVYROccupant* pointed = nullptr;
    cKWRefPtr<cIVYROccupantFilter> filter;
    Uint32 level = 1;
    int keyScrollStops = 0;
    struct sLabel
    {
        Uint32 amount;
        Uint32 cost;
    };
    std::vector<sLabel> labels;
    std::vector<bool> freezes;
    std::map<Uint32, std::string> tips;
    int tipsSent = 0;
    // The window whose key accelerator the tools ask; none by default.
    cIKWWin* window = nullptr;
};

// The funds, which the bulldozer sets as a whole.
class cToolBudget final : public cFakeBudget
{
public:
    void SetTotalFunds(Sint64 value) override { funds = value; }
};

// Buildings whose demolition costs a fixed price.
class cToolBuildings final : public cZoneDevBuildings
{
public:
    // The same price for whichever occupant is asked about; a test changes buildingCost to alter
    // it.
    Sint64 GetBuildingInt64Property(cIVYROccupant*) const override { return buildingCost; }
    cIVYRLotDeveloper* GetLotDeveloper() const override { return lotDeveloper; }
    // A building of a known key stands for itself alone.
    bool GetBuildingKey(Uint32 id, cKWPersistResourceKey& out) const override
    {
        // An id that is not in keys returns false and leaves out as the caller had it.
        const auto it = keys.find(id);
        if (it == keys.end())
            return false;
        out = it->second;
        return true;
    }
    Uint32 AppendFamilyMembers(std::vector<Uint32>& out, Uint32 id) const override
    {
        // An unknown id adds nothing; a known one adds itself, so the returned number matches what
        // was appended.
        if (keys.count(id) == 0)
            return 0;
        out.push_back(id);
        return 1;
    }
    std::map<Uint32, cKWPersistResourceKey> keys;
    Sint64 buildingCost = 250;
    cIVYRLotDeveloper* lotDeveloper = nullptr;
};

class cToolCityTest : public cZoneDeveloperTest
{
protected:
    // Zone kinds 0 to 15 cost 7 a cell to zone and 3 to take away; kind 1 needs 2 x 2 cells.
    static constexpr Sint64 kZoningCost = 7;
    // Rezoning one cell comes to 7 + 3 = 10, so a field of 2 x 2 cells costs 40.
    static constexpr Sint64 kRemovalCost = 3;
    // A cell changing zone pays the removal of the old one and the new zone.
    static constexpr Sint64 kCellCost = kZoningCost + kRemovalCost;
    // Differs from the prices per cell, so that a total shows whether flora was paid for.
    static constexpr Sint64 kFloraCost = 11;

    void SetUp() override
    {
        // Names cZoneTest directly and so passes over the immediate base cZoneDeveloperTest; the
        // developer and its surroundings are made below instead. TearDown does go through the
        // immediate base.
        cZoneTest::SetUp();
        // Comes before the developer and the demolition service are initialised, so the tuning and
        // texts are there when they start.
        Tuning();
        occupants = NewOccupantManager(64);
        // The slots hold plain pointers. The fixture's members keep the objects alive, and a slot
        // must not outlast its object.
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemOccupantManager] = occupants;
        networks = new cZoneDevNetworks(toolLog);
        s[kVYRSubsystemNetworkManager] = static_cast<cIVYRNetworkManager*>(networks.get());
        s[kVYRSubsystemBuildingDevelopmentSimulator] = &costs;
        s[kVYRSubsystemTrafficSimulator] = &traffic;
        s[kVYRSubsystemLotConfigurationManager] = &offers;
        s[kVYRSubsystemFloraSimulator] = &flora;
        s[kVYRSubsystemBudgetSimulator] = &money;
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRDemolitionCID, kVYRDemolitionIID,
                                                       demolition.AsPPVoid()));
        s[kVYRSubsystemDemolition] = demolition;
        developer = new cVYRZoneDeveloper();
        // A fixed seed makes the developer's random choices the same in each run.
        developer->GetRandom().Seed(7);
        // One object fills two slots, each through a different interface. The casts choose the
        // right base, since the slot type alone does not say which one is meant.
        s[kVYRSubsystemZoneDeveloper] = static_cast<cIVYRZoneDeveloperControl*>(developer.get());
        s[kVYRSubsystemLotManager] = static_cast<cIVYRZoneDeveloper*>(developer.get());
        terrain.overlay = &overlay;
        // Refreshes the cached pointers after the slots are filled and before the Init calls
        // below; a slot changed later needs another refresh.
        CacheCitySubsystems();
        networks->Init();
        Manager();
        ASSERT_TRUE(developer->Init());
        ASSERT_TRUE(demolition->Init());
        PostCityInit();
        flora.cost = kFloraCost;
        // Enough to rezone 1000 cells at 10 each.
        money.funds = 10000;
        VYRSetCachedView3DWin(&view);
    }
    void TearDown() override
    {
        // The view is a member of the fixture, so the global pointer to it is dropped before
        // anything else goes.
        VYRSetCachedView3DWin(nullptr);
        // The buildings leave the occupant manager while it still exists; the references in
        // standing are let go after that.
        for (const cKWRefPtr<cVYRBuildingOccupant>& building : standing)
            occupants->RemoveOccupant(building, false, 0);
        standing.clear();
        flora.planted.clear();
        demolition->Shutdown();
        // The slot is emptied before the reference is dropped, so it never points to a released
        // service.
        testCity->subsystems[kVYRSubsystemDemolition] = nullptr;
        demolition.Reset();
        cZoneDeveloperTest::TearDown();
        // Null when SetUp ended before Tuning had made the manager; then there is no segment and
        // no service to take out.
        if (resources)
        {
            resources->RemoveSegment(texts);
            frameWork.RemoveSystemService(resources);
        }
        resources.Reset();
    }
    void Tuning()
    {
        resources = new cKWPersistResourceManager();
        frameWork.AddSystemService(resources);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        const cKWPersistResourceKey key(0x6534284a, 0xe7e2c2db, 0xe9482490);
        exemplar->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(key, exemplar));
        EXPECT_TRUE(
            resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, textFactory));
        EXPECT_TRUE(resources->AddSegment(texts));
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        // One entry for each of the 16 zone kinds, with the kind as index. Every kind can do with
        // one cell except kind 1.
        std::vector<Sint32> minimum(16, 1);
        minimum[1] = 2;
        // Writes a list as a signed 32-bit array property; the type given to the variant has to
        // agree with the element type of the vector.
        const auto sizes = [set](Uint32 id, const std::vector<Sint32>& values) {
            cKWVariant value;
            value.SetArray(cKWVariant::kTypeArray | cKWVariant::kTypeSint32, values.data(),
                           static_cast<Uint32>(values.size()));
            EXPECT_TRUE(set->AddPropertyValue(id, &value, false));
        };
        sizes(0xe94825b2, minimum);
        sizes(0xe94825b3, std::vector<Sint32>(16, 12));
        SetPropertySint64Array(set, 0xe94825b4, std::vector<Sint64>(16, kZoningCost));
        SetPropertySint64Array(set, 0xe94825b5, std::vector<Sint64>(16, kRemovalCost));
        SetPropertyUint32Array(set, 0xe94825b6, std::vector<Uint32>(16, 0x5150));
        SetPropertyUint8(set, 0xe94825b7, 0x60);
    }
    // A text of the game's texts, in the base language.
    void PutText(Uint32 group, Uint32 instance, const char* text)
    {
        // Found through the segment and the text factory that Tuning registers, so it works from
        // any test body after SetUp.
        texts->Put({kKWTextResourceType, group, instance}, TextBytes(text));
    }
    // A lot of the state over the cells with a building standing on it.
    cIVYRLot* BuiltLot(const KWRect& cells, Uint8 state)
    {
        cIVYRLot* lot = nullptr;
        // The right and bottom cells of the rectangle belong to the lot, hence the added one:
        // cells 2 to 4 make a width of 3.
        EXPECT_TRUE(developer->CreateLot(cells.left, cells.top, cells.right - cells.left + 1,
                                         cells.bottom - cells.top + 1, 0, &lot));
        // Gives back the reference that came with the new lot. The pointer returned at the end is
        // therefore borrowed, and the caller must not release it.
        lot->Release();
        lot->SetBuildingTypeId(1);
        const Float32 x0 = cells.left * 16.0f, z0 = cells.top * 16.0f;
        const Float32 x1 = (cells.right + 1) * 16.0f, z1 = (cells.bottom + 1) * 16.0f;
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        // Drawn in by 2 on each side, so that the box stays clear of the neighbouring cells: a lot
        // over cells 2 and 3 spans 32 to 64, its building 34 to 62.
        building->SetBoundingBox({x0 + 2, 0, z0 + 2}, {x1 - 2, 10, z1 - 2});
        building->Init();
        EXPECT_TRUE(occupants->InsertOccupant(building, 0));
        // Remembered so that TearDown can take the building out of the manager again.
        standing.push_back(building);
        lot->SetState(state, 0, 0);
        return lot;
    }
    cIVYROccupant* Plant(Sint32 x, Sint32 z)
    {
        // The middle of the cell in world units: cell 3 gives 3 * 16 + 8 = 56.
        Float32 at[3] = {x * 16.0f + 8, 0, z * 16.0f + 8};
        return flora.PlaceFlora(1, at, false);
    }
    // Asks the real occupant manager, so it turns false once a tool has removed the occupant, even
    // while standing still holds a reference to it.
    bool Stands(cIVYROccupant* occupant)
    {
        return occupants->ContainsOccupant(occupant, true, nullptr, nullptr);
    }

    cToolView view;
    cToolCellOverlay overlay;
    cToolBuildings costs;
    cToolBudget money;
    cFakeFlora flora;
    cKWRefPtr<cIVYRDemolition> demolition;
    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
    cKWRefPtr<cTestSegment> texts{new cTestSegment(1)};
    // Holds the buildings made by BuiltLot, also those a tool has demolished in the meantime, so
    // their pointers stay valid for checks until TearDown.
    std::vector<cKWRefPtr<cVYRBuildingOccupant>> standing;
};
