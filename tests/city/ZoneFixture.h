#pragma once

// A city whose subsystems are small stand-ins held by the test, with the zone manager, the real
// traffic network map and lots in between, and byte streams for the records.

#include "city/VYRCityGlobals.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cVYRCOMDirector.h"
#include "city/cVYRDemolition.h"
#include "city/cVYRLot.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRLotConfigurationManager.h"
#include "city/cVYROccupantManager.h"
#include "city/cVYRZoneManager.h"
#include "framework/cKWReadStreamBase.h"
#include "framework/cKWWriteStreamBase.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLandfillDeveloper.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRSimulator.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "simulation/cIVYRZoneDeveloperControl.h"
#include "simulation/traffic/cVYRTrafficNetworkMap.h"
#include "tests/city/CityFixture.h"
#include "tests/city/FakeSimulator.h"
#include "tests/city/InertLotDeveloper.h"
#include "tests/city/StandIn.h"
#include "tests/networks/cTestNetworkOccupant.h"
#include "tests/simulation/LandfillDeveloperDefaults.h"
#include "tests/simulation/LotListIteratorDefaults.h"
#include "tests/simulation/ZoneDeveloperControlDefaults.h"
#include "tests/simulation/ZoneDeveloperDefaults.h"
#include "tests/simulation/cTestBudgetSimulator.h"
#include "tests/terrain/cTestTerrain.h"
#include "util/KWRect.h"
#include "util/cPXDateValue.h"
#include "util/cPXRectBitGrid.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

// An initialised occupant manager over a square city of the cells.
inline cKWRefPtr<cVYROccupantManager> NewOccupantManager(Sint32 cells)
{
    // The casts are not checked at run time; they rely on Create making exactly this class.
    cKWRefPtr<cVYROccupantManager> occupants(static_cast<cVYROccupantManager*>(
        static_cast<cIVYROccupantManager*>(cVYROccupantManager::Create())));
    // The size is given in world units, 16 to a cell, and before Init: 64 cells make 1024 by 1024.
    occupants->SetSize(cells * 16.0f, cells * 16.0f);
    occupants->Init();
    return occupants;
}


// A purse with a plain rule: a cost must be covered by the funds, while zero or a negative amount
// passes even when the funds are below zero. Setting refuse turns everything down.
class cFakeBudget : public cStandIn<cTestBudgetSimulator>
{
public:
    Sint64 GetTotalFunds() const override { return funds; }
    bool CanSpendFunds(Sint64 amount) const override
    {
        return !refuse && (amount <= 0 || amount <= funds);
    }
    bool SpendFunds(Sint64 amount) override
    {
        if (refuse || (amount > 0 && amount > funds))
            return false;
        // A negative amount adds money. With funds of 100, spending 60 leaves 40, a second 60 is
        // refused with the 40 untouched, and -10 makes it 50.
        funds -= amount;
        return true;
    }
    Sint64 funds = 0;
    bool refuse = false;
};

