#pragma once

#include "simulation/cIVYRBuildingDevelopmentSimulator.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cBuildingDevelopmentSimulatorDefaults : public cIVYRBuildingDevelopmentSimulator
{
public:
    cIVYRBuildingOccupant* PlaceBuilding(Uint32, const Float32 (&)[3], Sint32) override
    {
        return nullptr;
    }
    // The count goes in as the room in the array and comes out as the number of ids written. The
    // array is not touched, so it may be null.
    Uint32 GetBuildingIds(Uint32* array, Uint32& count) const override
    {
        (void)array;
        // A caller that passed room for 10 would otherwise take ten unset entries for ids.
        count = 0;
        return 0;
    }
    cIVYROccupant* PlaceFoundation(Uint32, Uint32, const Float32 (&)[3], Float32, Float32, Uint32,
                                   Float32) override
    {
        return nullptr;
    }
    cIVYRGrowthDeveloper* GetDeveloperFor(Uint32 purpose, Uint32 wealth) const override
    {
        return GetDeveloper(GetDemandId(purpose, wealth));
    }
    // A reference cannot be null, so an unknown id gets a shared blank record. The id stays
    // unknown afterwards, whereas the real simulator adds a record for it.
    const sVYRBuildingRecord& GetBuildingRecord(Uint32 id) override
    {
        // Static, so that the returned reference stays valid after the call.
        static const sVYRBuildingRecord empty;
        const sVYRBuildingRecord* record = FindBuildingRecord(id);
        return record ? *record : empty;
    }
    Uint8 MakePurposeWealthCode(Uint32 purpose, Uint32 wealth) const override
    {
        // The added 1 keeps 0 free for an empty grid cell: purpose 2 at wealth 2 gives 11, and
        // purpose 0 at wealth 0 gives 1. Wealth has to stay within 0 to 3, since purpose 1 at
        // wealth 4 would give 9, the code of purpose 2 at wealth 0.
        return static_cast<Uint8>(purpose * 4 + wealth + 1);
    }
    // Null and not an empty list, so a caller has to check before walking it.
    const std::vector<cKWRefPtr<cIVYROccupant>>* GetTrackedOccupants() const override
    {
        return nullptr;
    }
    // The reason is left as the caller set it, so a refusal from here carries no reason.
    bool CheckDevelopmentSite(const sVYRDevelopmentSiteRequest&, Uint32&) const override
    {
        return false;
    }
    cIVYRBuildingOccupant* PlaceBuildingForRequest(const sVYRDevelopmentSiteRequest&) override
    {
        return nullptr;
    }
    bool CanPlaceBuildingAt(Uint32, Sint32, Sint32) override { return false; }
    bool PlaceBuildingAtCell(Uint32, Sint32, Sint32, Sint32) override { return false; }
    bool InsertBuilding(cIVYRBuildingOccupant*) override { return false; }
    Uint32 NoOperation(Uint32, Uint32) override { return 0; }
    Sint64 GetBuildingInt64Property(cIVYROccupant*) const override { return 0; }
    // The vector is not cleared: ids already in it stay.
    void ListBuildingIds(std::vector<Uint32>&) const override {}
    void ListFamilyIds(std::vector<Uint32>&) const override {}
    bool GetBuildingKey(Uint32, cKWPersistResourceKey&) const override { return false; }
    bool IsBuildingId(Uint32) const override { return false; }
    bool IsBuildingOrFamilyId(Uint32) const override { return false; }
    // The predicate is never called.
    Uint32 ListBuildingIdsIf(bool (*)(Uint32), std::vector<Uint32>&) const override { return 0; }
    // The vector keeps its contents, just as the real simulator leaves it for an id it does not
    // know.
    Uint32 GetFamilyMembers(std::vector<Uint32>&, Uint32) const override { return 0; }
    Uint32 AppendFamilyMembers(std::vector<Uint32>&, Uint32) const override { return 0; }
    bool IsInFamily(Uint32, Uint32) const override { return false; }
    Uint32 ListFoundationExemplarIds(std::vector<Uint32>&) const override { return 0; }
    // On false the key is left unwritten, so the caller must test the result before using it.
    bool GetFoundationExemplarKey(Uint32, cKWPersistResourceKey&) const override { return false; }
    bool RemoveBuilding(cIVYRBuildingOccupant*) override { return false; }
    bool SetUpFromFoundationExemplar(cIKWUnknown*, Uint32) override { return false; }
    Uint32 ListType21ExemplarIds(std::vector<Uint32>&) const override { return 0; }
    bool GetType21ExemplarKey(Uint32, cKWPersistResourceKey&) const override { return false; }
    bool SetUpFromType21Exemplar(cIKWUnknown*, Uint32) override { return false; }
    Uint32 GetWealthOfDemandId(Uint32) const override { return 0; }
    cIVYRGrowthDeveloper* GetDeveloper(Uint32) const override { return nullptr; }
    // Null differs from the real simulator after Shutdown, which still returns a registry, only an
    // empty one.
    const cVYRGrowthDeveloperRegistry* GetDeveloperRegistry() const override { return nullptr; }
    cIVYRTractDeveloper* GetTractDeveloper() const override { return nullptr; }
    cIVYRLotDeveloper* GetLotDeveloper() const override { return nullptr; }
    const cIKWString& GetBuildingDescription(Uint32) override { return _EmptyName(); }
    const cIKWString& GetBuildingName(Uint32) override { return _EmptyName(); }
    bool FindBuildingRewardRecord(Uint32, Uint32 (&)[3]) const override { return false; }
    bool FindRewardRecord(Uint32, Uint32 (&)[3]) const override { return false; }
    cIVYRZurGridUint8* GetBuildingGrid() const override { return nullptr; }
    Uint8 GetPurposeWealthCode(Uint32) const override { return 0; }
    Float32 GetMaxDensity(Sint32, Uint32, Uint32) const override { return 0.0f; }
    Sint32 GetAvailableConstructionResources() const override { return 0; }
    Sint64 GetConstructionCapacity() const override { return 0; }
    // Refuses even a request for 0, in line with the 0 resources reported as available.
    bool ReserveConstructionResources(Uint16) override { return false; }
    Uint32 GetLastSuccessDay(Uint32) const override { return 0; }
    Float32 GetCityTuningFloat() const override { return 0.0f; }
    bool GetFlagA() const override { return false; }
    bool GetFlagB() const override { return false; }
    bool GetFlagC() const override { return false; }
    bool GetFlagD() const override { return false; }
    bool GetFlagE() const override { return false; }

private:
    // The operations return a reference to the string interface, so one concrete empty string has
    // to live on for them. It is made at the first call and lasts until the program ends.
    static const cIKWString& _EmptyName()
    {
        static const cPXString empty;
        return empty;
    }
};
