/*
 * Declares the city's police as one object with two bases, the police interface and the protection
 * simulator. Days, months, inserted and removed occupants, coverage cycles and messages arrive
 * through overridden callbacks. The figures are held in members, and the getters written out here
 * hand them over without working anything out. Station and coverage state such as mStations,
 * mbOnStrike and mpCoverageGrid is inherited, while jails, prisoners, arrests and crimes are kept
 * in this class. As a dispatch source the class answers for cars; helicopters have the separate
 * source it holds.
 */
#pragma once

#include "city/cVYRLinearCurve.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "simulation/dispatch/VYRDispatchUnits.h"
#include "simulation/protection/cVYRProtectionSimulator.h"

// Two names are enough here, since the header uses these types through pointers, references and a
// smart pointer. The destructor is defined out of line, where the helicopter source can be a
// complete type when its pointer is let go.
class cVYRPoliceHelicopterDispatchSource;
struct sVYRBudgetItem;

// The police: the coverage of its stations and of the cars sent out, weakened by funding and
// strikes; the monthly station strikes; arrests from the crimes reported, the prisoners spread
// over the jails and their jailbreaks; the helicopter source it owns.
class cVYRPoliceSimulator final : public cIVYRPoliceSimulator, public cVYRProtectionSimulator
{
public:
    // kept apart from kHelicopterVersion although both are 8 now: raising this one must not move
    // the version from which a record holds the helicopter source, or records of version 8 would
    // be read wrongly.
    static constexpr Uint16 kVersion = 8;
    // Records from this version on hold the helicopter source.
    static constexpr Uint16 kHelicopterVersion = 8;
    // The item types tell the two kinds of building apart: _FindItem and _BuildingFunding take one
    // as an argument, so the same lookup can serve stations and jails.
    static constexpr Uint32 kStationItemType = 0x0a567baa;
    static constexpr Uint32 kJailItemType = 0xea56768a;
    // Stations and jails have a department each. The jails' one is held in mpJailDepartment, the
    // other is inherited.
    static constexpr Uint32 kDepartmentID = 0xa2963983;
    static constexpr Uint32 kJailDepartmentID = 0xa2963984;
    // The group is also that of the tract developer's tuning; the instance tells the two exemplars
    // apart.
    static constexpr Uint32 kTuningGroup = 0xe7e2c2db;
    static constexpr Uint32 kTuningInstance = 0x28dfcf89;

    cVYRPoliceSimulator();
    ~cVYRPoliceSimulator() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    // AddRef steps the same count that ReleaseOf works on, so both must keep going through mRefs.
    Uint32 AddRef() override { return ++mRefs.count; }
    Uint32 Release() override { return mRefs.ReleaseOf(this); }
    bool Init() override;
    bool Shutdown() override;

