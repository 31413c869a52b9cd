/*
 * Declares a city service that works through a crime cycle held in mStage and answers queries from
 * the counts, grids and incident list it keeps between steps. Residents are counted by level and
 * bucket, and job balance and two sets of curves are indexed by the same level. Placement requests
 * arrive through a nested object that passes them back to the simulator, so both act as one
 * reference-counted object.
 */
#pragma once

#include "city/cIVYRLot.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRRandomCellIterator.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRWealthRequester.h"
#include "simulation/frame/cVYRSimulatorFrame.h"
#include "util/cKWRefPtr.h"
#include "util/cPXMersenneTwister.h"
#include "util/cPXString.h"

#include <array>
#include <memory>

class cIVYRCity;
class cIVYROccupant;
class cIVYROccupantManager;
class cIVYROrdinanceSimulator;
class cIVYRPoliceSimulator;
class cVYRCrimeType;
// A forward declaration is enough for a function that returns this by value, but code that defines
// or calls _GetLotCrimeMasks needs the full type.
struct sVYRCrimeLotClasses;

// One crime committed in the last cycle.
struct sVYRCrimeIncident
{
    // Holds a counted reference, so the lot object outlives its removal from the city for as long
    // as this record exists.
    cKWRefPtr<cIVYRLot> lot;
    Uint32 typeId = 0;
    cPXString name;
    Uint32 resourceKey[3] = {};
    Uint8 handled = 0;
};

