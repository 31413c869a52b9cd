#pragma once

#include "util/PXTypes.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <vector>

class cIKWString;
class cIVYRCity;
class cIVYRNeighborConnection;
class cIVYRNeighborDeal;

constexpr Uint32 kVYRRegionalCityCID = 0x6a037c24;
constexpr Uint32 kVYRRegionalCityIID = 0x69d2be1d;

// A tutorial id that names no tutorial.
constexpr Uint32 kVYRNoTutorialID = 0xffffffff;

// What the summary record holds: two texts of kVYRSummaryTextSize bytes, then the difficulty.
constexpr Uint32 kVYRSummaryTextSize = 512;
struct sVYRRegionalCitySummary
{
    char cityName[kVYRSummaryTextSize];
    char mayorName[kVYRSummaryTextSize];
    Sint32 difficulty;
};
static_assert(sizeof(sVYRRegionalCitySummary) == 1028);

// A point of a neighbour connection at the loaded city's edge, in the city's cell grid.
struct sVYRConnectionPoint
{
    Uint32 connectionType;
    Sint32 x;
    Sint32 z;
    bool fromNeighbor;
};

struct sVYRPortPoint
{
    Float32 x;
    Float32 y;
    Float32 z;
};

using cVYRNeighborDealList = std::vector<cKWRefPtr<cIVYRNeighborDeal>>;
using cVYRConnectionRefList = std::vector<cKWRefPtr<cIVYRNeighborConnection>>;

