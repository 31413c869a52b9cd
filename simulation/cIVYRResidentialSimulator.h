#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "city/cIVYRZurGrid.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <vector>

class cIVYROccupant;

constexpr Uint32 kVYRResidentialSimulatorCID = 0x4990c013;
constexpr Uint32 kVYRResidentialSimulatorIID = 0x077ac1ee;

// Posted when a city-wide strike of the service begins (data word 1 and object 2 the first
// striking building, word 2 1) and when it ends (word 2 0, word 3 the days it lasted).
constexpr Uint32 kVYRMessageSchoolStrike = 0x077accd0;
constexpr Uint32 kVYRMessageHealthStrike = 0x077accd2;

// A school's or health building's figures, and their sums over a list of buildings.
struct sVYRServiceBuildingInfo
{
    cPXString name;
    Uint32 capacity = 0;
    Uint32 currentCapacity = 0;
    // The capacity in staff units, and the staff the current capacity asks for.
    Uint32 capacityStaff = 0;
    Uint32 staff = 0;
    Uint32 load = 0;
    Float32 level = 0.0f;
    // The funding, the line item and the monthly cost at full funding of the building's two
    // budget items.
    Float32 lineAValue = 0.0f;
    Uint32 lineAId = 0;
    Sint64 lineACost = 0;
    Float32 lineBValue = 0.0f;
    Uint32 lineBId = 0;
    Sint64 lineBCost = 0;
};

