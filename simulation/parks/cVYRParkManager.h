#pragma once

#include "city/cVYRLinearCurve.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "simulation/parks/cIVYRParkManager.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"

class cIVYRBudgetSimulator;
class cIVYROccupant;
class cVYRDepartmentBudget;

constexpr Uint32 kVYRParkManagerCID = 0xaa3fe6bc;
// A zoo's animals got out: data word 1 the park manager, object 2 the zoo.
constexpr Uint32 kMessageTypeZooEscape = 0xaa667ce2;

// Books the city's park buildings into the parks department of the budget, runs their lots down
// while the parks are underfunded, and now and then lets the animals out of a zoo.
class cVYRParkManager final : public cVYRSimulatorFrame<cIVYRParkManager, kVYRParkManagerIID>
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Uint32 kParksDepartment = 0x8a4260a6;
    static constexpr Uint32 kParkGroup = 0x1006;
    static constexpr Uint32 kZooGroup = 0x1702;
    static constexpr Uint32 kExpensePurpose = 0xca639989;
    static constexpr Uint8 kConditionRunDown = 2;

    cVYRParkManager();
    ~cVYRParkManager() override;

    static cIKWUnknown* Create();

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Version 2 only.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRParkManagerCID; }

    void OnInsertOccupant(cIVYROccupant* occupant);
    void OnRemoveOccupant(cIVYROccupant* occupant);
    void OnNewMonth();
    void TriggerZooEscape();

    const cVYROccupantRefList& GetParks() const { return mParks; }
    const cVYROccupantRefList& GetZoos() const { return mZoos; }
    bool AreParksRunDown() const { return mbParksRunDown; }
    Float32 GetFundingThreshold() const { return mFundingThreshold; }
    const cVYRPiecewiseLinearCurve& GetEscapeCurve() const { return mEscapeCurve; }
    cPXMersenneTwister& GetRandom() { return mRandom; }
    cVYRDepartmentBudget* GetDepartment() const { return mpDepartment.get(); }

private:
    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuning();
    void _SetParkLots(Uint8 condition);

    bool mbTuningLoaded = false;
    bool mbParksRunDown = false;
    cVYROccupantRefList mParks;
    cVYROccupantRefList mZoos;
    cKWRefPtr<cIVYRBudgetSimulator> mpBudget;
    cKWRefPtr<cVYRDepartmentBudget> mpDepartment;
    Float32 mFundingThreshold = 0.25f;
    cVYRPiecewiseLinearCurve mEscapeCurve;
    cPXMersenneTwister mRandom{cPXMersenneTwister::kSeedFromClock};
};