// The region's record of one city tile: where it lies, which save file holds the city, its names
// and figures, its neighbour deals and connections, and the values it shares with its
// neighbours. Strings are copied both ways.
class cIVYRRegionalCity : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void GetLocation(Sint32& x, Sint32& z) const = 0;
    // With moveDeals the deals and connections follow the city.
    virtual void SetLocation(Sint32 x, Sint32 z, bool moveDeals) = 0;
    virtual void GetSize(Sint32& x, Sint32& z) const = 0;
    virtual void SetSize(Sint32 x, Sint32 z) = 0;
    // 0 for a developer type it shares nothing of.
    virtual Sint32 GetSharedValue(Uint32 type) = 0;
    virtual Sint32 GetPopulation() const = 0;
    virtual Sint32 GetCommercialJobs() const = 0;
    virtual Sint32 GetIndustrialJobs() const = 0;
    virtual const Float32* GetResidentialRatio() const = 0;
    virtual Uint8 GetAuraFlag() const = 0;
    virtual Sint32 GetDifficulty() const = 0;
    // 7.0 for a type outside the twelve taxed ones.
    virtual Float32 GetTaxRate(Uint32 type) const = 0;
    // What neighbours have used of the type, else what it shares.
    virtual Sint32 GetUsedValue(Uint32 type) = 0;
    // The limit less the used value, never below 0.
    virtual Sint32 GetAvailableValue(Uint32 type) = 0;
    virtual void AddUsedValue(Uint32 type, Float32 delta) = 0;
    // The names the advisors know them by: the stored demand value and the projected one.
    Sint32 GetDemandValue(Uint32 demandId) { return GetSharedValue(demandId); }
    Sint32 GetProjectedDemandValue(Uint32 demandId) { return GetUsedValue(demandId); }
    // Without a reference; null when none matches.
    virtual cIVYRNeighborConnection* FindConnection(Uint32 type, Sint32 x, Sint32 z) = 0;
    virtual void GetConnections(cVYRConnectionRefList& out) = 0;
    virtual void AddConnectionPoint(cIVYRNeighborConnection* connection, bool fromNeighbor) = 0;
    // Adds the connection to the stored ones, once, or takes every entry of it out.
    virtual void RegisterConnection(cIVYRNeighborConnection* connection, bool add) = 0;
    virtual void GetSummary(sVYRRegionalCitySummary& out) const = 0;
    virtual void UpdateFromCity(cIVYRCity* city) = 0;
    virtual void SetSummary(const sVYRRegionalCitySummary& summary) = 0;
    virtual void SetUpNewCity(cIVYRCity* city) = 0;
    virtual Uint32 GetCityID() const = 0;
    virtual void SetCityID(Uint32 id) = 0;
    virtual bool GetAuxIntegerPairA(Sint32& first, Sint32& second) const = 0;
    virtual bool GetAuxIntegerPairB(Sint32& first, Sint32& second) const = 0;
    virtual void GetFilePath(cIKWString& out) const = 0;
    virtual void SetFilePath(const cIKWString& path) = 0;
    virtual void GetCityName(cIKWString& out) const = 0;
    virtual void SetCityName(const cIKWString& name) = 0;
    virtual void GetMayorName(cIKWString& out) const = 0;
    virtual void SetMayorName(const cIKWString& name) = 0;
    virtual void GetAuxTextA(cIKWString& out) const = 0;
    virtual void SetAuxTextA(const cIKWString& text) = 0;
    virtual void GetAuxTextB(cIKWString& out) const = 0;
    virtual void SetAuxTextB(const cIKWString& text) = 0;
    virtual Uint32 GetAuxValue() const = 0;
    virtual void SetAuxValue(Uint32 value) = 0;
    virtual bool IsEstablished() const = 0;
    virtual void SetEstablished(Uint8 established) = 0;
    virtual void GetAuxFloatPair(Float32& first, Float32& second) const = 0;
    virtual void SetAuxFloatPair(Float32 first, Float32 second) = 0;
    virtual Float32 GetAuxFloat() const = 0;
    virtual void SetAuxFloat(Float32 value) = 0;
    // 1 when the pair's second value is above 0, else 2 (also for a NaN).
    virtual Sint32 GetAuxFloatPairClass() const = 0;
    virtual Float64 GetFunds() const = 0;
    virtual void SetFunds(Float64 funds) = 0;
    virtual Float64 GetAuxDouble() const = 0;
    virtual void SetAuxDouble(Float64 value) = 0;
    // The five deal totals of a key; a setter stores 0 for a negative value or a NaN.
    virtual Float64 GetDealTotal2(Sint32 key) = 0;
    virtual void SetDealTotal2(Sint32 key, Float64 value) = 0;
    virtual Float64 GetDealTotal3(Sint32 key) = 0;
    virtual void SetDealTotal3(Sint32 key, Float64 value) = 0;
    virtual Float64 GetDealTotal0(Sint32 key) = 0;
    virtual void SetDealTotal0(Sint32 key, Float64 value) = 0;
    virtual Float64 GetDealTotal1(Sint32 key) = 0;
    virtual void SetDealTotal1(Sint32 key, Float64 value) = 0;
    virtual Float64 GetDealTotal4(Sint32 key) = 0;
    virtual void SetDealTotal4(Sint32 key, Float64 value) = 0;
    // (total 0 + total 3) - (total 1 + total 2).
    virtual Float64 GetDealBalance(Sint32 key) = 0;
    virtual Uint32 GetTutorialID() const = 0;
    virtual void SetTutorialID(Uint32 id) = 0;
    virtual bool IsTutorialCity() const = 0;
    virtual bool SetAsideCurrentCityDeals() = 0;
    virtual bool TakeCurrentCityDeals(const cVYRNeighborDealList& deals) = 0;
    virtual bool GetSetAsideDeals(cVYRNeighborDealList& out) = 0;
    virtual void RecomputeDealTotals() = 0;
    // Writes the deals this record holds with the loaded city into this city's own file, in
    // place of those the file held with it; the rest of the file stays. False when the file
    // could not be read or written; a record without a file, or the loaded city's own, has
    // nothing to write.
    virtual bool StoreCurrentCityDeals() = 0;
    // Key 0 the airports, 1 the seaports; out stays as it was for a key without points.
    virtual void GetPortPositions(Uint32 key, std::vector<sVYRPortPoint>& out) const = 0;
    // The city's trade of a resource kind (1 power, 2 water, 3 garbage): what it pays for and
    // what it is paid for.
    virtual Float64 GetPurchasedAmount(Uint32 kind) const = 0;
    virtual Float64 GetSoldAmount(Uint32 kind) const = 0;
    // The name of the city's utility advisor, kept in the record.
    virtual void SetAdvisorName(const cIKWString& name) = 0;
};

using cVYRRegionalCityList = std::vector<cKWRefPtr<cIVYRRegionalCity>>;