// A terrain made of one altitude plus exceptions by cell or vertex. Changes to heights are stored,
// so later vertex queries see them, and the calls that flatten or give notice are logged with
// their rectangle and source.
class cFakeTerrain : public cStandIn<cTestTerrain>
{
public:
    cITRNCellOverlay* GetCellOverlay() const override { return overlay; }
    cIKWUnknown* GetViewInterface() const override { return view; }
    Float32 GetCellSize() const override { return cellSize; }
    // The same answer at each point. Heights given to single vertices show only in the vertex
    // queries, not here.
    Float32 GetAltitude(Float32, Float32) const override { return altitude; }
    bool CellHasWater(Uint32 x, Uint32 z) const override { return water.count({x, z}) > 0; }
    void AddLevelledCell(Sint32 x, Sint32 z, Float32 height) override { levelled[{x, z}] = height; }
    void RemoveLevelledCell(Sint32 x, Sint32 z) override { levelled.erase({x, z}); }
    Uint32 GetCellCountX() const override { return cellsX; }
    // The terrain is square, so one count serves both axes.
    Uint32 GetCellCountZ() const override { return cellsX; }
    bool IsUndergroundView() const override { return undergroundView; }
    void SetUndergroundView(bool on) override { undergroundView = on; }
    // Vertices without a height of their own stand at the altitude.
    Float32 GetVertexAltitude(Uint32 x, Uint32 z) const override
    {
        // There is one more vertex than cells along an axis: 64 cells have vertices 0 to 64, and
        // 65 is outside and gives 0.
        if (x > cellsX || z > cellsX)
            return 0.0f;
        const auto it = heights.find({x, z});
        return it == heights.end() ? altitude : it->second;
    }
    Float32 GetVertexAltitudeByIndex(Uint32 index) const override
    {
        // Vertices are numbered row by row, cellsX + 1 to a row. With 64 cells, index 133 is x 3
        // and z 2, as 2 * 65 + 3 = 133.
        return GetVertexAltitude(index % (cellsX + 1), index / (cellsX + 1));
    }
    Float32 GetWaterSurfaceAltitudeByIndex(Uint32 index) const override
    {
        // The depth is added to the ground at that vertex. A vertex without an entry has its
        // surface at ground level.
        const auto it = waterDepths.find(index);
        return GetVertexAltitudeByIndex(index) + (it == waterDepths.end() ? 0.0f : it->second);
    }
    bool IsVertexWet(Uint32 x, Uint32 z) const override { return wet.count({x, z}) > 0; }
    void SetRectAltitude(const KWRect& rect, Float32 height, bool, Uint32 source) override
    {
        // Both ends are included: a rectangle from 2 to 4 sets three vertices along that axis. One
        // with right below left sets none but is still logged.
        for (Sint32 x = rect.left; x <= rect.right; ++x)
            for (Sint32 z = rect.top; z <= rect.bottom; ++z)
                heights[{x, z}] = height;
        flattened.push_back({rect, source});
    }
    void SetVertexAltitude(Uint32 x, Uint32 z, Float32 height) override
    {
        heights[{x, z}] = height;
    }
    void SetVertexHeights(const KWRect& rect, Float32 height, bool, bool) override
    {
        // Logged in flattened like a call to SetRectAltitude, with source 0.
        SetRectAltitude(rect, height, true, 0);
    }
    void NotifyChanged(bool, bool, const KWRect* rect, Uint32 source) override
    {
        // The rectangle is copied, so the log stays good after the caller's own is gone. It must
        // not be null.
        notified.push_back({*rect, source});
        // Pushed together with the entry above, so that both lists share their indexes.
        notifiedInOpenChange.push_back(openChanges > 0);
    }
    // A counter rather than a flag, so nested changes stay open until the outermost one ends. A
    // balanced run finishes with openChanges at 0.
    void PostLongOperationBegin() override { ++openChanges; }
    void PostLongOperationEnd() override
    {
        --openChanges;
        ++closedChanges;
    }
    Float32 GetSeaLevel() const override { return seaLevel; }
    Float32 GetAltitudeCeiling() const override { return ceiling; }
    std::set<std::pair<Uint32, Uint32>> wet;
    std::vector<std::pair<KWRect, Uint32>> flattened;
    std::vector<std::pair<KWRect, Uint32>> notified;
    // Whether each notice came between the begin and the end of a change.
    std::vector<bool> notifiedInOpenChange;
    int openChanges = 0;
    int closedChanges = 0;
    std::set<std::pair<Uint32, Uint32>> water;
    std::map<std::pair<Sint32, Sint32>, Float32> levelled;
    std::map<std::pair<Uint32, Uint32>, Float32> heights;
    std::map<Uint32, Float32> waterDepths;
    Float32 altitude = 0.0f;
    Float32 seaLevel = 0.0f;
    // The terrain's own default.
    Float32 ceiling = 200.0f;
    Uint32 cellsX = 64;
    Float32 cellSize = 16.0f;
    cITRNCellOverlay* overlay = nullptr;
    // The terrain's view object; none by default.
    cIKWUnknown* view = nullptr;
    bool undergroundView = false;
};

