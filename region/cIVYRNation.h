#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cIVYRRegion;

constexpr Uint32 kVYRNationCID = 0xc9dc0477;
constexpr Uint32 kVYRNationIID = 0x89d2c366;
// Asks the nation to look at its regions again. No data.
constexpr Uint32 kVYRMessageRefreshTutorialRegions = 0xac3b3fa6;

// The regions of the game, the current one among them, the tutorial regions and the nation-wide
// tuning curves over the simulation calendar. Folders come with a trailing '/'.
class cIVYRNation : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void GetRegionsFolder(cIKWString& out) const = 0;
    virtual Uint32 GetRegionCount() const = 0;
    virtual Sint32 GetCurrentRegionIndex() const = 0;
    // Without a reference; null when the index names no region.
    virtual cIVYRRegion* GetCurrentRegion() const = 0;
    // The current region is closed and the new one opened; the same index changes nothing, and
    // an index that names no region is refused.
    virtual void SetCurrentRegion(Sint32 index) = 0;
    // The region whose name the preferences remember.
    virtual bool FindRememberedRegion(Sint32& index) const = 0;
    virtual cIVYRRegion* GetRegion(Sint32 index) const = 0;
    // The region's files and folder go; a neighbour becomes current. A bad index, or the last
    // region, is refused.
    virtual void DeleteRegion(Sint32 index) = 0;
    // A new region folder under a unique name; the new region's index, -1 when none was made.
    virtual Sint32 AddNewRegion(const cIKWString& name) = 0;
    virtual void InstallTutorialRegions() = 0;
    virtual void GetDownloadsFolder(cIKWString& out) const = 0;
    // The curve of the id (else of id 0) at the months since January 2000 of the simulation
    // calendar, plus the open city's offset for its difficulty level.
    virtual Float32 GetTuningValue(Uint32 curveId) = 0;
    // The region's base demand for a development type.
    virtual Float32 GetRegionalDemand(Uint32 type) = 0;
};

// The game's nation, without a reference; null while there is none.
inline cIVYRNation*& VYRNationSlot()
{
    static cIVYRNation* nation = nullptr;
    return nation;
}