// Keeps the crime map, commits the month's crimes in six stages and places props at the scenes.
class cVYRCrimeSimulator final
    : public cVYRSimulatorFrame<cIVYRCrimeSimulator, kVYRCrimeSimulatorIID>
{
public:
    // Read accepts this version and 6, so a change to the saved layout needs a new number here and
    // a matching case in Read.
    static constexpr Uint16 kVersion = 7;
    static constexpr Uint32 kCrimeGridID = 0x89d5b895;
    static constexpr Uint32 kCrimeEffectGridID = 0x2a5ba1b3;
    // With six stages counted from 0 the last is 5, so this is the first value past them and means
    // no cycle is running.
    static constexpr Uint8 kStageWaiting = 6;
    static constexpr Uint32 kLevels = 3;
    static constexpr Uint32 kBuckets = 4;

    cVYRCrimeSimulator();
    // Defined out of line because several cKWRefPtr members point to types only forward declared
    // here, and releasing them needs the full types.
    ~cVYRCrimeSimulator() override;

    static cIKWUnknown* Create();
    // The crime code's generator, shared program-wide; reseeded to fix every draw.
    static cPXMersenneTwister& GetCrimeGenerator();

    bool QueryInterface(Uint32 iid, void** out) override;

    cIVYRZurGrid* GetCrimeGrid() override;
    Sint32 GetAverageCrime() override;
    // Reads the separate counter, not mIncidents.size(), so changing the list alone does not
    // change this answer.
    Uint32 GetCrimeCount() override { return mCrimesCommitted; }
    bool GetCrimeHotSpot(Uint8* value, Sint32* x, Sint32* z) override;
    cIKWUnknown* FindNearestAutomaton(Float32 x, Float32 y, Float32 z, Float32 radius) override;
    cIKWUnknown* FindNearestIdleBuilding(Float32 x, Float32 y, Float32 z, Float32 radius) override;
    bool GetCrimeIncidents(std::vector<sVYRCrimeIncidentInfo>& out) override;
    bool SetIncidentHandled(Uint32 index, Uint8 value) override;
    Uint8 GetIncidentHandled(Uint32 index) override;
    Uint32 GetCrimeMapKind() override { return kVYRCrimeMapKind; }

    bool DoMessage(cIKWMessage* message) override;
    bool Write(cIKWWriteStream& stream) override;
    // Versions 6 and 7; an incident count beyond the record is refused. Version 6 holds no
    // cycle in progress: its city waits for the next month's.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRCrimeSimulatorCID; }

    // The placement source's answers.
    Sint32 GetPropDensity(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2);
    Uint32 ChooseProp(const std::vector<Uint32>& candidates, Sint32 x, Sint32 z);

    Uint8 GetStage() const { return mStage; }
    Uint32 GetCriminalTotal() const { return mCriminalTotal; }
    Uint32 GetCrimesToCommit() const { return mCrimesToCommit; }
    // Returns a reference to the live row, not a copy, so later recounts show through it. The
    // level must be 0 to 2.
    const Uint32 (&GetResidentBuckets(Uint32 level) const)[kBuckets] { return mBuckets[level]; }
    Float32 GetJobBalance(Uint32 level) const { return mJobBalance[level]; }
    Sint32 GetCellSize() const { return mCellSize; }
    // The pointer carries no reference of its own; a caller that keeps it must add one.
    cIVYRZurGridUint8* GetCrimeEffectGrid() const { return mpCrimeEffectGrid; }
    // The const covers the vector and its pointers, not the incidents they point to, which stay
    // writable.
    const std::vector<std::unique_ptr<sVYRCrimeIncident>>& GetIncidents() const
    {
        return mIncidents;
    }
    const cVYRRandomCellIterator& GetCellIterator() const { return mCellIterator; }

private:
    // Has no lifetime of its own: a reference taken on it is counted on the simulator, which keeps
    // both alive.
    class cPlacementSource : public cIVYRWealthRequester
    {
    public:
        explicit cPlacementSource(cVYRCrimeSimulator& owner) : mOwner(owner) {}
        bool QueryInterface(Uint32 iid, void** out) override
        {
            return mOwner.QueryInterface(iid, out);
        }
        Uint32 AddRef() override { return mOwner.AddRef(); }
        Uint32 Release() override { return mOwner.Release(); }
        Uint32 GetRequestWeight(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2) override
        {
            const Sint32 density = mOwner.GetPropDensity(x1, z1, x2, z2);
            // Negative densities become 0 before the cast. Without the test, -3 would turn into
            // 4294967293, a huge weight, while 40 passes through as 40.
            return density > 0 ? static_cast<Uint32>(density) : 0;
        }
        Uint32 GetRequesterID() override { return 0x49a1e996; }
        bool ChoosesProps() override { return true; }
        Uint32 ChooseProp(const std::vector<Uint32>& candidates, Sint32 x, Sint32 z) override
        {
            return mOwner.ChooseProp(candidates, x, z);
        }

    private:
        // A plain reference, because a counted one would make the simulator hold itself and its
        // count could never reach zero.
        cVYRCrimeSimulator& mOwner;
    };

    void _OnInit() override;
    void _OnShutdown() override;
    void _ReadTuningValues();
    void _AdvanceStage();
    void _CountResidents();
    void _ComputeJobBalance();
    Uint32 _ComputeCriminalTotal();
    Uint32 _ComputeCrimesToCommit();
    Uint32 _PlaceCrimes(Uint32 count);
    void _DecayCrime();
    void _ComputeAverageCrime();
    void _PostMapChanged();
    void _ApplyOccupantEffect(cIVYROccupant* occupant, bool inserted);
    sVYRCrimeLotClasses _GetLotCrimeMasks(cIVYRLot* lot) const;
    Uint8 _ChooseCrime(cIVYRLot* lot);
    void _StartArson(const cVYRCrimeType& type, cIVYRLot* lot);
    void _PostCrimeCommitted(const sVYRCrimeIncident& incident);
    // The position must be an array of exactly three floats; a bare pointer does not compile.
    cIKWUnknown* _FindNearest(const Float32 (&position)[3], Float32 radius, bool automaton);

    // Built before the members below it, so its constructor may store the owner but must not call
    // into it.
    cPlacementSource mPlacementSource{*this};
    bool mbLoaded = false;
    cVYRRandomCellIterator mCellIterator;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYROrdinanceSimulator> mpOrdinance;
    cKWRefPtr<cIVYRPoliceSimulator> mpPolice;
    // Cells are bytes, so sums need a wider type and a limit before storing: 250 + 10 would wrap
    // to 4.
    cKWRefPtr<cIVYRZurGridUint8> mpCrimeGrid;
    cKWRefPtr<cIVYRZurGridUint8> mpCrimeEffectGrid;
    Uint32 mReserved[2] = {};
    Float32 mAverageCrime = 0.0f;
    std::vector<std::unique_ptr<sVYRCrimeIncident>> mIncidents;
    Uint32 mCrimesCommitted = 0;
    Sint32 mHotSpotX = 0;
    Sint32 mHotSpotZ = 0;
    // Wider than the Uint8 that GetCrimeHotSpot hands out, so it must stay within 0 to 255; 256
    // would narrow to 0.
    Sint32 mHotSpotValue = 0;
    // Starts at 1, which leaves a product unchanged.
    Float32 mOrdinanceFactor = 1.0f;
    Uint8 mStage = kStageWaiting;
    Uint32 mCriminalTotal = 0;
    Uint32 mCrimesToCommit = 0;
    Uint32 mBuckets[kLevels][kBuckets] = {};
    Float32 mJobBalance[kLevels] = {};
    // The job balance fell back to double precision once, and said so.
    bool mbWideBalanceLogged = false;
    Sint32 mCellSize = 2;
    cVYRPiecewiseLinearCurve mPropDensityCurve;
    // One curve per level, in the same order as the rows of mBuckets and the entries of
    // mJobBalance.
    std::array<cVYRPiecewiseLinearCurve, kLevels> mCriminalsPerResidentCurves;
    std::array<cVYRPiecewiseLinearCurve, kLevels> mJobBalanceCurves;
    cVYRPiecewiseLinearCurve mPreventionCurve;
    cVYRPiecewiseLinearCurve mCriminalsAtLargeCurve;
    Float32 mDecayFactor = 0.5f;
    Float32 mReleasedFactor = 1.0f;
};