// Answers for slopes, object positions and the ground under lots without looking at a terrain.
class cFakeLotDeveloper : public tInertLotDeveloper<cStandIn<cIVYRLotDeveloper>>
{
public:
    Float32 GetSlope(const KWRect& cells, bool) override
    {
        // Only the left and top corner is the key, so rectangles of different sizes from the same
        // corner share a slope. Corners without an entry are flat.
        const auto it = slopes.find({cells.left, cells.top});
        return it == slopes.end() ? 0.0f : it->second;
    }
    Float32 GetLotSlope(cIVYRLot*, bool) override { return lotSlope; }
    // Plain pointers in the order of the calls. A lot refreshed twice appears twice, and the list
    // does not keep a lot alive.
    void RefreshBaseTexture(cIVYRLot* lot, bool) override { refreshed.push_back(lot); }
    // Puts an object at its offsets from the world origin shifted by `shift`.
    void GetLotObjectPosition(cIVYRLot*, cIVYRLotConfiguration*, const cVYRLotObject& object,
                              Float32 (&position)[3], Sint32& orientation) override
    {
        position[0] = object.x + shift;
        position[1] = 0.0f;
        position[2] = object.z + shift;
        orientation = 0;
    }
    // The ground of every lot asked with create; none for a lot never asked so.
    bool GetLotBaseTexture(cIVYRLot* lot, cIVYRLotBaseTextureOccupant** out, bool create) override
    {
        // The ground is made at the first request with create and handed out again later, so a lot
        // keeps one object. The caller gets a reference of its own to release; when the result is
        // false, out is left as it was.
        auto it = grounds.find(lot);
        if (it == grounds.end() && create)
            it = grounds.emplace(lot, new cVYRLotBaseTextureOccupant()).first;
        if (it == grounds.end())
            return false;
        *out = it->second.get();
        (*out)->AddRef();
        return true;
    }
    Float32 shift = 0.0f;
    std::map<std::pair<Sint32, Sint32>, Float32> slopes;
    std::map<cIVYRLot*, cKWRefPtr<cVYRLotBaseTextureOccupant>> grounds;
    Float32 lotSlope = 0.0f;
    std::vector<cIVYRLot*> refreshed;
};

