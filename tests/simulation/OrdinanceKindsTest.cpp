#include "city/cVYRCOMDirector.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYRCivicBuildingSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRResidentialSimulator.h"
#include "simulation/ordinances/cVYROrdinanceKinds.h"
#include "tests/simulation/BudgetFixture.h"
#include "tests/simulation/LandfillDeveloperDefaults.h"
#include "tests/simulation/PoliceStandIn.h"
#include "tests/simulation/PowerStandIn.h"

#include "tests/networks/TestCityView.h"
#include "tests/simulation/ResidentialStandIn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

namespace
{

// The exemplars made here share this group and use the class id as instance, which keeps their
// keys apart.
constexpr Uint32 kKindsTestGroup = 0x4a5e3000;
constexpr Uint32 kKindsBaseProperty = 0x28ebbc39;
constexpr Uint32 kKindsFactorProperty = 0x28ebbc3a;

class cKindsLandfill : public cStandIn<cLandfillDeveloperDefaults>
{
public:
    Sint64 EstimateLevellingCost(const cPXRectBitGrid&) override { return 0; }
    Uint32 GetOccupantGroupCount(Uint32) override { return 0; }
    // Reports nothing filled, so the total and the free space are the same figure, capacity.
    void GetFill(Uint32& filled, Uint32& total) override
    {
        filled = 0;
        total = capacity;
    }
    Uint32 capacity = 0;
};

class cKindsPower : public cPowerStandIn
{
public:
    // Answers for kind 3 alone: an ordinance that asks for another kind gets 0, whatever figure
    // holds.
    Sint32 GetPlantCountOfType(Uint32 kind) const override { return kind == 3 ? figure : 0; }
    Sint32 figure = 0;
};

class cKindsPolice : public cPoliceStandIn
{
public:
    Uint32 GetStationCount() override { return stations; }
    Uint32 stations = 0;
};

class cKindsResidents : public cResidentialStandIn
{
public:
    // At factor 0.5 this adds 2500 to an amount, far more than the other figures do, so an
    // ordinance that counts the population stands out at once.
    Sint32 GetPopulation() const override { return 5000; }
    // Hands the caller's own variable back untouched, so the share stays whatever the caller put
    // there.
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
};

class cKindsCivic : public cStandIn<cIVYRCivicBuildingSimulator>
{
public:
    bool HasUniqueTag(Uint32) override { return false; }
    cVYRCivicBuildingRecord* GetBuildingRecord(Uint32 id) override
    {
        // Looks up with find because operator[] would insert an empty record, and the test that
        // expects no record to be created would then fail.
        const auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    void SetBuildingRecord(Uint32 id, const cVYRCivicBuildingRecord& record) override
    {
        records[id] = record;
    }
    Uint32 GetLandmarkCount() override { return 0; }
    std::map<Uint32, cVYRCivicBuildingRecord> records;
};

class OrdinanceKinds : public cBudgetTest
{
protected:
    void SetUp() override
    {
        cBudgetTest::SetUp();
        dated.year = 2000;
        city->subsystems[kVYRSubsystemLandfillDeveloper] = &landfill;
        city->subsystems[kVYRSubsystemPowerSimulator] = &power;
        city->subsystems[kVYRSubsystemPoliceSimulator] = &police;
        city->subsystems[kVYRSubsystemResidentialSimulator] = &residents;
        city->subsystems[kVYRSubsystemCivicBuildingSimulator] = &civic;
        // Has to follow the assignments above, since the cached pointers are taken from the table
        // as it stands at this moment.
        CacheCitySubsystems();
    }
    // The kind of the class through the game's registry, tuned by base and factor, initialised.
    cKWRefPtr<cIVYROrdinance> Kind(Uint32 classId, Sint64 base = 100, Float32 factor = 0.5f)
    {
        const cKWPersistResourceKey key{kKWExemplarType, kKindsTestGroup, classId};
        cIKWPropertyHolder* set = Exemplar(key, 0);
        SetPropertySint64(set, kKindsBaseProperty, base);
        SetPropertyFloat32(set, kKindsFactorProperty, factor);
        char name[32];
        // The class id goes into the file name, so a test that makes several kinds packs each
        // exemplar into a file of its own.
        std::snprintf(name, sizeof name, "kind%08x.dat", classId);
        Pack(true, name);
        cKWRefPtr<cIVYROrdinance> kind;
        // Not an ASSERT, which cannot be used in a function that returns a value. A class that is
        // not registered leaves kind null, and the caller gets that null back.
        EXPECT_TRUE(
            VYRGetCOMDirector().GetClassObject(classId, kVYROrdinanceSimpleCID, kind.AsPPVoid()));
        if (kind)
        {
            // The key must be set before Init, which finds the exemplar with the base and the
            // factor through it.
            kind->SetResourceKey(key);
            kind->Init();
        }
        return kind;
    }
    // Returns the line item of the department, creating the budget, the department and the item as
    // far as they are not there yet. Repeated calls with the same ids therefore reach the same
    // item, and its figures add up or are replaced there.
    cVYRLineItem* Item(Uint32 department, Uint32 id)
    {
        if (!budget)
            Budget();
        cVYRDepartmentBudget* held = budget->GetOrCreateDepartmentBudget(department, 0xaa369059);
        cVYRLineItem* item = held->GetLineItem(id);
        return item ? item : held->CreateLineItem(id, false);
    }

