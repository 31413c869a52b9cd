/*
 * Gives the van its look and driving style once the base vehicle's template resolves, and saves
 * and loads its record. The model choice asks the city's situation manager first, then compares
 * the police and crime grids at the van's cell, and falls back to a random draw. Write and Read
 * wrap the vehicle's own record and must keep the same field order.
 */
#include "automata/vehicles/cVYRGetawayVan.h"
#include "automata/VYRAutomataGlobals.h"
#include "automata/cIVYRCitySituationManager.h"
#include "automata/vehicles/VYRRecklessDriving.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "simulation/cIVYRCrimeSimulator.h"
#include "simulation/cIVYRPoliceSimulator.h"
#include "util/cPXMersenneTwister.h"

namespace
{

constexpr Uint16 kGetawayVanVersion = 3;

} // namespace

cIKWUnknown* cVYRGetawayVan::Create()
{
    return static_cast<cIVYRAutomaton*>(new cVYRGetawayVan());
}

Uint32 cVYRGetawayVan::ChooseModel() const
{
    cIVYRCity* city = VYRGetCity();
    const auto* situations =
        city ? static_cast<cIVYRCitySituationManager*>(city->GetCitySituationManager()) : nullptr;
    if (situations &&
        situations->GetCurrentTarget() == const_cast<cVYRGetawayVan*>(this)->GetOccupant())
        return kVYRGetawayVanModelB;
    auto* police = city ? static_cast<cIVYRPoliceSimulator*>(city->GetPoliceSimulator()) : nullptr;
    auto* crime = city ? static_cast<cIVYRCrimeSimulator*>(city->GetCrimeSimulator()) : nullptr;
    if (police && crime)
    {
        // The grids are indexed by 16-unit cells, so a position of 100 falls in cell 6. The cast
        // cuts toward zero.
        const Sint32 x = static_cast<Sint32>(mPosition[0] / 16.0f);
        const Sint32 z = static_cast<Sint32>(mPosition[2] / 16.0f);
        const cIVYRZurGridUint8* coverage = police->GetCoverageGrid();
        // The crime simulator keeps its grid in bytes.
        const auto* crimes = static_cast<const cIVYRZurGridUint8*>(crime->GetCrimeGrid());
        if (coverage && crimes && city->IsCellInCity(x, z))
        {
            const Uint8 p = coverage->GetValue(x, z);
            const Uint8 c = crimes->GetValue(x, z);
            // A tie goes to B: coverage 40 against crime 40 gives B, 41 against 40 gives A.
            return p > 0 && p > c ? kVYRGetawayVanModelA : kVYRGetawayVanModelB;
        }
    }
    // Reached when a simulator or grid is missing, or when the cell lies outside the city.
    return VYRGetAutomataRandom().Next() < 0x7fffffff ? kVYRGetawayVanModelB : kVYRGetawayVanModelA;
}

bool cVYRGetawayVan::ResolveTemplate()
{
    if (!cVYRVehicle::ResolveTemplate())
        return false;
    const Uint32 model = ChooseModel();
    VYRBeginRecklessDriving(*this);
    VYRAttachCriminalModel(*this, model);
    return true;
}

bool cVYRGetawayVan::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kGetawayVanVersion);
    if (!cVYRVehicle::Write(stream))
        return false;
    // Read expects these two trailing values, so leaving one out would shift whatever is read
    // after the van.
    VYRWriteBool(stream, false);
    stream.WriteSint32(0);
    return !stream.IsFailed();
}

bool cVYRGetawayVan::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // Only an exact version match is accepted, before any of the vehicle's part is read.
    if (!stream.ReadUint16(&version) || version != kGetawayVanVersion)
        return false;
    if (!cVYRVehicle::Read(stream))
        return false;
    bool unusedFlag = false;
    Sint32 unusedValue = 0;
    return !VYRReadBool(stream, unusedFlag).IsFailed() && stream.ReadSint32(&unusedValue);
}