// Lots by their rectangles, found by cell, unless the cell is given an answer of its own.
class cFakeLotMap : public cStandIn<cZoneDeveloperDefaults>
{
public:
    cIVYRLot* GetLot(Sint32 x, Sint32 z, bool) const override
    {
        // An entry wins over the lots, even a null one, so a test can make an occupied cell look
        // empty.
        if (const auto answer = answers.find({x, z}); answer != answers.end())
            return answer->second;
        // The first lot in the list wins where rectangles overlap. Both edges of a lot belong to
        // it.
        for (const cKWRefPtr<cIVYRLot>& lot : lots)
        {
            Sint32 x1, z1, x2, z2;
            lot->GetCellRect(x1, z1, x2, z2);
            if (x >= x1 && x <= x2 && z >= z1 && z <= z2)
                return lot;
        }
        return nullptr;
    }
    // The lots' own cells count as taken, unless the test gives the area another status.
    Sint32 GetAreaStatus(Sint32, Sint32, Sint32, Sint32, bool, bool,
                         cIVYRLotConfiguration*) override
    {
        return areaStatus;
    }
    Sint32 areaStatus = kVYRZoneCellTaken;
    // The lots that reach into the rectangle.
    Uint32 GetLotsInRect(cVYRLotRefList& list, Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2,
                         bool) const override
    {
        Uint32 added = 0;
        for (const cKWRefPtr<cIVYRLot>& lot : lots)
        {
            Sint32 left, top, right, bottom;
            lot->GetCellRect(left, top, right, bottom);
            // Sharing one row or column of cells is enough: a lot over columns 2 to 4 reaches into
            // a rectangle over 4 to 6. Matches are appended without clearing the list, and the
            // result counts only those added here.
            if (left <= x2 && right >= x1 && top <= z2 && bottom >= z1)
            {
                list.push_back(lot);
                ++added;
            }
        }
        return added;
    }
    bool GetRectNeighbourStrip(const KWRect& cells, Uint32 side, KWRect& strip) const override
    {
        // Starts from the whole rectangle and collapses one axis to the line just outside. For
        // columns 2 to 4 and rows 3 to 5, side 2 gives column 5 with rows 3 to 5. A side other
        // than 1, 2 or 4 is taken as the left one.
        strip = cells;
        if (side == 1)
            strip.top = strip.bottom = cells.top - 1;
        else if (side == 2)
            strip.left = strip.right = cells.right + 1;
        else if (side == 4)
            strip.top = strip.bottom = cells.bottom + 1;
        else
            strip.left = strip.right = cells.left - 1;
        // The bounds come from the current city, so one must be set. A strip off its edge is
        // emptied and reported as false: side 1 of a rectangle at row 0 would lie at row -1.
        const cIVYRCity* city = VYRGetCity();
        if (strip.left >= 0 && strip.top >= 0 && strip.right < city->GetCellCountX() &&
            strip.bottom < city->GetCellCountZ())
            return true;
        strip = {};
        return false;
    }
    // The lots that touch the rectangle from outside, corners too, each once; the mask is not
    // read.
    Uint32 GetLotsAroundRect(const KWRect& cells, Uint32, cVYRLotRefList& list) const override
    {
        Uint32 added = 0;
        for (const cKWRefPtr<cIVYRLot>& lot : lots)
        {
            Sint32 x1, z1, x2, z2;
            lot->GetCellRect(x1, z1, x2, z2);
            // The rectangle is widened by one cell on each side. For columns 2 to 4, a lot
            // starting at column 5 touches and one starting at 6 does not.
            const bool touches = x1 <= cells.right + 1 && x2 >= cells.left - 1 &&
                                 z1 <= cells.bottom + 1 && z2 >= cells.top - 1;
            // Only lots wholly within are left out, so a lot that lies partly inside is returned
            // too.
            const bool inside = x1 >= cells.left && x2 <= cells.right && z1 >= cells.top &&
                                z2 <= cells.bottom;
            if (touches && !inside)
            {
                list.push_back(lot);
                ++added;
            }
        }
        return added;
    }
    // The lots met on the strips of the mask's sides, each once.
    Uint32 GetNeighbourLots(cIVYRLot* lot, Uint32 sideMask, cVYRLotRefList& list) const override
    {
        Sint32 x1, z1, x2, z2;
        lot->GetCellRect(x1, z1, x2, z2);
        Uint32 added = 0;
        for (Uint32 side : {1u, 2u, 4u, 8u})
        {
            KWRect strip;
            // Skips sides that are not in the mask and sides where the city ends. The mask bits
            // are the side numbers of GetRectNeighbourStrip.
            if (!(sideMask & side) || !GetRectNeighbourStrip({x1, z1, x2, z2}, side, strip))
                continue;
            for (Sint32 x = strip.left; x <= strip.right; ++x)
                for (Sint32 z = strip.top; z <= strip.bottom; ++z)
                {
                    // Goes through GetLot, so the test's own answers for cells count here, unlike
                    // in the rectangle searches above.
                    cIVYRLot* other = GetLot(x, z, false);
                    // A lot wider than one cell is met several times along a strip. The whole list
                    // is searched, so a lot the caller had put in before is neither repeated nor
                    // counted.
                    if (other && other != lot &&
                        std::find(list.begin(), list.end(), other) == list.end())
                    {
                        list.emplace_back(other);
                        ++added;
                    }
                }
        }
        return added;
    }
    // Places the lot without asking whether the cells are free. Values are narrowed to a byte, so
    // cells and sizes must lie within 0 to 255. The caller receives one reference and the map
    // keeps another.
    bool PlaceLot(Sint32 x, Sint32 z, Sint32 w, Sint32 d, Sint32 orientation, cIVYRLot** outLot,
                  bool, bool) override
    {
        *outLot = new cVYRLot(static_cast<Uint8>(x), static_cast<Uint8>(z), static_cast<Uint8>(w),
                              static_cast<Uint8>(d), static_cast<Uint8>(orientation));
        (*outLot)->AddRef();
        lots.emplace_back(*outLot);
        return true;
    }
    void RemoveLot(cIVYRLot* lot) override
    {
        // Drops the map's reference. A lot that is not in the list changes nothing.
        lots.erase(std::remove(lots.begin(), lots.end(), lot), lots.end());
    }
    // Walks the lots in their order.
    class cIterator : public cLotListIteratorDefaults
    {
    public:
        // Refers to the map's own list instead of copying it, so the iterator must not outlive the
        // map, and lots added during a walk are still reached.
        explicit cIterator(const cVYRLotRefList& walked) : lots(walked) {}
        bool Next(cIVYRLot*& out) override
        {
            if (next >= lots.size())
                return false;
            // Hands out a plain pointer without adding a reference.
            out = lots[next++];
            return true;
        }
        // Ends the iterator's life, so it has to be created with new, as NewLotIterator does, and
        // must not be touched afterwards.
        void Destroy() override { delete this; }
        const cVYRLotRefList& lots;
        size_t next = 0;
    };
    cIVYRLotListIterator* NewLotIterator() override { return new cIterator(lots); }
    Uint32 GetLotCount() const override { return static_cast<Uint32>(lots.size()); }
    cVYRLotRefList lots;
    std::map<std::pair<Sint32, Sint32>, cIVYRLot*> answers;
};