    cKindsLandfill landfill;
    cKindsPower power;
    cKindsPolice police;
    cKindsResidents residents;
    cKindsCivic civic;
};

TEST_F(OrdinanceKinds, EveryKindIsRegisteredUnderItsId)
{
    const Uint32 ids[] = {0xa2bf1ddc, 0xa2bf1e43, 0x00d0723d,
                          0x40d07236, 0x815b4cef, 0x22f6e80c,
                          0xa0d07129, 0x62bf1daa, 0x62bf1db9,
                          0xe0d0722e, 0x22f6e81b, 0x82b9999b,
                          0xe0d07233, 0xa2bf1de5, 0xc2f6e81f,
                          0x62f6e7cf, 0x42bf1e18, 0xc2bf1e04,
                          0x02bf1dfa, 0xc2bf1dc5, kVYROrdinanceSimpleCID};
    for (const Uint32 id : ids)
    {
        cKWRefPtr<cIVYROrdinance> kind;
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(id, kVYROrdinanceSimpleCID, kind.AsPPVoid()))
            << std::hex << id;
        cKWRefPtr<cIKWSerializableObject> record;
        ASSERT_TRUE(kind->QueryInterface(kKWSerializableObjectIID, record.AsPPVoid()));
        // Compares the id the object reports for itself with the one it was created by, which
        // catches a class registered under another's id.
        EXPECT_EQ(record->GetClassID(), id);
    }
}

TEST_F(OrdinanceKinds, MonthlyAmountsFollowTheirFigures)
{
    // Totals of -3 at base 100 and factor 0.5: the sum truncates 98.5 to 98, the product
    // truncated first gives -1 + 100.
    Item(cVYROrdinanceDepartment::kDepartment, 1)->SetIdealCost(-3);
    Item(cVYROrdinancePollution::kDepartment, 1)->SetIdealCost(-3);
    Item(cVYROrdinanceParks::kDepartment, 1)->SetIdealCost(-3);
    Item(cVYROrdinanceLineItem::kDepartment, cVYROrdinanceLineItem::kLineItem)->AddIncome(-3);
    // The two items hold -1 and -2, so the ordinance sees -3 in total: 100 - 1.5 is 98.5,
    // truncated to 98. Truncating each item's product by itself would give 0 and -1, and so 99.
    Item(cVYROrdinanceTwoLineItems::kDepartment, cVYROrdinanceTwoLineItems::kLineItemA)
        ->AddIncome(-1);
    Item(cVYROrdinanceTwoLineItems::kDepartment, cVYROrdinanceTwoLineItems::kLineItemB)
        ->AddIncome(-2);
    // Gives 100 + 1.5, which is 101 in either order of truncation, because the product is
    // positive.
    landfill.capacity = 3;
    struct sCase
    {
        Uint32 id;
        Sint64 amount;
    };
    // Amounts are at base 100 and factor 0.5. The last row is a plain kind: 100 + 5000 * 0.5 =
    // 2600. The demolishing kind stays at its base of 100.
    const sCase cases[] = {
        {cVYROrdinanceDepartment::kClassID, 99},
        {cVYROrdinancePollution::kClassID, 99},
        {cVYROrdinanceLineItem::kClassID, 98},
        {cVYROrdinanceTwoLineItems::kClassID, 98},
        {cVYROrdinanceParks::kClassID, 98},
        {cVYROrdinanceLandfill::kClassID, 101},
        // The population of 5000 counts for the plain kinds only.
        {cVYROrdinanceDemolishing::kClassID, 100},
        {0xa2bf1ddc, 2600},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIVYROrdinance> kind = Kind(c.id);
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->ComputeMonthlyAmount(), c.amount) << std::hex << c.id;
    }
}

