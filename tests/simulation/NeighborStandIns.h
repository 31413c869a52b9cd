/*
 * Supplies do-nothing implementations of the simulator, connection and deal interfaces, all built
 * on one template that counts references without owning anything. Queries answer 0, false, null or
 * an empty list, with a few exceptions such as a usable connection, and setters drop their values.
 * A test derives from one of the classes and overrides the calls its subject makes. The objects
 * belong to the test and must outlive whatever holds a reference to them.
 */
#pragma once

// Neighbours, connections and deals that live in the test and answer nothing; a test overrides
// what it reads. Counting never destroys them.

#include "simulation/cIVYRNeighborConnection.h"
#include "simulation/cIVYRNeighborDeal.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "tests/simulation/NeighborsSimulatorDefaults.h"

template <typename tInterface>
class cCountedStandIn : public tInterface
{
public:
    // The out pointer is not written, so a caller may look at it only after a true result.
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    // Stops at 0. One release too many would otherwise wrap the unsigned count to 4294967295.
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    // Open to the test, which can check that its subject gave back the references it took.
    Uint32 refs = 0;
};

class cNeighborsStandIn : public cCountedStandIn<cNeighborsSimulatorDefaults>
{
public:
    // Both report success, so code that stops when a simulator fails to start can go on.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool ConfirmNeighborConnection(Uint32, Sint32, Sint32, Uint32) override { return false; }
    void AddConnection(Uint32, Sint32, Sint32, bool) override {}
    void RemoveConnection(Uint32, Sint32, Sint32) override {}
    void RemoveConnectionsAtOccupant(cIVYROccupant*) override {}
    void RemoveConnectionsOfKind(Uint32) override {}
    bool HasConnection(Uint32, Sint32, Sint32) override { return false; }
    cIVYRNeighborConnection* FindConnection(Uint32, Sint32, Sint32) override { return nullptr; }
    cIVYRRegionalCity* GetNeighborCityAt(Sint32, Sint32) override { return nullptr; }
    cIVYRNeighborConnection* GetMirrorConnection(cIVYRNeighborConnection*) override
    {
        return nullptr;
    }
    cIVYRNeighborConnection* FindMirrorConnection(Uint32, Sint32, Sint32) override
    {
        return nullptr;
    }
    cIVYRNeighborConnection* FindConnectionToCity(Uint32, cIVYRRegionalCity*) override
    {
        return nullptr;
    }
    // The list is emptied, not merely left alone, so a caller that reuses one list does not see
    // entries from an earlier call.
    void GetConnections(cVYRNeighborConnectionList& out) override { out.clear(); }
    void GetConnectionsOfKind(Uint32, cVYRNeighborConnectionList& out) override { out.clear(); }
    void GetConnectionsOfKindToCity(Uint32, cIVYRRegionalCity*,
                                    cVYRNeighborConnectionList& out) override
    {
        out.clear();
    }
    void GetConnectionsToCity(cIVYRRegionalCity*, cVYRNeighborConnectionList& out) override
    {
        out.clear();
    }
    void GetNeighborCities(cVYRRegionalCityList& out, bool) override { out.clear(); }
    void GetTransportNeighborCities(cVYRRegionalCityList& out, bool) override { out.clear(); }
    void GetTransportReachableCities(cVYRRegionalCityList& out, bool) override { out.clear(); }
    cIVYRNeighborConnection* FindDealConnection(Uint32, cIVYRRegionalCity*) override
    {
        return nullptr;
    }
    // The result is set to null as well as reported as failed, so a caller that tests only the
    // pointer also sees that no deal was made. The out argument itself must not be null.
    bool CreateDeal(Uint32, cIVYRRegionalCity*, cIVYRNeighborDeal** out) override
    {
        *out = nullptr;
        return false;
    }
    void ProposeDeals(cVYRNeighborDealList& out, bool) override { out.clear(); }
    // Refuses the deal and takes no reference, so refs on the deal stays as it was.
    bool AddDeal(cIVYRNeighborDeal*) override { return false; }
    void SetDealsSuspended(bool) override {}
    void GetDeals(cVYRNeighborDealList& out) override { out.clear(); }
    void GetDealsOfTypeWithCity(Uint32, cIVYRRegionalCity*, cVYRNeighborDealList& out) override
    {
        out.clear();
    }
    void GetDealsOfType(Uint32, cVYRNeighborDealList& out) override { out.clear(); }
    void MarkDealsDirty() override {}
    Sint64 GetMonthlyDealIncome() const override { return 0; }
    Sint64 GetMonthlyDealExpense() const override { return 0; }
    void UpdateRegionalResourceRecord(cIVYRCity*) override {}
    Float64 ComputeDealPrice(Uint32, Float64, cIVYRRegionalCity*) override { return 0.0; }
    Float64 GetAvailableDealQuantity(Uint32, cIVYRRegionalCity*) override { return 0.0; }
    cIKWExemplar* GetTuningExemplar() override { return nullptr; }
    // Cells come back unchanged, as if both cities shared one grid: (5, 7) gives (5, 7). The
    // inputs are taken by value, so a caller may pass the same variables as input and output.
    void TranslateFromNeighbor(cIVYRRegionalCity*, Sint32 x, Sint32 z, Sint32& outX,
                               Sint32& outZ) override
    {
        outX = x;
        outZ = z;
    }
};

