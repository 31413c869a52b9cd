#pragma once

// The civic buildings' test city: the real budget, lots whose buildings the occupant manager
// finds by the lot's first cell, and a controller manager that records what it is asked.

#include "city/cVYRBuildingOccupant.h"
#include "city/cVYRLot.h"
#include "city/cVYROccupantManager.h"
#include "tests/simulation/BudgetFixture.h"
#include "tests/simulation/FireProtectionFixture.h"
#include "tests/simulation/LotListIteratorDefaults.h"

#include <map>

// Buildings by the first cell of their lot.
class cCivicLotBuildings : public cVYROccupantManager
{
public:
    cIVYROccupant* FindOccupantInCellRectOfType(const Sint32* minimum, const Sint32*,
                                                Uint32) override
    {
        const auto it = at.find({minimum[0], minimum[1]});
        return it != at.end() ? it->second.get() : nullptr;
    }
    std::map<std::pair<Sint32, Sint32>, cKWRefPtr<cVYRBuildingOccupant>> at;
};

// Walks the lots in their order.
class cCivicLotIterator final : public cLotListIteratorDefaults
{
public:
    explicit cCivicLotIterator(const cVYRLotRefList& lots) : mLots(lots) {}
    bool Next(cIVYRLot*& out) override
    {
        if (mNext >= mLots.size())
            return false;
        out = mLots[mNext++];
        return true;
    }
    void Rewind() override { mNext = 0; }
    void Destroy() override { delete this; }

private:
    const cVYRLotRefList& mLots;
    size_t mNext = 0;
};

// The lots, which also know the lot of each building.
class cCivicLots : public cFakeLotMap
{
public:
    cIVYRLotListIterator* NewLotIterator() override { return new cCivicLotIterator(lots); }
    cIVYRLot* GetLotAtOccupant(cIVYROccupant* occupant) const override
    {
        const auto it = of.find(occupant);
        return it == of.end() ? nullptr : it->second;
    }
    std::map<cIVYROccupant*, cIVYRLot*> of;
};

class cCivicTest : public cBudgetTest
{
protected:
    void SetUp() override
    {
        cBudgetTest::SetUp();
        city->subsystems[kVYRSubsystemLotManager] = &civicLots;
        city->subsystems[kVYRSubsystemOccupantManager] = &civicBuildings;
        city->subsystems[kVYRSubsystemAutomataControllerManager] = &controllers;
        CacheCitySubsystems();
        // The fixture owns the manager: the references simulators take never free it.
        civicBuildings.AddRef();
    }
    void TearDown() override
    {
        civicLots.of.clear();
        civicLots.lots.clear();
        civicBuildings.at.clear();
        cBudgetTest::TearDown();
    }
    // A building of the type on a new lot at (x, z), known to the lots.
    cVYRBuildingOccupant& CivicBuilding(Sint32 x, Uint32 type, Uint8 size = 1, Sint32 z = 0)
    {
        cKWRefPtr<cVYRLot> lot(
            new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), size, size, 0));
        lot->SetBuildingTypeId(type);
        civicLots.lots.emplace_back(lot.get());
        cKWRefPtr<cVYRBuildingOccupant> building(new cVYRBuildingOccupant());
        building->SetBuildingKey(type);
        civicBuildings.at[{x, z}] = building;
        civicLots.of[static_cast<cIVYROccupant*>(building.get())] = lot.get();
        return *building;
    }
    cIVYRLot& LotOf(cVYRBuildingOccupant& building)
    {
        return *civicLots.of.at(static_cast<cIVYROccupant*>(&building));
    }
    // Sends the occupant message for the building to the target.
    static bool SendOccupant(cIKWMessageTarget& target, Uint32 type, cVYRBuildingOccupant& building)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(type));
        message->SetData(3, building.GetOccupantType());
        message->SetObject(2, static_cast<cIVYROccupant*>(&building));
        return target.DoMessage(message);
    }
    // The lot's state change to the state.
    static bool SendState(cIKWMessageTarget& target, cIVYRLot& lot, Uint8 state)
    {
        cKWRefPtr<cKWMessage> message(new cKWMessage(kMessageStateChanged));
        message->SetData(2, state);
        message->SetObject(2, &lot);
        return target.DoMessage(message);
    }

    cCivicLots civicLots;
    cCivicLotBuildings civicBuildings;
    cPicketRecorder controllers;
};