// Records requests to develop a zone and carries none of them out. Of the area only the left edge
// is kept, enough to tell requests apart when their areas start at different columns.
class cFakeZoneDeveloper : public cStandIn<cZoneDeveloperControlDefaults>
{
public:
    void DevelopZone(const cPXRectBitGrid& area, Sint32 zone, bool player) override
    {
        calls.push_back({area.GetRect().left, zone, player});
    }
    bool TerrainCellTest(Sint32, Sint32) override { return false; }
    struct sCall
    {
        Sint32 left;
        Sint32 zone;
        bool player;
    };
    std::vector<sCall> calls;
};

// Replaces the work of the real demolition by a price and a list. The fixture holds it by value,
// so Release only counts down, stops at 0 and does not delete.
class cFakeDemolition : public cVYRDemolition
{
public:
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    bool DemolishLots(bool execute, const cVYRLotRefList* lots, Uint32, Uint32 flags, bool,
                      cIVYROccupantFilter*, Sint64* totalCost, cVYROccupantSet*) override
    {
        // The cost is reported for an estimate and for a real run alike: three lots at 50 cost
        // 150. The list must not be null when a cost is asked for or the run is executed.
        if (totalCost)
            *totalCost = costPerLot * static_cast<Sint64>(lots->size());
        if (execute)
        {
            // Holds the flags of the latest executed call, while demolished gathers lots over all
            // such calls. The lots stay in the lot map.
            executedFlags = flags;
            demolished.insert(demolished.end(), lots->begin(), lots->end());
        }
        return true;
    }
    Sint64 costPerLot = 0;
    Uint32 executedFlags = 0;
    cVYRLotRefList demolished;
    Uint32 refs = 0;
};

class cFakeLandfill : public cStandIn<cLandfillDeveloperDefaults>
{
public:
    // A fixed price whatever the area, so a test can tell it apart from other parts of a total.
    Sint64 EstimateLevellingCost(const cPXRectBitGrid&) override { return cost; }
    Uint32 GetOccupantGroupCount(Uint32) override { return 0; }
    Sint64 cost = 0;
};


// A lot configuration whose id, option and zone kinds are plain fields. It answers to no interface
// id, and its count does not govern its lifetime: whoever declares it owns it.
class cFakeConfiguration : public cVYRLotConfiguration
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    Uint32 GetID() const override { return id; }
    Uint8 GetOptionByte() const override { return option; }
    bool HasZoneKind(Uint32 index) const override { return zones.count(index) > 0; }
    Uint32 id = 0;
    Uint8 option = 0;
    std::set<Uint32> zones;
    Uint32 refs = 0;
};

class cFakeConfigurations : public cVYRLotConfigurationManager
{
public:
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    cIVYRLotConfiguration* GetLotConfiguration(Uint32 id) const override
    {
        const auto it = byId.find(id);
        // An unknown id gives null. The map stores plain pointers, so a configuration must outlive
        // its use through the manager.
        return it == byId.end() ? nullptr : it->second;
    }
    std::map<Uint32, cIVYRLotConfiguration*> byId;
    Uint32 refs = 0;
};

