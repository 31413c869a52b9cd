#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "region/cIVYRRegionalCity.h"
#include "util/cPXString.h"

#include <array>
#include <map>

class cIKWReadStream;
class cIKWWriteStream;

// The regional city: the record of one city tile, read from and written into the city's save
// file, and, for the loaded city, the keeper of its figures and neighbour deals.
class cVYRRegionalCity : public cIVYRRegionalCity,
                         public cIKWMessageTarget,
                         public cIKWSerializableObject
{
public:
    static constexpr Uint16 kRecordVersion = 13;
    static constexpr Uint16 kOldestRecordVersion = 9;
    static constexpr Uint32 kTaxRateCount = 12;
    static constexpr Float32 kDefaultTaxRate = 7.0f;

    // The five totals of a deal-total key, fields 0 to 4.
    using tDealTotals = std::array<Float64, 5>;

    cVYRRegionalCity();
    cVYRRegionalCity(const cVYRRegionalCity&) = delete;
    cVYRRegionalCity& operator=(const cVYRRegionalCity&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // Registers for the loaded city's messages once.
    bool Init() override;
    // Lets the registrations, the connections and the deals go; nothing without Init.
    bool Shutdown() override;
    void GetLocation(Sint32& x, Sint32& z) const override;
    void SetLocation(Sint32 x, Sint32 z, bool moveDeals) override;
    void GetSize(Sint32& x, Sint32& z) const override;
    void SetSize(Sint32 x, Sint32 z) override;
    Sint32 GetSharedValue(Uint32 type) override;
    Sint32 GetPopulation() const override { return mState.population; }
    Sint32 GetCommercialJobs() const override { return mState.commercialJobs; }
    Sint32 GetIndustrialJobs() const override { return mState.industrialJobs; }
    const Float32* GetResidentialRatio() const override { return &mState.residentialRatio; }
    Uint8 GetAuraFlag() const override { return mState.auraFlag; }
    Sint32 GetDifficulty() const override { return mState.difficulty; }
    Float32 GetTaxRate(Uint32 type) const override;
    Sint32 GetUsedValue(Uint32 type) override;
    Sint32 GetAvailableValue(Uint32 type) override;
    void AddUsedValue(Uint32 type, Float32 delta) override;
    cIVYRNeighborConnection* FindConnection(Uint32 type, Sint32 x, Sint32 z) override;
    void GetConnections(cVYRConnectionRefList& out) override;
    void AddConnectionPoint(cIVYRNeighborConnection* connection, bool fromNeighbor) override;
    void RegisterConnection(cIVYRNeighborConnection* connection, bool add) override;
    void GetSummary(sVYRRegionalCitySummary& out) const override;
    void UpdateFromCity(cIVYRCity* city) override;
    void SetSummary(const sVYRRegionalCitySummary& summary) override;
    void SetUpNewCity(cIVYRCity* city) override;
    Uint32 GetCityID() const override { return mState.cityId; }
    void SetCityID(Uint32 id) override { mState.cityId = id; }
    bool GetAuxIntegerPairA(Sint32& first, Sint32& second) const override;
    bool GetAuxIntegerPairB(Sint32& first, Sint32& second) const override;
    void GetFilePath(cIKWString& out) const override { out.Copy(mState.filePath); }
    void SetFilePath(const cIKWString& path) override { mState.filePath.Copy(path); }
    void GetCityName(cIKWString& out) const override { out.Copy(mState.cityName); }
    void SetCityName(const cIKWString& name) override { mState.cityName.Copy(name); }
    void GetMayorName(cIKWString& out) const override { out.Copy(mState.mayorName); }
    void SetMayorName(const cIKWString& name) override { mState.mayorName.Copy(name); }
    void GetAuxTextA(cIKWString& out) const override { out.Copy(mState.auxTextA); }
    void SetAuxTextA(const cIKWString& text) override { mState.auxTextA.Copy(text); }
    void GetAuxTextB(cIKWString& out) const override { out.Copy(mState.auxTextB); }
    void SetAuxTextB(const cIKWString& text) override { mState.auxTextB.Copy(text); }
    Uint32 GetAuxValue() const override { return mState.auxValue; }
    void SetAuxValue(Uint32 value) override { mState.auxValue = value; }
    bool IsEstablished() const override { return mState.established != 0; }
    void SetEstablished(Uint8 established) override { mState.established = established; }
    void GetAuxFloatPair(Float32& first, Float32& second) const override;
    void SetAuxFloatPair(Float32 first, Float32 second) override;
    Float32 GetAuxFloat() const override { return mState.auxFloat; }
    void SetAuxFloat(Float32 value) override { mState.auxFloat = value; }
    Sint32 GetAuxFloatPairClass() const override;
    Float64 GetFunds() const override { return mState.funds; }
    void SetFunds(Float64 funds) override { mState.funds = funds; }
    Float64 GetAuxDouble() const override { return mState.auxDouble; }
    void SetAuxDouble(Float64 value) override { mState.auxDouble = value; }
    Float64 GetDealTotal2(Sint32 key) override { return _Totals(key)[2]; }
    void SetDealTotal2(Sint32 key, Float64 value) override { _SetTotal(key, 2, value); }
    Float64 GetDealTotal3(Sint32 key) override { return _Totals(key)[3]; }
    void SetDealTotal3(Sint32 key, Float64 value) override { _SetTotal(key, 3, value); }
    Float64 GetDealTotal0(Sint32 key) override { return _Totals(key)[0]; }
    void SetDealTotal0(Sint32 key, Float64 value) override { _SetTotal(key, 0, value); }
    Float64 GetDealTotal1(Sint32 key) override { return _Totals(key)[1]; }
    void SetDealTotal1(Sint32 key, Float64 value) override { _SetTotal(key, 1, value); }
    Float64 GetDealTotal4(Sint32 key) override { return _Totals(key)[4]; }
    void SetDealTotal4(Sint32 key, Float64 value) override { _SetTotal(key, 4, value); }
    Float64 GetDealBalance(Sint32 key) override;
    Float64 GetPurchasedAmount(Uint32 kind) const override;
    Float64 GetSoldAmount(Uint32 kind) const override;
    void SetAdvisorName(const cIKWString& name) override { mAdvisorName.Copy(name); }
    Uint32 GetTutorialID() const override { return mState.tutorialId; }
    void SetTutorialID(Uint32 id) override { mState.tutorialId = id; }
    bool IsTutorialCity() const override { return mState.tutorialId != kVYRNoTutorialID; }
    bool SetAsideCurrentCityDeals() override;
    bool TakeCurrentCityDeals(const cVYRNeighborDealList& deals) override;
    bool GetSetAsideDeals(cVYRNeighborDealList& out) override;
    void RecomputeDealTotals() override;
    bool StoreCurrentCityDeals() override;
    void GetPortPositions(Uint32 key, std::vector<sVYRPortPoint>& out) const override;

    bool DoMessage(cIKWMessage* message) override;

    // The save record. A read that fails leaves the record as it was.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRRegionalCityCID; }

    // Read by tests and the region's placement.
    bool IsInitialized() const { return mbInitialized; }
    bool AreConnectionsChanged() const { return mState.connectionsChanged; }
    const std::vector<sVYRConnectionPoint>& GetConnectionPoints() const
    {
        return mState.connectionPoints;
    }
    // Lays the network stubs that the neighbours lead into the city over the three cells from
    // the edge inward, withdraws the city's own connections the neighbours simulator holds, then
    // empties the connection points and posts that the connections are ready.
    void BuildEdgeConnections(cIVYRCity* city);
    const std::map<Uint32, Sint32>& GetLimitValues() const { return mState.limitValues; }
    const std::map<Sint32, tDealTotals>& GetDealTotals() const { return mState.dealTotals; }
    const cPXString& GetAdvisorName() const { return mAdvisorName; }
    const cVYRNeighborDealList& GetDeals() const { return mDeals; }

protected:
    virtual ~cVYRRegionalCity();

    // Every field the save record carries, kept together so that a read can fill a copy.
    struct sState
    {
        Sint32 location[2] = {0, 0};
        Sint32 size[2] = {1, 1};
        Sint32 population = 0;
        Sint32 commercialJobs = 0;
        Sint32 industrialJobs = 0;
        Float32 residentialRatio = 0.5f;
        Uint8 auraFlag = 0;
        Sint32 difficulty = 0;
        std::map<Uint32, Sint32> sharedValues;
        std::map<Uint32, Sint32> usedValues;
        std::map<Uint32, Sint32> limitValues;
        std::array<Float32, kTaxRateCount> taxRates{};
        std::vector<sVYRConnectionPoint> connectionPoints;
        bool connectionsChanged = false;
        Uint32 cityId = 0;
        Sint32 auxPairA[2] = {0, 0};
        Sint32 auxPairB[2] = {0, 0};
        Uint32 auxValue = 0;
        cPXString filePath;
        cPXString cityName;
        cPXString auxTextC;
        cPXString mayorName;
        cPXString auxTextD;
        cPXString auxTextB;
        cPXString auxTextE;
        Float32 auxFloatPair[2] = {0.0f, 0.0f};
        Float32 auxFloat = 0.0f;
        cPXString auxTextA;
        Uint8 established = 0;
        Uint32 tutorialId = kVYRNoTutorialID;
        Float64 funds = 0.0;
        Float64 auxDouble = 0.0;
        std::map<Sint32, tDealTotals> dealTotals;
        std::map<Uint32, std::vector<sVYRPortPoint>> portPositions;
    };


    cVYRConnectionRefList mConnections;
    cVYRNeighborDealList mDeals;
    cVYRNeighborDealList mSetAsideDeals;
    // Not part of the save record: the advisor tells it again in every session.
    cPXString mAdvisorName;

private:
    static bool _ReadBody(cIKWReadStream& stream, Uint16 version, sState& state,
                          cVYRConnectionRefList& connections, cVYRNeighborDealList& deals);
    tDealTotals& _Totals(Sint32 key) { return mState.dealTotals[key]; }
    void _SetTotal(Sint32 key, Uint32 field, Float64 value);
    bool _IsCurrentRegionalCity() const;
    // Whether the deal joins this city and the current regional city, both on cities of the
    // current region.
    bool _InvolvesCurrentCity(cIVYRNeighborDeal* deal) const;
    void _CollectOwnConnectionPoints();
    void _CollectNeighborConnectionPoints();
    void _OnTerrainReconciled(cIKWMessage* message);

    bool mbInitialized = false;
    Uint32 mRefCount = 0;
    sState mState;
    // The set-aside list stands for the loaded city's deals with this one: set by the loaded
    // city's neighbours simulator, which set them aside or handed them over.
    bool mbKeepsCurrentCityDeals = false;
};
