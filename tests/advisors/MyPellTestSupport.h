/*
 * Answers what an avatar's dispatch asks of its surroundings from plain public fields, and keeps
 * what the dispatch sends back. The city hands out the subsystems a test has registered; the
 * traffic simulator lends one route finder whose answers are queued in advance. Messages go the
 * other way, to the owner, which turns notifications into notes to be read afterwards. Building
 * types, lots and residents follow the same pattern: set the fields first, then let the code under
 * test ask.
 */
#pragma once

// A city of square cells and an avatar stand-in that records what its dispatch tells it.

#include "advisors/avatars/dispatch/cIVYRMyPellDispatch.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/simulation/ResidentialStandIn.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/simulation/cTestBuildingDevelopmentSimulator.h"
#include "tests/simulation/cTestTrafficSimulator.h"

#include <vector>

class cPellTestCity : public cStartCity
{
public:
    Sint32 GetCellCountX() const override { return cells; }
    Sint32 GetCellCountZ() const override { return cells; }
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        // The first entry for a slot wins, so a second one pushed for the same slot stays hidden
        // behind it. A null pointer registered here is returned as it is, without asking the base
        // city.
        for (const auto& [slot, subsystem] : subsystems)
            if (slot == which)
                return subsystem;
        return cStartCity::GetSubsystem(which);
    }
    Sint32 cells = 64;
    // Borrowed pointers: each subsystem has to outlive its entry.
    std::vector<std::pair<eVYRCitySubsystem, cIVYRCitySubsystem*>> subsystems;
};

struct sPellNote
{
    Uint32 id = 0;
    Uint32 oldValue = 0;
    Uint32 newValue = 0;
};

class cPellTestOwner : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWMessageTargetIID && iid != kKWUnknownIID)
            return false;
        *out = static_cast<cIKWMessageTarget*>(this);
        return true;
    }
    // Nothing is counted and Release deletes nothing, so the owner can be a plain member or local.
    // Whoever keeps a pointer to it must let go before it is destroyed.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Data slots 1, 2 and 3 become id, old value and new value. Messages of other types leave
        // no note, yet are still answered with true.
        if (message->GetType() == kNotificationMessageTypeID)
            notes.push_back({message->GetData(1), message->GetData(2), message->GetData(3)});
        return true;
    }
    // The last note of that id; an empty one when there is none.
    sPellNote Last(Uint32 id) const
    {
        // Walks backwards so that the newest note wins: with ids 7, 9, 7 noted, a search for 7
        // stops at the third. The empty result has id 0, so the id tells a missing note from one
        // whose values are zero.
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->id == id)
                return *it;
        return {};
    }
    std::vector<sPellNote> notes;
};

#include "simulation/cIVYRTrafficSimulator.h"
#include "simulation/traffic/cIVYRTrafficPathFinder.h"
#include "tests/city/StandIn.h"