// A network piece on one cell, optionally one end of a tunnel.
class cFakePiece : public cTestNetworkOccupant, public cIVYRNetworkTunnelOccupant
{
public:
    cFakePiece(Sint32 cellX, Sint32 cellZ, Uint32 typeFlags) : x(cellX), z(cellZ), flags(typeFlags)
    {
    }
    // The tunnel interface is offered only while tunnel is set, so one class serves as a plain
    // piece or a tunnel end. The casts matter: the two bases lie at different addresses, and a
    // void pointer must hold the one that was asked for.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid == kVYRNetworkOccupantIID)
            *out = static_cast<cIVYRNetworkOccupant*>(this);
        else if (iid == kVYRNetworkTunnelOccupantIID && tunnel)
            *out = static_cast<cIVYRNetworkTunnelOccupant*>(this);
        else
            return false;
        // A successful query gives the caller a reference. A failed one returns earlier and leaves
        // out alone.
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    Uint32 Release() override { return refs > 0 ? --refs : 0; }
    // With flags 5 and mask 3 only bit 0 is shared, so HasAnyFlag is true and this is false. An
    // empty mask is true here and false there.
    bool HasAllFlags(Uint32 mask) const override { return (flags & mask) == mask; }
    bool HasAnyFlag(Uint32 mask) const override { return (flags & mask) != 0; }
    bool IsInserted() const override { return inserted; }
    cIVYROccupant* AsOccupant() override { return nullptr; }
    Float32 GetHeightAt(Float32, Float32) const override { return height; }
    void GetCell(Sint32& outX, Sint32& outZ) const override
    {
        outX = x;
        outZ = z;
    }
    Sint64 GetOwnerValue() const override { return cost; }
    // Set for each end on its own; linking one piece to another does not link the other back.
    cIVYRNetworkOccupant* GetOtherEnd() const override { return pair; }
    bool HasConnectionOnSide(Uint32 side, Uint8) const override
    {
        // Bit n stands for side n: a value of 5 connects sides 0 and 2. The test for side < 4
        // keeps higher bits and oversized shifts out. AnswersApproach reads its own field in the
        // same way.
        return side < 4 && (connected >> side & 1) != 0;
    }
    bool HasPathsOfKind(Uint32) override { return hasPaths; }
    bool AnswersApproach(Uint8 side) override { return side < 4 && (approaches >> side & 1) != 0; }

    Sint32 x;
    Sint32 z;
    Uint32 flags;
    bool inserted = true;
    bool tunnel = false;
    cIVYRNetworkOccupant* pair = nullptr;
    Float32 height = 0.0f;
    Sint64 cost = 0;
    Uint32 refs = 0;
    // The sides it connects by, whether it has paths, and the sides its paths meet as a junction.
    Uint8 connected = 0;
    bool hasPaths = false;
    Uint8 approaches = 0;
};

// Collects written bytes in memory so that a test can compare a record byte by byte or hand it to
// cBytesReadStream.
class cBytesWriteStream final : public cKWWriteStreamBase
{
public:
    bool WriteBytes(const void* data, Uint32 size) override
    {
        const Uint8* from = static_cast<const Uint8*>(data);
        bytes.insert(bytes.end(), from, from + size);
        return true;
    }
    std::vector<Uint8> bytes;
};

// Reads from its own copy of a record and leaves position public, so a test can see how far a
// reader got.
class cBytesReadStream final : public cKWReadStreamBase
{
public:
    explicit cBytesReadStream(std::vector<Uint8> data) : bytes(std::move(data)) {}
    bool ReadBytes(void* data, Uint32 size) override
    {
        // Compares with the bytes left rather than adding size to position, which could overflow;
        // position does not pass the end, so the subtraction cannot wrap. With 10 bytes and
        // position 8, a read of 4 fails and position stays 8. After one failure later reads fail
        // too, even those that would fit.
        if (mbFailed || size > bytes.size() - position)
        {
            mbFailed = true;
            return false;
        }
        std::memcpy(data, bytes.data() + position, size);
        position += size;
        return true;
    }
    // Skipping is a read into a buffer that is thrown away, so it obeys the same limits and
    // failure state.
    bool Skip(Uint32 size) override { return ReadBytes(std::vector<Uint8>(size).data(), size); }
    std::vector<Uint8> bytes;
    size_t position = 0;
};

// The city answers the stand-ins; the game's director makes classes by id.
class cZoneTestCity : public cVYRCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return subsystems[which];
    }
    // Plain pointers, null until a test fills them. The city neither owns nor releases what they
    // point to.
    cIVYRCitySubsystem* subsystems[kVYRCitySubsystemCount] = {};
};

class cDirectorCOM : public cCityTestCOM
{
public:
    using cCityTestCOM::cCityTestCOM;
    // Sends requests for classes to the game's own director, so code under test gets real objects
    // by class id, while the rest keeps to the test COM.
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return VYRGetCOMDirector().GetClassObject(classId, iid, out);
    }
};