    // A bare pointer: no reference is added for the caller, who must not release it. The same
    // holds for GetJailDepartment.
    cIVYRZurGridUint8* GetCoverageGrid() override { return mpCoverageGrid.get(); }
    cVYRDepartmentBudget* GetDepartment() override
    {
        // The qualified name picks the inherited version; a plain GetDepartment() would call this
        // override again without end.
        return cVYRProtectionSimulator::GetDepartment();
    }
    bool GetStationBudget(cIVYROccupant* station, Uint32* cost, Float32* localFunding) override;
    bool SetStationFunding(cIVYROccupant* station, Float32 value) override;
    cVYRDepartmentBudget* GetJailDepartment() override { return mpJailDepartment.get(); }
    bool IsOnStrike() override { return mbOnStrike; }
    Float32* GetStrikeChance(Float32* out) override;
    bool StrikeBegin(cIVYROccupant* cause) override;
    bool StrikeEnd() override;
    Uint32 GetStrikeStartDay() override { return mStrikeStartDay; }
    Uint32 GetStrikeDays() override;
    Uint32 GetStrikingStations(cVYROccupantRefList& out) override;
    bool IsStationOnStrike(cIVYROccupant* station) override;
    Float32 GetAverageCoverage() override { return mAverageCoverage; }
    // A reference to the member and not a copy: it shows later changes and must not outlive the
    // simulator.
    const Float32& GetCoveredFraction() override { return mCoveredFraction; }
    bool GetRadiusForValue(cIVYROccupant* station, const Float32* share, Float32* radius,
                           Float32* maxRadius) override;
    Uint32 GetPoliceStations(cVYROccupantRefList& out) override;
    bool IsStation(cIVYROccupant* building) override;
    Float32 GetDispatchRadius(cIVYROccupant* station) override;
    Uint32 GetStationCount() override { return static_cast<Uint32>(mStations.size()); }
    Float32* GetStationStrength(Float32* out, cIVYROccupant* station) override;
    Uint32 GetTotalUnits() override;
    Uint32 TakeCriminalsAtLarge() override;
    Uint32 GetJailCapacity(cIVYROccupant* jail) override;
    Sint32 GetTotalJailCapacity() override { return mJailCapacity; }
    Sint32 GetPrisonersInJails() override { return mPrisonersInJails; }
    Sint32 GetPrisoners() override { return mPrisoners; }
    Uint32 GetJails(cVYROccupantRefList& out) override;
    bool IsJail(cIVYROccupant* building) override;
    // Reads mLastArrests, not mArrests, which GetArrests below answers.
    Sint32 GetLastArrests() override { return mLastArrests; }
    Uint32 GetJailCount() override { return static_cast<Uint32>(mJails.size()); }
    Float32* GetJailFullness(Float32* out) override;
    Sint32 GetJailUpkeep(cIVYROccupant* jail) override;
    void EndPeriod() override;
    bool IsJailbreakActive(cIVYROccupant* jail) override;
    bool JailbreakBegin(cIVYROccupant* jail) override;
    bool JailbreakEnd(cIVYROccupant* jail) override;
    bool GetJailbreakJails(cVYROccupantRefList& out) override;
    Uint32 GetStationArrests(cIVYROccupant* station) override;
    Uint32 GetStationCrimes(cIVYROccupant* station) override;
    bool GetStationFunding(cIVYROccupant* station, Float32* cost, Float32* funding) override;
    // The same member as GetCriminalsAtLarge below, here as part of an overridden interface.
    Sint32 GetCriminalCount() override { return mCriminalsAtLarge; }

    // Must agree with GetDispatchSourceType below: both name the police car, so a helicopter
    // request is refused here.
    bool HandlesType(Uint32 type) override { return type == kVYRDispatchTypePoliceCar; }
    bool GetStationUnits(cIVYROccupant* station, Uint32* mask, Uint32* first,
                         Uint32* count) override;
    // The arrays are taken by reference with their length in the type, so a caller cannot pass one
    // of fewer than three elements.
    bool GetDispatchParameters(cIVYROccupant* station, Uint32* group, Uint32 (&extra)[3],
                               Uint32* flags, Float32 (&target)[3]) override;

    void OnNewDay(Uint32 dayNumber) override;
    void OnNewMonth() override;
    void OccupantInserted(cIVYROccupant* occupant) override;
    void OccupantRemoved(cIVYROccupant* occupant) override;
    void BuildingStateChanged(cIVYROccupant* occupant) override;
    void SetAvailableUnits(cIVYROccupant* station, Uint32 mask) override;
    bool GetStationCost(cIVYROccupant* station, Uint32* cost) override;
    bool GetDispatchCoverage(cIVYROccupant* station, VYRCoverageInfo& info) override;
    Uint32 GetDispatchSourceType() override { return kVYRDispatchTypePoliceCar; }
    bool GetStationCoverage(cIVYROccupant* station, VYRCoverageInfo& info) override;
    void SetFirstUnitID(cIVYROccupant* station, Uint32 id) override;
    // Nothing is done cell by cell; the class has CoverageCycleComplete for the end of a cycle.
    void CellCoverageRefreshed(Sint32, Sint32, Uint32) override {}
    void CoverageCycleComplete() override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRPoliceSimulatorCID; }

    cVYRPoliceHelicopterDispatchSource* GetHelicopterSource() const
    {
        // Borrowed, and null while no source is held.
        return mpHelicopterSource.get();
    }
    // The generator of the strike, jailbreak and escape draws.
    cPXRandom& GetRandom() { return mRandom; }
    // The monthly check of one station; true when its strike began or ended.
    bool UpdateStationStrike(cIVYROccupant* station);
    // Spreads the prisoners over the jails in proportion to their capacity.
    void RecomputeJailPopulation();
    // Turns a crime at the city cell into an arrest or a criminal at large.
    void CrimeCommittedAt(Sint32 cellX, Sint32 cellZ);

    // Tuning, as loaded.
    Sint32 GetArrestThreshold() const { return mArrestThreshold; }
    Float32 GetJailOverflowFactor() const { return mJailOverflowFactor; }
    Sint32 GetMaxStrikeDays() const { return mMaxStrikeDays; }
    Float32 GetJailbreakEscapeMin() const { return mJailbreakEscapeMin; }
    Float32 GetJailbreakEscapeMax() const { return mJailbreakEscapeMax; }
    // From here on the getters read counters and not tuning. They start at 0 and change with the
    // crimes.
    Sint32 GetCrimes() const { return mCrimes; }
    Sint32 GetArrests() const { return mArrests; }
    Sint32 GetCriminalsAtLarge() const { return mCriminalsAtLarge; }

