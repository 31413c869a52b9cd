#pragma once

#include "simulation/cIVYRResidentialSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cResidentialSimulatorDefaults : public cIVYRResidentialSimulator
{
public:
    // Returns a count of 0 and leaves the sum as it was, without resetting it.
    Uint32 SumSchoolBuildings(sVYRServiceBuildingInfo*, const std::vector<Uint32>&) override
    {
        return 0;
    }
    Uint32 SumHealthBuildings(sVYRServiceBuildingInfo*, const std::vector<Uint32>&) override
    {
        return 0;
    }
    // The grid pointer is cleared, but the two Float32 results are not written.
    void CreateAverageEQGrid(cIVYRZurGridFloat32** out, Float32*, Float32*) override
    {
        *out = nullptr;
    }
    void CreateAverageHQGrid(cIVYRZurGridFloat32** out, Float32*, Float32*) override
    {
        *out = nullptr;
    }
    // Writes through all three pointers, so none of them may be null.
    void GetEQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                    cIVYRZurGridFloat32** g3) override
    {
        *g1 = *g2 = *g3 = nullptr;
    }
    void GetHQGrids(cIVYRZurGridFloat32** g1, cIVYRZurGridFloat32** g2,
                    cIVYRZurGridFloat32** g3) override
    {
        *g1 = *g2 = *g3 = nullptr;
    }
    void GetResidentGrids(cIVYRZurGridUint16** g1, cIVYRZurGridUint16** g2,
                          cIVYRZurGridUint16** g3) override
    {
        *g1 = *g2 = *g3 = nullptr;
    }
    // On false none of the six results is written.
    bool FindEQExtremes(Sint32*, Sint32*, Sint32*, Sint32*, Float32*, Float32*) override
    {
        return false;
    }
    bool FindHQExtremes(Sint32*, Sint32*, Sint32*, Sint32*, Float32*, Float32*) override
    {
        return false;
    }
    // False stands for a building without coverage; reach and radius keep the caller's values.
    bool GetBuildingCoverage(cIVYROccupant*, const Float32*, Float32*, Float32*) override
    {
        return false;
    }
    cIVYRZurGridUint8* GetDistanceGrid(Uint32) const override { return nullptr; }
    bool IsSchoolStrike() const override { return false; }
    bool IsHealthStrike() const override { return false; }
    bool EndSchoolStrike() override { return false; }
    bool EndHealthStrike() override { return false; }
    // The chances and ratios are written, unlike the funding and staffing results further down.
    void GetSchoolStrikeChance(Float32* out) override { *out = 0.0f; }
    void GetHealthStrikeChance(Float32* out) override { *out = 0.0f; }
    void GetSchoolCapacityRatio(Float32* out) override { *out = 0.0f; }
    void GetHealthCapacityRatio(Float32* out) override { *out = 0.0f; }
    Sint32 GetPopulation() const override { return 0; }
    void ApplyAutoFunding(cIVYROccupant*, const Float32*, const Float32*, bool) override {}
    // Leaves both values alone, so the caller reads back whatever it put there.
    void GetBuildingFunding(cIVYROccupant*, Float32*, Float32*, bool) override {}
    bool GetSchoolBuildingInfo(cIVYROccupant*, sVYRServiceBuildingInfo*) override { return false; }
    bool GetHealthBuildingInfo(cIVYROccupant*, sVYRServiceBuildingInfo*) override { return false; }
    void GetBuildingStaffing(cIVYROccupant*, Uint32*, Uint32*) override {}
    Uint8 GetLifeExpectancy(Sint32, Sint32) override { return 0; }
    void GetLifeFactor(Float32* out, Sint32, Sint32) override { *out = 0.0f; }
    void GetCityLifeFactor(Float32* out) override { *out = 0.0f; }
    Float32 GetCityAverageEQ() const override { return 0.0f; }
    Float32 GetCityAverageHQ() const override { return 0.0f; }
    Uint8 GetCityLifeExpectancy() override { return 0; }
    Float32 GetAverageEQAt(Sint32, Sint32) const override { return 0.0f; }
    Float32 GetAverageHQAt(Sint32, Sint32) const override { return 0.0f; }
    Float32 GetEQAt(Sint32, Sint32, Uint32) const override { return 0.0f; }
    Float32 GetHQAt(Sint32, Sint32, Uint32) const override { return 0.0f; }
    cIVYRZurGridFloat32* GetSchoolServiceGrid() const override { return nullptr; }
    cIVYRZurGridFloat32* GetHealthServiceGrid() const override { return nullptr; }
    cIVYRZurGridUint8* GetAgeGrid() const override { return nullptr; }
    Uint8 GetNewcomerAge(Uint32) override { return 0; }
    Sint32 GetSchoolBuildingCount() const override { return 0; }
    // The list is not emptied; entries it already holds stay.
    void GetSchoolBuildings(cVYROccupantRefList*, const std::vector<Uint32>*) override {}
    Sint32 GetHealthBuildingCount() const override { return 0; }
    void GetHealthBuildings(cVYROccupantRefList*, const std::vector<Uint32>*) override {}
    // The only numbers here that are not zero, equal to the limit at which the service tests see
    // quotients clamped.
    Uint32 GetMaxEQ() const override { return 200; }
    Uint32 GetMaxHQ() const override { return 200; }
    bool GetSchoolAutoFunding() const override { return false; }
    // The value is dropped: the getter says false even after a call with true.
    void SetSchoolAutoFunding(bool) override {}
    bool GetHealthAutoFunding() const override { return false; }
    void SetHealthAutoFunding(bool) override {}
    bool GetBuildingAutoFunding(cIVYROccupant*) override { return false; }
    void SetBuildingAutoFunding(cIVYROccupant*, bool) override {}
    bool FindFundingForLoad(cIVYROccupant*, Float32*) override { return false; }
    void GetOtherBuildings(cVYROccupantRefList*) override {}
    Sint32 GetTotalPopulation() const override { return GetPopulation(); }
    cIVYRZurGridFloat32* GetFloatGridByID(Uint32) override { return nullptr; }
};