TEST_F(OrdinanceKinds, LandfillKindNeedsCapacityAndPower)
{
    struct sCase
    {
        Uint32 capacity;
        Sint32 power;
        bool available;
    };
    // Each condition fails once alone and once together with the other, so neither can stand in
    // for the other.
    const sCase cases[] = {{0, 5, false}, {1, 0, false}, {1, 1, true}, {0, 0, false}};
    // One ordinance serves all the cases, which also shows that it asks the subsystems anew at
    // each check instead of keeping the figures from Init.
    cKWRefPtr<cIVYROrdinance> kind = Kind(cVYROrdinanceLandfill::kClassID);
    for (const sCase& c : cases)
    {
        landfill.capacity = c.capacity;
        power.figure = c.power;
        EXPECT_EQ(kind->CheckAvailability(), c.available) << c.capacity << " " << c.power;
    }
    // The references taken by Init go with Shutdown.
    EXPECT_GT(landfill.refs, 0u);
    kind->Shutdown();
    EXPECT_EQ(landfill.refs, 0u);
    EXPECT_EQ(power.refs, 0u);
}

TEST_F(OrdinanceKinds, ParksKindGoesWhenTheParksCostNothing)
{
    cVYRLineItem* parks = Item(cVYROrdinanceParks::kDepartment, 1);
    parks->SetIdealCost(50);
    cKWRefPtr<cIVYROrdinance> kind = Kind(cVYROrdinanceParks::kClassID);
    EXPECT_TRUE(kind->CheckAvailability());
    // The cost changes after Init, so the second check must read the line item again.
    parks->SetIdealCost(0);
    EXPECT_FALSE(kind->CheckAvailability());
}

TEST_F(OrdinanceKinds, PoliceKindNeedsStations)
{
    cKWRefPtr<cIVYROrdinance> kind = Kind(cVYROrdinancePolice::kClassID);
    EXPECT_FALSE(kind->CheckAvailability());
    police.stations = 2;
    EXPECT_TRUE(kind->CheckAvailability());
    // Kept until the kind is destroyed.
    kind->Shutdown();
    EXPECT_GT(police.refs, 0u);
    // Drops the last reference to the ordinance, and its destruction gives the police simulator
    // back.
    kind.Reset();
    EXPECT_EQ(police.refs, 0u);
}

TEST_F(OrdinanceKinds, SwitchingDemolishingOffMarksItsBuildingRecord)
{
    cKWRefPtr<cIVYROrdinance> kind = Kind(cVYROrdinanceDemolishing::kClassID);
    // Without a record nothing is created.
    kind->SetOn(false);
    EXPECT_TRUE(civic.records.empty());

    cVYRCivicBuildingRecord record;
    record.count = 4;
    record.text = "kept";
    civic.records[cVYROrdinanceDemolishing::kLotKind] = record;
    // Switching on must leave the status at 0; the mark belongs to switching off.
    kind->SetOn(true);
    EXPECT_EQ(civic.records[cVYROrdinanceDemolishing::kLotKind].status, 0);
    kind->SetOn(false);
    const cVYRCivicBuildingRecord& marked = civic.records[cVYROrdinanceDemolishing::kLotKind];
    EXPECT_EQ(marked.status, 1);
    // The count and the text have to survive, so the ordinance must write back the record it read
    // with just the status changed, not a fresh one.
    EXPECT_EQ(marked.count, 4);
    EXPECT_EQ(marked.text, "kept");
    EXPECT_EQ(civic.records.size(), 1u);
}

// The view's tool as the ordinance sees it.
class cToolView final : public cTestCityView
{
public:
    cVYRViewInputControl* GetCurrentInputControl() const override { return ControlOfId(tool); }
    // Notes the argument of each call and clears the tool, so a test sees how often and in which
    // way the tool was put away.
    bool PopInputControl(bool quiet) override
    {
        quietPops.push_back(quiet);
        tool = 0;
        return true;
    }
    Uint32 tool = 0;
    std::vector<bool> quietPops;
};

TEST_F(OrdinanceKinds, SwitchingDemolishingOffPutsAwayOnlyItsOwnTool)
{
    cKWRefPtr<cIVYROrdinance> kind = Kind(cVYROrdinanceDemolishing::kClassID);
    cToolView view;
    VYRSetCachedView3DWin(&view);
    // A tool that is not the ordinance's own has to stay in the player's hand.
    view.tool = 0x12345678;
    kind->SetOn(false);
    EXPECT_TRUE(view.quietPops.empty());
    view.tool = cVYROrdinanceDemolishing::kInputControl;
    kind->SetOn(true);
    EXPECT_TRUE(view.quietPops.empty()) << "switching on keeps the tool";
    kind->SetOn(false);
    EXPECT_EQ(view.quietPops, std::vector<bool>{false}) << "the tool goes, and the change is told";
    // The cached view is global while view lives on this stack frame, so it must be cleared before
    // the test returns. The checks above are EXPECTs, so a failing one still gets here.
    VYRSetCachedView3DWin(nullptr);
}

} // namespace
