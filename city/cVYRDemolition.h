#pragma once

#include "city/cIVYRDemolition.h"
#include "city/cVYRDemolitionOccupantFilter.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/cKWRefPtr.h"

#include <span>

class cIVYRCity;
struct KWRect;
class cIVYRLotDeveloper;
class cIVYROccupantManager;
class cIVYRPowerPoleOccupant;
class cITRNTerrain;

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
    static constexpr Uint32 kReportToTracker = 0x300;
    static constexpr Uint32 kKeepLots = 0x800;
    // A wreck reported with this flag is not a burnt one.
    static constexpr Uint32 kUnburntWreck = 0x1000;
    static constexpr Uint32 kLotDriven = 0x2000;
    // The demolition effect, in variants of family, kind and size class.
    static constexpr Uint32 kEffectId = 0x6a3589a0;

    // Out of line: the members are held through interfaces only declared here.
    cVYRDemolition();
    cVYRDemolition(const cVYRDemolition&) = delete;
    cVYRDemolition& operator=(const cVYRDemolition&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override;

    bool Init() override;
    void Reserved(Uint32) override {}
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
    Uint32 LevelTerrain(bool execute, bool perVertex, Sint32 x0, Sint32 z0, Sint32 x1, Sint32 z1,
                        Float32 height, cIVYRLot* except, Uint32 terrainArg,
                        Uint32 reserved) override;
    void PlayOccupantDemolitionEffect(cIVYROccupant* occupant, Uint32 flags, cIVYRLot* lot,
                                      bool primary, Uint32 effectArg1, Uint32 effectArg2) override;
    void PlayAreaDemolitionEffect(Uint32 flags, Uint32 sizeValue, Uint32 count,
                                  const Sint32 (&rect)[4]) override;
    // Clears the zoning of a demolished lot, or for a farm or factory lot puts empty lots of
    // its zone on its cells.
    void RestoreZoning(cIVYRLot* lot, Uint32 flags, Uint32 zone, bool rezone);

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYRDemolitionCID; }

    static void LoadTuning();
    static const sVYRDemolitionTuning& GetTuning();
    // The size class of an area effect (0 to 2) for the number of occupants it covers.
    static Uint32 GetAreaEffectSizeClass(Uint32 count);
    // The effect variant of an occupant's demolition; false when its kind plays none.
    static bool GetOccupantEffectVariant(cIVYROccupant* occupant, Uint32 flags, Uint32& variant);
    // False when the occupant's largest extent, in pixels of the city view, is below the render
    // settings' demolition threshold; true without a view or settings.
    static bool IsOccupantEffectVisible(cIVYROccupant* occupant);
    // Steps down the size classes of the variant until one exists; false when none does.
    template <typename tExists>
    static bool ChooseEffectVariant(Uint32& variant, tExists&& exists)
    {
        while (!exists(variant))
        {
            if ((variant & 0xf) == 0)
                return false;
            --variant;
        }
        return true;
    }

protected:
    ~cVYRDemolition() override;

private:
    // Collects the occupants of the set cells of the area into the set.
    void _CollectCells(const cPXRectBitGrid& cells, const KWRect& area, Uint32 flags,
                       std::vector<cKWRefPtr<cIVYROccupant>>& set);
    // Takes the lot when its kind and building allow; false when it had to stand. Near are the
    // occupants over the lot's cells, in the occupant manager's order: those of a taken lot
    // that go move with their references into the set.
    bool _TakeLot(cIVYRLot* lot, std::span<cKWRefPtr<cIVYROccupant>> near, Uint32 mode,
                  std::vector<cKWRefPtr<cIVYROccupant>>& set, cVYRLotRefList& taken);
    // Takes the pole out of the city; its neighbours left without a span go to released.
    bool _DemolishPole(cIVYRPowerPoleOccupant& pole,
                       std::vector<cKWRefPtr<cIVYROccupant>>* released);
    // Whether a lot of the cells other than except holds its ground.
    bool _IsGroundHeld(const KWRect& cells, cIVYRLot* except) const;

    Uint32 mRefCount = 0;
    bool mbInitialized = false;
    Sint32 mCellsX = 0;
    Sint32 mCellsZ = 0;
    cKWRefPtr<cVYRDemolitionOccupantFilter> mpFilter;
    cKWRefPtr<cIVYRCity> mpCity;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYRLotDeveloper> mpLotTracker;
    cKWRefPtr<cITRNTerrain> mpTerrain;
};