// The people of the residential buildings by wealth (1 low, 2 medium, 3 high): how many live in
// each part of the city, their age, education (EQ) and health (HQ) quotients, the schools and
// health buildings that serve them and the strikes of their staff. x and z are cells of the
// grid named; city x and z are city cells. Grids handed out without a reference stay the
// simulator's. Answers empty for whatever it does not keep.
class cIVYRResidentialSimulator : public cIVYRCitySubsystem
{
public:
    // Null for a wealth outside 1 to 3.
    virtual cIVYRZurGridUint8* GetDistanceGrid(Uint32) const = 0;
    virtual bool IsSchoolStrike() const = 0;
    virtual bool IsHealthStrike() const = 0;
    // Each ends the city-wide strike of the service, posting its end; false when none runs.
    virtual bool EndSchoolStrike() = 0;
    virtual bool EndHealthStrike() = 0;
    // The chance that a building starts striking at the next check; 1.0 during a strike.
    virtual void GetSchoolStrikeChance(Float32* out) = 0;
    virtual void GetHealthStrikeChance(Float32* out) = 0;
    // The buildings' current capacity over the population, at most 1.0.
    virtual void GetSchoolCapacityRatio(Float32* out) = 0;
    virtual void GetHealthCapacityRatio(Float32* out) = 0;
    // The sums over the listed buildings in any of the groups; answers how many were added.
    virtual Uint32 SumSchoolBuildings(sVYRServiceBuildingInfo*, const std::vector<Uint32>&) = 0;
    virtual Uint32 SumHealthBuildings(sVYRServiceBuildingInfo*, const std::vector<Uint32>&) = 0;
    // The residents the last completed pass counted.
    virtual Sint32 GetPopulation() const = 0;
    // A school's or health building's budget items set to the fundings.
    virtual void ApplyAutoFunding(cIVYROccupant*, const Float32*, const Float32*, bool) = 0;
    // The two budget items' fundings; both 1.0 without the first item.
    virtual void GetBuildingFunding(cIVYROccupant*, Float32*, Float32*, bool) = 0;
    // A new grid of the cells' resident-weighted quotients, with a reference, and its extremes.
    virtual void CreateAverageEQGrid(cIVYRZurGridFloat32** out, Float32*, Float32*) = 0;
    virtual void CreateAverageHQGrid(cIVYRZurGridFloat32** out, Float32*, Float32*) = 0;
    // The grids of the three wealths, each with a reference.
    virtual void GetEQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                            cIVYRZurGridFloat32** g3) = 0;
    virtual void GetHQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                            cIVYRZurGridFloat32** g3) = 0;
    virtual void GetResidentGrids(cIVYRZurGridUint16** g1, cIVYRZurGridUint16** g2,
                                  cIVYRZurGridUint16** g3) = 0;
    // False for a building without the service's figures.
    virtual bool GetSchoolBuildingInfo(cIVYROccupant*, sVYRServiceBuildingInfo*) = 0;
    virtual bool GetHealthBuildingInfo(cIVYROccupant*, sVYRServiceBuildingInfo*) = 0;
    // The residents a school or health building serves and the staff that asks for.
    virtual void GetBuildingStaffing(cIVYROccupant*, Uint32*, Uint32*) = 0;
    virtual Uint8 GetLifeExpectancy(Sint32, Sint32) = 0;
    virtual void GetLifeFactor(Float32* out, Sint32, Sint32) = 0;
    virtual void GetCityLifeFactor(Float32* out) = 0;
    virtual Float32 GetCityAverageEQ() const = 0;
    virtual Float32 GetCityAverageHQ() const = 0;
    virtual Uint8 GetCityLifeExpectancy() = 0;
    // At the city cell: weighted by the residents of each wealth, or of one wealth.
    virtual Float32 GetAverageEQAt(Sint32, Sint32) const = 0;
    virtual Float32 GetAverageHQAt(Sint32, Sint32) const = 0;
    virtual Float32 GetEQAt(Sint32, Sint32, Uint32) const = 0;
    virtual Float32 GetHQAt(Sint32, Sint32, Uint32) const = 0;
    virtual cIVYRZurGridFloat32* GetSchoolServiceGrid() const = 0;
    virtual cIVYRZurGridFloat32* GetHealthServiceGrid() const = 0;
    virtual cIVYRZurGridUint8* GetAgeGrid() const = 0;
    virtual Uint8 GetNewcomerAge(Uint32) = 0;
    // The least and the most educated (healthy) cell with residents, as city cells, and their
    // values; false, with every out 0, without population.
    virtual bool FindEQExtremes(Sint32*, Sint32*, Sint32*, Sint32*, Float32*, Float32*) = 0;
    virtual bool FindHQExtremes(Sint32*, Sint32*, Sint32*, Sint32*, Float32*, Float32*) = 0;
    // How far the building's effect reaches at the level, and its radius; false for a building
    // that is neither a school nor a health building.
    virtual bool GetBuildingCoverage(cIVYROccupant*, const Float32*, Float32*, Float32*) = 0;
    virtual Sint32 GetSchoolBuildingCount() const = 0;
    // Appended, each with a reference; with groups only buildings in one of them.
    virtual void GetSchoolBuildings(cVYROccupantRefList*, const std::vector<Uint32>*) = 0;
    virtual Sint32 GetHealthBuildingCount() const = 0;
    virtual void GetHealthBuildings(cVYROccupantRefList*, const std::vector<Uint32>*) = 0;
    virtual Uint32 GetMaxEQ() const = 0;
    virtual Uint32 GetMaxHQ() const = 0;
    virtual bool GetSchoolAutoFunding() const = 0;
    virtual void SetSchoolAutoFunding(bool) = 0;
    virtual bool GetHealthAutoFunding() const = 0;
    virtual void SetHealthAutoFunding(bool) = 0;
    virtual bool GetBuildingAutoFunding(cIVYROccupant*) = 0;
    virtual void SetBuildingAutoFunding(cIVYROccupant*, bool) = 0;
    // The first budget item's funding that serves the building's load.
    virtual bool FindFundingForLoad(cIVYROccupant*, Float32*) = 0;
    // The other buildings the simulator keeps, each with a reference.
    virtual void GetOtherBuildings(cVYROccupantRefList*) = 0;

    // What the lots, the demand and the region read.
    // The share of the cell's residents that travel to work, written to out; answers &out.
    virtual Float32* GetWorkforceShare(Float32& out, Sint32 x, Sint32 z) = 0;
    // The residential level grid's value at the cell, 0 to 255.
    virtual Float32 GetLevelAt(Sint32 x, Sint32 z) = 0;
    // The city's residents, and the share 0.0 to 1.0 of them that the region reads: the
    // neighbours' demand takes it as the share of these residents that can work here.
    virtual Sint32 GetTotalPopulation() const = 0;
    virtual const Float32* GetResidentialRatio() const = 0;
    // A float grid by its grid id, no reference added; null for another id.
    virtual cIVYRZurGridFloat32* GetFloatGridByID(Uint32) = 0;

    // The names the advisors know them by.
    Uint8 GetAverageLifeExpectancy() { return GetCityLifeExpectancy(); }
    Float32 GetAverageHealth() const { return GetCityAverageHQ(); }
    Float32 GetAverageEducation() const { return GetCityAverageEQ(); }
    bool FindHealthExtremes(Sint32* lowX, Sint32* lowZ, Sint32* highX, Sint32* highZ, Float32* low,
                            Float32* high)
    {
        return FindHQExtremes(lowX, lowZ, highX, highZ, low, high);
    }
    bool FindEducationExtremes(Sint32* lowX, Sint32* lowZ, Sint32* highX, Sint32* highZ,
                               Float32* low, Float32* high)
    {
        return FindEQExtremes(lowX, lowZ, highX, highZ, low, high);
    }
    void GetEducationBuildings(cVYROccupantRefList* out, const std::vector<Uint32>* groups)
    {
        GetSchoolBuildings(out, groups);
    }
    bool GetEducationBuildingInfo(cIVYROccupant* building, sVYRServiceBuildingInfo* out)
    {
        return GetSchoolBuildingInfo(building, out);
    }
    // The served residents are the sums' load, the grade sum their level.
    Uint32 GetHealthTotals(sVYRServiceBuildingInfo* out, const std::vector<Uint32>& groups)
    {
        return SumHealthBuildings(out, groups);
    }
    Uint32 GetEducationTotals(sVYRServiceBuildingInfo* out, const std::vector<Uint32>& groups)
    {
        return SumSchoolBuildings(out, groups);
    }
};
