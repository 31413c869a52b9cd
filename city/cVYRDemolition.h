#pragma once

#include "city/cIVYRDemolition.h"
#include "city/cVYRDemolitionOccupantFilter.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/cKWRefPtr.h"

class cIVYRCity;
struct KWRect;
class cIVYROccupantManager;

// The effect sizes and the lot-cell cost that every demolition reads, reloaded when exemplars
// change. A missing exemplar or property keeps the value.
struct sVYRDemolitionTuning
{
    Uint32 mediumOccupantEffectSize = 64;
    Uint32 largeOccupantEffectSize = 128;
    Uint32 mediumAreaEffectCount = 20;
    Uint32 largeAreaEffectCount = 100;
    Uint32 lotCellCost = 3;
};

// The city subsystem that demolishes lots, loose occupants and cell areas.
class cVYRDemolition : public cIVYRDemolition,
                       public cIKWMessageTarget,
                       public cIKWSerializableObject
{
public:
    static constexpr Uint16 kVersion = 1;
    // Flags of the demolitions.
    static constexpr Uint32 kRefuseMarked = 0x100;
    static constexpr Uint32 kLotDriven = 0x2000;

    cVYRDemolition() = default;
    cVYRDemolition(const cVYRDemolition&) = delete;
    cVYRDemolition& operator=(const cVYRDemolition&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool DemolishCells(bool execute, const cPXRectBitGrid* cells, Uint32 mode, Uint32 flags,
                       bool rezone, cIVYROccupantFilter* extraFilter, Sint64* totalCost,
                       cVYROccupantSet* demolished, cIVYROccupant* primary, Uint32 effectArg1,
                       Uint32 effectArg2) override;
    bool DemolishLots(bool execute, const cVYRLotRefList* lots, Uint32 mode, Uint32 flags,
                      bool rezone, cIVYROccupantFilter* extraFilter, Sint64* totalCost,
                      cVYROccupantSet* demolished) override;
    bool DemolishOccupant(bool execute, cIVYROccupant* occupant, Uint32 mode, Uint32 flags,
                          Sint64* cost, bool keepNetworkBatch,
                          std::vector<cKWRefPtr<cIVYROccupant>>* released) override;

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRDemolitionCID; }

    static void LoadTuning();
    static const sVYRDemolitionTuning& GetTuning();
    // The size class of an area effect (0 to 2) for the number of occupants it covers.
    static Uint32 GetAreaEffectSizeClass(Uint32 count);

protected:
    ~cVYRDemolition() override;

private:
    // Collects the occupants of the set cells of the area into the set; the number new to it.
    Uint32 _CollectCells(const cPXRectBitGrid& cells, const KWRect& area, Uint32 flags,
                         cVYROccupantRefList& held, std::vector<cIVYROccupant*>& set);

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    Sint32 mCellsX = 0;
    Sint32 mCellsZ = 0;
    cKWRefPtr<cVYRDemolitionOccupantFilter> mpFilter;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
};
