#pragma once

#include "simulation/cIVYROrdinanceSimulator.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"

#include <functional>
#include <map>
#include <vector>

class cIVYROrdinance;
class cKWVariant;

constexpr Uint32 kVYROrdinanceSimulatorCID = 0xa990c08e;
constexpr Uint32 kVYRMessageOrdinanceAvailable = 0xa2d1c5b9;

// Owns every ordinance of the city by id: makes them from their exemplars in a new city, offers
// and withdraws them as their tests change, enacts and repeals them with their fees, totals the
// month for the budget and answers the other simulators' questions about their effects.
class cVYROrdinanceSimulator final
    : public cVYRSimulatorFrame<cIVYROrdinanceSimulator, kVYROrdinanceSimulatorIID>
{
public:
    static constexpr Uint16 kVersion = 4;
    // The exemplar type of an ordinance's exemplar.
    static constexpr Uint32 kOrdinanceExemplarType = 0x0e;
    // Posted at the end of every monthly update.
    static constexpr Uint32 kMessageTypeZurCycleComplete = 0xc8ea5018;

    cVYROrdinanceSimulator();
    ~cVYROrdinanceSimulator() override;

    static cIKWUnknown* Create();

    bool AddOrdinance(cIVYROrdinance* ordinance) override;
    bool RemoveOrdinance(cIVYROrdinance* ordinance) override;
    bool IsOrdinanceAvailable(Uint32 id) override;
    bool IsOrdinanceOn(Uint32 id) override;
    bool CanEnactOrdinance(Uint32 id) override;
    bool SetOrdinanceAvailable(Uint32 id, bool available) override;
    Uint32 GetAvailableOrdinanceCount() override;
    Uint32 GetAvailableOrdinances(Uint32* ids, Uint32* count) override;
    bool SetOrdinanceOn(Uint32 id, bool on) override;
    Uint32 GetOnOrdinanceCount() override;
    Uint32 GetOnOrdinances(Uint32* ids, Uint32* count) override;
    bool IsOrdinanceEnabled(Uint32 id) override;
    bool SetOrdinanceEnabled(Uint32 id, bool enabled) override;
    Uint32 GetAllOrdinances(Uint32* ids, Uint32* count) override;
    Uint32 GetOrdinanceIDByName(const cIKWString& name) override;
    cIVYROrdinance* GetOrdinance(Uint32 id) override;
    cIVYROrdinance* FindOrdinanceByName(const cIKWString& name) override;
    Sint64 GetMonthlyExpenses() const override { return mMonthlyExpenses; }
    Sint64 GetMonthlyIncome() const override { return mMonthlyIncome; }
    Sint32 SumOrdinanceProperty(Uint32 propertyId, Uint32 index) override;
    Float32 MultiplyOrdinanceProperty(Uint32 propertyId, Uint32 index) override;

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 4 only.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROrdinanceSimulatorCID; }

    // The monthly update, and its form at the simulation's start.
    void OnNewMonth();
    void OnBegin();
    // Every ordinance exemplar of the resources, filed under its ordinance's id.
    void CreateOrdinances();

    Sint64 GetPendingFees() const { return mPendingFees; }
    bool IsLoaded() const { return mbLoaded; }
    size_t GetOrdinanceCount() const { return mOrdinances.size(); }

private:
    void _OnInit() override;
    void _OnShutdown() override {}
    void _Post(Uint32 type, Uint32 id, Uint32 value);
    void _Offer(Uint32 id, cIVYROrdinance& ordinance);
    // Positive amounts to the income, the others to the expenses.
    void _Book(Sint64 amount);
    std::vector<Uint32> _Ids() const;
    // The value of the property an enacted ordinance holds or inherits; null otherwise.
    static const cKWVariant* _EnactedValue(cIVYROrdinance* ordinance, Uint32 propertyId);
    Uint32 _List(Uint32* ids, Uint32* count,
                 const std::function<bool(cIVYROrdinance&)>& qualifies) const;

    bool mbLoaded = false;
    Sint64 mMonthlyExpenses = 0;
    Sint64 mMonthlyIncome = 0;
    Sint64 mPendingFees = 0;
    std::map<Uint32, cKWRefPtr<cIVYROrdinance>> mOrdinances;
};