private:
    void _LoadTuning();
    bool _FindItem(cIVYROccupant* building, Uint32 type, sVYRBudgetItem& out) const;
    Float32 _BuildingFunding(cIVYROccupant* building, Uint32 type) const;
    Float32 _JailFactor(cIVYROccupant* jail) const;
    cIKWUnknown* _Self();
    sVYRStrikeRules _StrikeRules() const;
    void _SetController(const char* name, cIVYROccupant* at, bool add);
    void _JailInserted(cIVYROccupant* jail);
    bool _JailRemoved(cIVYROccupant* jail);
    void _CrimeCommitted(cIKWMessage* message);
    // The change is signed and wider than the Sint32 counts, so a large one arrives whole:
    // 2,000,000,000 plus 2,000,000,000 is past the Sint32 limit of 2,147,483,647 but fits here.
    void _AddJailPrisoners(Sint64 change);

    bool mbInitialised = false;
    sVYRShutdownRefCount mRefs;
    // Members are destroyed in reverse order, so this source goes before mRefs: a reference to the
    // simulator let go at that point still finds the count.
    cKWRefPtr<cVYRPoliceHelicopterDispatchSource> mpHelicopterSource;
    cKWRefPtr<cIVYRCitySubsystem> mpCrimeSimulator;
    cKWRefPtr<cVYRDepartmentBudget> mpJailDepartment;
    cVYROccupantRefList mJails;
    // The counts start at 0, so the getters have a defined answer before anything is read or
    // counted.
    Sint32 mJailCapacity = 0;
    Sint32 mPrisonersInJails = 0;
    Sint32 mPrisoners = 0;
    Sint32 mLastArrests = 0;
    Sint32 mLastCrimes = 0;
    Sint32 mArrests = 0;
    Sint32 mCrimes = 0;
    Sint32 mCriminalsAtLarge = 0;
    cVYROccupantRefList mBookedJails;
    // Tuning values are mixed in with the running state from here on; the numbers stay 0 until
    // they are loaded.
    Float32 mJailOverflowFactor = 0.0f;
    cVYRPiecewiseLinearCurve mStationStrengthCurve;
    cVYRPiecewiseLinearCurve mJailCapacityCurve;
    Float32 mDepartmentFundingValue = 0.0f;
    Float32 mPrisonerReleaseRate = 0.0f;
    Float32 mStrikeStrengthFactor = 0.0f;
    Sint32 mMaxStrikeDays = 0;
    Float32 mStrikeEndFunding = 0.0f;
    cVYRPiecewiseLinearCurve mStrikeChanceCurve;
    Sint32 mArrestThreshold = 0;
    cVYRPiecewiseLinearCurve mJailbreakChanceCurve;
    Float32 mJailbreakEscapeMin = 0.0f;
    Float32 mJailbreakEscapeMax = 0.0f;
    Float32 mJailbreakEndFullness = 0.0f;
    // A list, as jailbreaks begin and end jail by jail and several can go on together.
    cVYROccupantRefList mJailbreaks;
};