// A route finder that answers what the test gives it and notes what it was asked.
class cPellRouteFinder : public cStandIn<cIVYRTrafficPathFinder>
{
public:
    void SetFlags(Uint32 mask) override { flags |= mask; }
    void ClearFlags(Uint32 mask) override { flags &= ~mask; }
    void ClearAllFlags() override { flags = 0; }
    void SetStepsOut(cVYRTrafficRouteSteps* out) override { steps = out; }
    void SetSearchKind(Uint32 kind) override { searchKind = kind; }
    void AddCategories(Uint8 mask) override { categories |= mask; }
    void RemoveCategories(Uint8 mask) override { categories &= ~mask; }
    void ClearCategories() override { categories = 0; }
    void AllowTravelTypes(Uint16 mask, bool) override { modes |= mask; }
    void DisallowTravelTypes(Uint16 mask) override { modes &= ~mask; }
    void ClearTravelTypes() override { modes = 0; }
    void SetStartCostTable(const Float32*) override {}
    void SetCost(Float32) override {}
    void SetTripCount(Uint32) override {}
    void SetOrigin(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override
    {
        origin = {x0, z0, x1, z1};
    }
    void SetDestination(Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1) override
    {
        destination = {x0, z0, x1, z1};
    }
    void SetTimeBudget(Uint32) override {}
    void CancelResume() override {}
    Uint32 FindPath() override
    {
        ++searches;
        // Answers are used up from the front, and an empty queue gives 0. With results {0, 1} the
        // first call returns 0 and adds no steps, the second returns 1 and adds the route, and the
        // third returns 0 again.
        const Uint32 result = results.empty() ? 0 : results.front();
        if (!results.empty())
            results.erase(results.begin());
        // The steps are appended to the list given to SetStepsOut, which must still exist by now.
        // Neither that list nor route is cleared here, so a second answer of 1 adds the same steps
        // again.
        if (result == 1 && steps)
            steps->insert(steps->end(), route.begin(), route.end());
        return result;
    }
    Uint32 GetAssignedTrips() const override { return 0; }
    Float32 GetCost() const override { return 0.0f; }
    Float32 GetScaledCost() const override { return cost; }
    void GetResultCell(Uint32& x, Uint32& z) const override
    {
        x = resultX;
        z = resultZ;
    }
    Uint32 GetResultTravelType() const override { return 0; }
    void ApplyTripsToTraffic(Uint32) override {}
    bool IsRouteStillValid() override { return true; }
    void Reset() override {}
    void BuildPathRecord(std::vector<Uint8>&, Uint32&) override {}

    Uint32 flags = 0;
    Uint32 searchKind = 0;
    Uint8 categories = 0;
    Uint16 modes = 0;
    // Empty until the setter is first called, then four values in the order x0, z0, x1, z1.
    std::vector<Sint32> origin;
    std::vector<Sint32> destination;
    std::vector<Uint32> results;
    cVYRTrafficRouteSteps route;
    cVYRTrafficRouteSteps* steps = nullptr;
    Float32 cost = 0.0f;
    Uint32 resultX = 0;
    Uint32 resultZ = 0;
    int searches = 0;
};

class cPellTraffic : public cStandIn<cTestTrafficSimulator>
{
public:
    bool CreatePathFinder(cIVYRTrafficPathFinder** out) override
    {
        *out = &finder;
        // Every caller gets the same finder, so its flags, queued results and search count are
        // shared, and a test reaches them through the field. The reference added here is the
        // caller's to release.
        finder.AddRef();
        return true;
    }
    Uint32 GetLotValue(cIVYRLot*, Uint32) const override { return 0; }
    Sint32 GetLotTrafficFigure(cIVYRLot*, Uint32) const override { return 0; }
    void SetLotTrafficFigure(cIVYRLot*, Uint32, Sint32) override {}
    void GetTripClassShares(Uint32, Float32 (&)[3]) const override {}
    Float32 GetFreightRate() const override { return 0.0f; }
    cPellRouteFinder finder;
};

#include "city/cIVYRBuildingOccupant.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"

#include <map>

// Building types by key, each with only a purpose.
class cPellBuildingTypes : public cStandIn<cTestBuildingDevelopmentSimulator>
{
public:
    const sVYRBuildingRecord* FindBuildingRecord(Uint32 key) const override
    {
        const auto it = records.find(key);
        return it == records.end() ? nullptr : &it->second;
    }
    Uint32 GetDemandId(Uint32, Uint32) const override { return 0; }
    void ReleaseConstructionResources(Uint16) override {}
    cIVYRGrowthDeveloper* GetDeveloper(Uint32 key) const override
    {
        const auto it = developers.find(key);
        return it == developers.end() ? nullptr : it->second;
    }
    // The building becomes a finished one of a type with that purpose.
    void Finish(cIVYRBuildingOccupant& building, Uint32 purpose)
    {
        // The key follows from the purpose, for example purpose 3 gives 0x103, so buildings
        // finished with the same purpose share one record. The record is stored before the
        // building takes its key, so a lookup by that key already finds it.
        const Uint32 key = 0x100 + purpose;
        records[key].purpose = purpose;
        building.SetBuildingKey(key);
        building.SetCompletion(1.0f);
    }
    std::map<Uint32, sVYRBuildingRecord> records;
    std::map<Uint32, cIVYRGrowthDeveloper*> developers;
};

#include "simulation/cIVYRZoneDeveloper.h"
#include "tests/simulation/WrappedLot.h"

// A lot whose wealth and jobs by wealth the test sets.
class cPellLot final : public cWrappedLot
{
public:
    using cWrappedLot::cWrappedLot;
    Uint8 GetLevel() const override { return level; }
    Float32 GetTrafficFigure(Uint32 wealth) const override
    {
        return wealth < 4 ? jobs[wealth] : 0.0f;
    }
    // The wrapped lot's cells until the test gives its own.
    void GetCellRect(Sint32& x1, Sint32& z1, Sint32& x2, Sint32& z2) const override
    {
        // A rect that is not empty needs all four values, in the order x1, z1, x2, z2, since they
        // are read without a further check.
        if (rect.empty())
            return cWrappedLot::GetCellRect(x1, z1, x2, z2);
        x1 = rect[0];
        z1 = rect[1];
        x2 = rect[2];
        z2 = rect[3];
    }
    Uint8 level = 2;
    Float32 jobs[4] = {0.0f, 5.0f, 5.0f, 5.0f};
    std::vector<Sint32> rect;
};

// Every building and every place stands on the one lot.
class cPellLots final : public cStandIn<cZoneDeveloperDefaults>
{
public:
    // Searches by cell, rectangle or neighbourhood find nothing here. The lookups by occupant and
    // by position lead to the lot; they ignore their argument and add no reference.
    cIVYRLot* GetLot(Sint32, Sint32, bool) const override { return nullptr; }
    Uint32 GetLotsInRect(cVYRLotRefList&, Sint32, Sint32, Sint32, Sint32, bool) const override
    {
        return 0;
    }
    Uint32 GetNeighbourLots(cIVYRLot*, Uint32, cVYRLotRefList&) const override { return 0; }
    bool GetRectNeighbourStrip(const KWRect&, Uint32, KWRect&) const override { return false; }
    cIVYRLot* GetLotAtOccupant(cIVYROccupant*) const override { return shown.get(); }
    cIVYRLot* GetLotAtPosition(const Float32 (&)[3]) const override { return shown.get(); }
    // The city's own lot behind it, for its state and condition.
    cKWRefPtr<cVYRLot> lot{new cVYRLot()};
    // Has to be declared after lot: members are built in order of declaration, and this one is
    // made from lot's pointer.
    cKWRefPtr<cPellLot> shown{new cPellLot(lot.get())};
};

#include "city/cIVYRZurGrid.h"
#include "simulation/cIVYRResidentialSimulator.h"

// Quotients, ages and newcomers' ages as the test sets them; notes the wealth it was asked for.
class cPellResidents final : public cResidentialStandIn
{
public:
    Float32 GetEQAt(Sint32, Sint32, Uint32 wealth) const override
    {
        asked = wealth;
        return first;
    }
    Float32 GetHQAt(Sint32, Sint32, Uint32) const override { return second; }
    // Returns the caller's own variable without writing to it, so the value the caller put there
    // comes back as the share.
    Float32* GetWorkforceShare(Float32& out, Sint32, Sint32) override { return &out; }
    cIVYRZurGridUint8* GetAgeGrid() const override { return ages; }
    Uint8 GetNewcomerAge(Uint32 wealth) override { return wealth < 4 ? newcomerAges[wealth] : 0; }
    Uint8 GetLifeExpectancy(Sint32, Sint32) override { return lifeExpectancy; }
    Float32 first = 0.0f;
    Uint8 lifeExpectancy = 0;
    Float32 second = 0.0f;
    mutable Uint32 asked = 0;
    cIVYRZurGridUint8* ages = nullptr;
    Uint8 newcomerAges[4] = {};
};