class cZoneTest : public cCityTest
{
protected:
    void SetUp() override
    {
        cCityTest::SetUp();
        // Comes before the city is made, so that requests made while its parts are set up already
        // reach this director.
        KWSetCOM(&director);
        MakeTestCity(64);
    }
    void TearDown() override
    {
        // Users go before what they use: the manager, then the network map, then the cache, and
        // the city last. The cache is cleared while the objects behind its pointers still exist.
        manager.Reset();
        if (network)
            network->Shutdown();
        network.Reset();
        ClearCitySubsystemCache();
        ClearVYRCity(testCity);
        testCity.Reset();
        cCityTest::TearDown();
    }
    void MakeTestCity(Sint32 cells)
    {
        // On a second call the old city must stop being the current one before its last reference
        // is dropped by the assignment below.
        if (testCity)
            ClearVYRCity(testCity);
        testCity = new cZoneTestCity();
        testCity->SetCitySize(cells * 16.0f, cells * 16.0f);
        // Kept equal to the city's size, so that the limits of the terrain's vertices match the
        // city.
        terrain.cellsX = static_cast<Uint32>(cells);
        cIVYRCitySubsystem** s = testCity->subsystems;
        s[kVYRSubsystemBudgetSimulator] = &budget;
        s[kVYRSubsystemTerrain] = &terrain;
        s[kVYRSubsystemLotDeveloper] = &lotDeveloper;
        s[kVYRSubsystemLotManager] = &lotMap;
        s[kVYRSubsystemZoneDeveloper] = &zoneDeveloper;
        s[kVYRSubsystemDemolition] = &demolition;
        s[kVYRSubsystemLandfillDeveloper] = &landfill;
        s[kVYRSubsystemSimulator] = &simulator;
        s[kVYRSubsystemLotConfigurationManager] = &configurations;
        SetVYRCity(testCity);
        // The map's message and tick registrations hold it until it shuts down.
        if (network)
            network->Shutdown();
        network = new cVYRTrafficNetworkMap();
        // A failed ASSERT leaves only this function, so the zone manager would not be replaced and
        // the caller would carry on.
        ASSERT_TRUE(network->Init());
        s[kVYRSubsystemTrafficNetworkMap] = network;
        CacheCitySubsystems();
        manager = new cVYRZoneManager();
        s[kVYRSubsystemZoneManager] = manager;
        CacheCitySubsystems();
    }
    // A new manager of the current city, initialised.
    cVYRZoneManager& Manager()
    {
        // Runs at each call, also through Zone, so one manager may be initialised several times
        // within a test.
        manager->Init();
        return *manager;
    }
    // Zones the rectangle with every cell set.
    bool Zone(KWRect rect, Uint32 zone, Sint64* cost = nullptr, Sint32* reason = nullptr,
              bool carryOut = true, bool player = false, bool ignoreSize = true)
    {
        // By default the zoning is carried out, not on behalf of the player, and without regard to
        // size. The cost and the reason are passed on as null unless a test wants them.
        cPXRectBitGrid cells(rect, true);
        return Manager().PlaceZone(cells, zone, carryOut, false, player, ignoreSize, false, cost,
                                   reason, nullptr);
    }
    // A piece that outlives the map.
    cFakePiece& Piece(Sint32 x, Sint32 z, Uint32 flags) { return pieces.emplace_back(x, z, flags); }
    // The posted messages of a type.
    std::vector<cKWRefPtr<cIKWMessage>> Posted(Uint32 type);

    // A deque, because Piece hands out references and adding at the end of a deque leaves them
    // valid, which a vector would not. Declared first, it is destroyed last of these members,
    // after the network map.
    std::deque<cFakePiece> pieces;
    cDirectorCOM director{log};
    cFakeBudget budget;
    cFakeTerrain terrain;
    cFakeLotDeveloper lotDeveloper;
    cFakeLotMap lotMap;
    cFakeZoneDeveloper zoneDeveloper;
    cFakeDemolition demolition;
    cFakeLandfill landfill;
    cFakeSimulator simulator;
    cFakeConfigurations configurations;
    cKWRefPtr<cVYRTrafficNetworkMap> network;
    cKWRefPtr<cZoneTestCity> testCity;
    cKWRefPtr<cVYRZoneManager> manager;
};