class cConnectionStandIn : public cCountedStandIn<cIVYRNeighborConnection>
{
public:
    cIKWPropertyHolder* GetPropertyHolder() override { return nullptr; }
    cIVYRLotTripSource* GetTripSource() override { return nullptr; }
    Uint32 GetKind() const override { return 0; }
    void GetCell(Sint32& x, Sint32& z) const override { x = z = 0; }
    // The cell is written even though the answer is false, so a caller that ignores the result
    // reads (0, 0) and not an uninitialised value.
    bool GetInsideCell(Sint32& x, Sint32& z) const override
    {
        x = z = 0;
        return false;
    }
    void GetNeighborTile(Sint32& x, Sint32& z) const override { x = z = 0; }
    cIVYRRegionalCity* GetNeighborCity() const override { return nullptr; }
    void UpdateNeighborTile(cIVYRRegionalCity*) override {}
    bool IsClaimed() const override { return false; }
    void SetClaimed(bool) override {}
    // Usable by default, unlike the other flags here, so code that skips unusable connections
    // still looks at this one. SetUsable(false) does not change that; a test that needs an
    // unusable connection overrides this method.
    bool IsUsable() const override { return true; }
    void SetUsable(bool) override {}
};

// No setter here is remembered: after SetQuantity(10) the quantity still reads 0. A test that
// needs a value to last overrides both the setter and the getter.
class cDealStandIn : public cCountedStandIn<cIVYRNeighborDeal>
{
public:
    void SetOwnTile(Sint32, Sint32) override {}
    void GetOwnTile(Sint32& x, Sint32& z) const override { x = z = 0; }
    void SetPartnerTile(Sint32, Sint32) override {}
    void GetPartnerTile(Sint32& x, Sint32& z) const override { x = z = 0; }
    cIVYRRegionalCity* GetPartnerCity() const override { return nullptr; }
    Uint32 GetDealType() const override { return 0; }
    void SetDealType(Uint32) override {}
    Sint32 GetQuantity() const override { return 0; }
    void SetQuantity(Sint32) override {}
    Sint32 GetValueC() const override { return 0; }
    void SetValueC(Sint32) override {}
    Sint32 GetValueD() const override { return 0; }
    void SetValueD(Sint32) override {}
    Sint32 GetValueA() const override { return 0; }
    void SetValueA(Sint32) override {}
    Sint32 GetValueB() const override { return 0; }
    void SetValueB(Sint32) override {}
    Sint32 GetDelivered() const override { return 0; }
    void SetDelivered(Sint32) override {}
    Sint64 GetMonthlyAmount() const override { return 0; }
    void RecomputeMonthlyAmount() override {}
    // The caller's date is left as it was, in contrast to the tiles, which are set to 0. Code
    // under test sees whatever the date held before the call.
    void GetStartDate(cIPXDate&) const override {}
    void SetStartDate(const cIPXDate&) override {}
    void GetEndDate(cIPXDate&) const override {}
    void SetEndDate(const cIPXDate&) override {}
    void GetLastUpdateDate(cIPXDate&) const override {}
    void SetLastUpdateDate(const cIPXDate&) override {}
    void GetNoticeDate(cIPXDate&) const override {}
    void SetNoticeDate(const cIPXDate&) override {}
    void CopyFrom(const cIVYRNeighborDeal*) override {}
    void Validate() override {}
    void Cancel() override {}
    bool Activate() override { return false; }
    Uint32 GetFlags() const override { return 0; }
    // Returns false, and GetFlags keeps answering 0 afterwards.
    bool SetFlags(Uint32, bool) override { return false; }
    // False even for an empty mask, where a real test of the form (flags & mask) == mask would say
    // true.
    bool HasAllFlags(Uint32) const override { return false; }
    bool HasAnyFlag(Uint32) const override { return false; }
    // As with CreateDeal on the simulator, the out pointer is cleared along with the failure, so
    // it must point somewhere.
    bool CreateMirror(cIVYRNeighborDeal** out, bool) override
    {
        *out = nullptr;
        return false;
    }
    Sint32 GetQuantityStep() const override { return 0; }
    void SetQuantityStep(Sint32) override {}
    Sint32 GetLargeStep() const override { return 0; }
    void SetLargeStep(Sint32) override {}
    Sint32 GetPendingQuantity() const override { return 0; }
    void SetPendingQuantity(Sint32) override {}
    Sint32 GetPendingStep() const override { return 0; }
    void SetPendingStep(Sint32) override {}
};
