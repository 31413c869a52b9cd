#pragma once

#include "city/cIVYRCitySubsystem.h"
#include "util/PXTypes.h"

#include <vector>

class cIVYRGrowthDeveloper;

constexpr Uint32 kVYRTractDeveloperCID = 0x2990c142;
constexpr Uint32 kVYRTractDeveloperIID = 0xa818ed1b;

// One tract of a growth developer that the building development simulator hands over, with the
// highest growth stage it allows there. The developer is borrowed, not counted.
struct sVYRDevelopmentRequest
{
    cIVYRGrowthDeveloper* developer = nullptr;
    Sint32 x = 0;
    Sint32 z = 0;
    Uint8 maximumStage = 0;
};

// The tract developer, as the building development simulator and the style panel ask it: it
// builds, vacates and fills the lots of one tract, and keeps the city's building styles (style
// ids are occupant group ids; 0x2000 to 0x2003 are the panel's four).
class cIVYRTractDeveloper : public cIVYRCitySubsystem
{
public:
    // The capacity developed; results receive the result codes of the attempts.
    virtual Sint32 DevelopTract(const sVYRDevelopmentRequest* request,
                                std::vector<Sint32>* results, bool* hasOpenLots) = 0;
    // The summed capacity of the buildings vacated.
    virtual Sint32 VacateTract(const sVYRDevelopmentRequest* request) = 0;
    virtual void DistributeTractOccupancy(const sVYRDevelopmentRequest* request) = 0;
    // The style that grows now; 0 without styles.
    virtual Uint32 GetActiveStyle() const = 0;
    virtual std::vector<Uint32>* GetStyles() = 0;
    // Keeps pointing at the current style when the new list still holds it.
    virtual void SetStyles(const std::vector<Uint32>& styles) = 0;
    // False while the styles grow one at a time, in turn.
    virtual bool GetUseAllStylesAtOnce() const = 0;
    virtual void SetUseAllStylesAtOnce(bool all) = 0;
    virtual Sint32 GetYearsBetweenStyleChanges() const = 0;
    virtual void SetYearsBetweenStyleChanges(Sint32 years) = 0;
};
