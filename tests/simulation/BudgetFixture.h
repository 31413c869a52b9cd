#pragma once

// The budget simulator of a small test city: its tuning exemplar packed into a file, a driver
// with a settable date, stand-ins for the ordinances and the neighbour deals, the history
// warehouse and a recorder of what the simulator and its departments post.

#include "framework/cKWLuaExtensionRegistry.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPropertyHolder.h"
#include "simulation/budget/cVYRBudgetSimulator.h"
#include "simulation/budget/cVYRDepartmentBudget.h"
#include "simulation/budget/cVYRLineItem.h"
#include "simulation/cIVYROrdinanceSimulator.h"
#include "tests/simulation/DemandSimulatorFixture.h"
#include "tests/simulation/OrdinanceSimulatorDefaults.h"

#include <vector>

constexpr cKWPersistResourceKey kTestBudgetTuningKey{0x6534284a, 0xe7e2c2db, 0x0bff6824};

// The date the driver answers, month 1 to 12.
class cDatedDriver : public cSubscribingSimulator
{
public:
    void GetDateParts(Uint32* y, Uint32* m, Uint32*, Uint32*, Uint32*) const override
    {
        if (y)
            *y = year;
        if (m)
            *m = month;
    }
    Uint32 year = 10;
    Uint32 month = 3;
};

class cFakeOrdinances : public cStandIn<cOrdinanceSimulatorDefaults>
{
public:
    Float32 MultiplyOrdinanceProperty(Uint32 id, Uint32) override
    {
        const auto it = products.find(id);
        return it == products.end() ? 1.0f : it->second;
    }
    Sint32 SumOrdinanceProperty(Uint32, Uint32) override { return 0; }
    Sint64 GetMonthlyIncome() const override { return income; }
    Sint64 GetMonthlyExpenses() const override { return expense; }

    std::map<Uint32, Float32> products;
    Sint64 income = 0;
    Sint64 expense = 0;
};

class cDealingNeighbors : public cFakeNeighbors
{
public:
    Sint64 GetMonthlyDealIncome() const override { return income; }
    Sint64 GetMonthlyDealExpense() const override { return expense; }
    Sint64 income = 0;
    Sint64 expense = 0;
};

// Every message of the types it is added for, in order.
class cBudgetRecorder : public cIKWMessageTarget
{
public:
    struct sPosted
    {
        Uint32 type;
        Uint32 words[4];
        cIKWUnknown* object2;
    };
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        posted.push_back(
            {message->GetType(),
             {message->GetData1(), message->GetData2(), message->GetData3(), message->GetData4()},
             message->GetObject2()});
        return true;
    }
    size_t Count(Uint32 type) const
    {
        return static_cast<size_t>(std::count_if(
            posted.begin(), posted.end(), [type](const sPosted& p) { return p.type == type; }));
    }
    std::vector<sPosted> posted;
};

// A property set of its own, as an occupant's budget items live in.
class cTestHolder : public cKWPropertyHolder
{
public:
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    Uint32 refs = 0;
};

class cBudgetTest : public cDemandSimulatorTest
{
protected:
    static constexpr Uint32 kRecorded[] = {
        kVYRMessageFundsChanged,
        kVYRMessageBondIssued,
        kVYRMessageBondFinished,
        kVYRMessageEndGameForBudgetFailure,
        kVYRMessageBudgetGroupChanged,
        kMessageTypeFundingPercentageChanged,
        kMessageTypeIdealMonthlyFundingChanged,
        kVYRMessageBudgetForOccupantChanged,
    };

    void SetUp() override
    {
        cDemandSimulatorTest::SetUp();
        Framework().AddSystemService(extensions);
        extensions->Init();
        city->subsystems[kVYRSubsystemSimulator] = &dated;
        city->subsystems[kVYRSubsystemOrdinanceSimulator] = &ordinances;
        city->subsystems[kVYRSubsystemNeighborsSimulator] = &deals;
        CacheCitySubsystems();
        for (Uint32 type : kRecorded)
            messages->AddTarget(&posts, type);
    }
    void TearDown() override
    {
        if (budget)
            budget->Shutdown();
        budget.Reset();
        for (Uint32 type : kRecorded)
            messages->RemoveTarget(&posts, type);
        extensions->Shutdown();
        Framework().RemoveSystemService(extensions);
        cDemandSimulatorTest::TearDown();
    }

    // The tuning exemplar for the next Budget(), with starting funds and default rates for
    // every difficulty.
    cIKWPropertyHolder* Tuning()
    {
        if (!tuning)
        {
            tuning = Exemplar(kTestBudgetTuningKey, 0);
            SetPropertySint64Array(tuning, 0x6a9c7718, {50000, 20000, 10000});
            SetPropertyFloat32Array(tuning, 0x0c032488, {9.0f, 10.0f, 11.0f});
        }
        return tuning;
    }
    // The simulator over the packed tuning, initialised; the queue delivered and forgotten.
    cVYRBudgetSimulator& Budget(bool withTuning = true)
    {
        if (withTuning)
            Tuning();
        Pack();
        budget = new cVYRBudgetSimulator();
        city->subsystems[kVYRSubsystemBudgetSimulator] = budget.get();
        CacheCitySubsystems();
        budget->Init();
        Deliver();
        return *budget;
    }
    // Delivers the queue and answers what was posted since the last call.
    std::vector<cBudgetRecorder::sPosted> Deliver()
    {
        posts.posted.clear();
        messages->ProcessQueue(1000000);
        return posts.posted;
    }
    bool SendBudget(Uint32 type, Uint32 word1 = 0, const void* pointer2 = nullptr)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
        message->SetData1(word1);
        if (pointer2)
            message->SetDataPointer(2, pointer2);
        return budget->DoMessage(message);
    }
    // The new month of the driver's date, booked.
    void NewMonth(Uint32 month, Uint32 year)
    {
        dated.month = month;
        dated.year = year;
        SendBudget(kVYRMessageZurNewMonth);
    }
    // An occupant's budget items in the five arrays; shorter arrays are left short.
    void Items(cIKWPropertyHolder* holder, const std::vector<Uint32>& departments,
               const std::vector<Uint32>& lineItems, const std::vector<Uint32>& purposes,
               const std::vector<Sint64>& costs, const std::vector<Float32>& percentages)
    {
        SetPropertyUint32Array(holder, kVYRBudgetItemDepartments, departments);
        if (!lineItems.empty())
            SetPropertyUint32Array(holder, kVYRBudgetItemLineItems, lineItems);
        if (!purposes.empty())
            SetPropertyUint32Array(holder, kVYRBudgetItemPurposes, purposes);
        if (!costs.empty())
            SetPropertySint64Array(holder, kVYRBudgetItemCosts, costs);
        if (!percentages.empty())
            SetPropertyFloat32Array(holder, kVYRBudgetItemPercentages, percentages);
    }

    cDatedDriver dated;
    cFakeOrdinances ordinances;
    cDealingNeighbors deals;
    cBudgetRecorder posts;
    cIKWPropertyHolder* tuning = nullptr;
    cKWRefPtr<cVYRBudgetSimulator> budget;
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
};
