#pragma once

#include "automata/managers/cVYRAutomataManager.h"
#include "automata/water/cVYRWatercraft.h"
#include "simulation/cIVYRTrafficSimulator.h"

#include <unordered_map>
#include <utility>
#include <vector>

class cIVYRCity;
class cIVYRLot;

// Buildings that classify an inserted occupant for the boats.
constexpr Uint32 kVYRFerryTerminalProperty = 0xec39dd14;
constexpr Uint32 kVYRLaunchSiteProperty = 0x8c392d39;
constexpr Uint32 kVYRBerthProperties[] = {0x4c18336d, 0xac183320, 0x6c183ffb, 0x8c184040,
                                          0xac18330c, 0x4c1832f5, 0xec1832e7, 0x6c1832d1,
                                          0xcc3a1723, 0x6c36283c};
// Berths whose boat is of group 0x4411, and of 0x4419 (when not also of the first).
constexpr Uint32 kVYRBerthSpecialProperty = 0x6c36283c;
constexpr Uint32 kVYRBerthLargeProperty = 0xcc3a1723;

// The ferry groups: of a route whose ferry kind is 1, and of every other route.
constexpr Uint32 kVYRFerryGroupKindOne = 0x4400;
constexpr Uint32 kVYRFerryGroupOther = 0x4402;
constexpr Uint32 kVYRBerthBoatGroupDefault = 0x4416;
constexpr Uint32 kVYRBerthBoatGroupSpecial = 0x4411;
constexpr Uint32 kVYRBerthBoatGroupLarge = 0x4419;
constexpr Uint32 kVYRFreeBoatGroup = 0x4418;
// A free boat launched while the player drives, which a tug may take in tow.
constexpr Uint32 kVYRTowableBoatGroup = 0x4417;

// One ferry route of a terminal: the route as the traffic simulator reports it, the ferry that
// serves it and the end the next ferry starts from.
struct sVYRFerryRouteSlot
{
    cKWRefPtr<cVYRWatercraft> ferry;
    sVYRFerryService route;
    // The record borrows its lots: the slot holds them for as long as it keeps the record.
    cKWRefPtr<cIVYRLot> originHold;
    cKWRefPtr<cIVYRLot> destinationHold;
    // 1 the origin end, 0 the destination end; flipped by every launch.
    Uint8 startAtOrigin = 0;

    void SetRoute(const sVYRFerryService& from);
};

// A ferry terminal building with its berth, the waiting place before it and its routes.
struct sVYRWatercraftTerminal
{
    cKWRefPtr<cIVYRLot> lot;
    cKWRefPtr<cVYRWatercraft> berthHolder;
    cKWRefPtr<cVYRWatercraft> queueHolder;
    std::vector<sVYRFerryRouteSlot> routes;
    cKWRefPtr<cIVYROccupant> building;
};

// A building that lets pleasure boats out, by its lot.
struct sVYRLaunchSite
{
    cKWRefPtr<cIVYRLot> lot;
    cKWRefPtr<cIVYROccupant> building;
};

// A building that keeps one boat, and that boat while it has one.
struct sVYRBerth
{
    cKWRefPtr<cIVYROccupant> building;
    cKWRefPtr<cVYRWatercraft> boat;
};

// The automata manager of the city's boats. Beside what every manager does, it keeps the ferry
// terminals with the routes the traffic simulator reports, the launch sites and the berths of
// the city's buildings, and launches the ferries. Its three timers are shared by the process.
class cVYRWatercraftManager : public cVYRAutomataManager
{
public:
    using cTerminals = std::unordered_map<cIVYRLot*, sVYRWatercraftTerminal>;
    // Each entry holds its key through the value.
    using cLaunchSites = std::unordered_map<cIVYRLot*, sVYRLaunchSite>;
    using cBerths = std::unordered_map<cIVYROccupant*, sVYRBerth>;

    static constexpr Float32 kReservationSweepMs = 60000.0f;
    static constexpr Float32 kFerryLaunchMs = 35000.0f;
    static constexpr Uint32 kAutomatonLimit = 500;

    cVYRWatercraftManager();
    // The game module's creation function for the class id.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    // Null makes a new boat.
    bool AddAutomaton(cIVYRAutomaton* automaton) override;
    // Unlinked from the route slots, berths and free boats first.
    bool RemoveAutomaton(cIVYRAutomaton* automaton, bool immediately) override;
    bool Update(Uint32 tickA, Float32 tickB) override;
    bool DoMessage(cIKWMessage* message) override;
    bool OnOccupantInserted(cIVYROccupant* occupant) override;
    bool OnOccupantRemoved(cIVYROccupant* occupant) override;
    bool ApplyTuning() override;
    Uint32 GetClassID() const override { return kVYRWatercraftManagerCID; }
    // Its tables after the base's record; an older record goes to the base alone.
    bool Write(cIKWWriteStream& stream) override;
    bool Read(cIKWReadStream& stream) override;

    // ---- Placement
    using cVYRAutomataManager::CreateAutomaton;
    // Refuses a spot crowded by another boat or outside the city; the template is not used.
    cIVYRAutomaton* CreateAutomaton(Uint32 group, const Float32 (&position)[3], Uint32 flags,
                                    const Float32 (&direction)[3], Uint32 value, Uint8 option,
                                    const cVYROccupantGroup* scriptTemplate);
    // A free spot of open water, before a terminal or launch site at the position when there
    // is one; the heading is written only there.
    bool FindStartPosition(Uint32 group, const Float32 (&requested)[3], Float32 minDistance,
                           Uint32 ignoredA, Float32 (&outPosition)[3], Uint32 ignoredB,
                           Float32* outHeading);
    // The first boat other than skip within twice its half length of the point.
    cIVYRAutomaton* _FindWatercraftNear(const Float32 (&point)[3],
                                        const cIVYRAutomaton* skip) const;
    bool _IsWaterCellFree(Sint32 cellX, Sint32 cellZ, Sint32 radius) const;
    // The first other boat whose footprint overlaps the boat's, moved and scaled.
    cIVYRAutomaton* FindContact(cVYRWatercraft* boat, const Float32 (&offset)[3], Float32 scale);
    // Every cell of the path lies in the city.
    static bool _IsPathInCity(const cIVYRCity& city, const cVYRTrafficPathRecord& path);
    // 0 ferries, 1 large, 2 medium, 3 every other boat and none.
    static Uint32 _GetRightOfWayRank(cVYRWatercraft* boat);

    // ---- Terminal places; the holder is referenced by the table.
    bool ClaimBerth(cIVYRLot* terminal, cVYRWatercraft* ferry);
    bool ClaimQueue(cIVYRLot* terminal, cVYRWatercraft* ferry);
    void ReleaseBerth(cIVYRLot* terminal, cVYRWatercraft* ferry);
    void ReleaseQueue(cIVYRLot* terminal, cVYRWatercraft* ferry);

    const cTerminals& GetFerryTerminals() const { return mFerryTerminals; }
    cTerminals& GetFerryTerminals() { return mFerryTerminals; }
    const cLaunchSites& GetLaunchSites() const { return mLaunchSites; }
    const cBerths& GetBerths() const { return mBerths; }
    const std::vector<cKWRefPtr<cVYRWatercraft>>& GetFreeBoats() const { return mFreeBoats; }
    bool IsFerryDataChanged() const { return mFerryDataChanged; }
    // 0x4411 for a building of the special berth property, else 0x4419 for one of the large,
    // else 0x4416.
    static Uint32 ChooseBerthBoatGroup(cIVYROccupant* building);
    // Whether a ferry of some route slot is the boat.
    bool ServesFerryRoute(const cVYRWatercraft* boat) const;

    // The process-wide timers, and a fresh start of them for tests.
    static Float32 GetReservationTimer() { return sReservationTimer; }
    static Float32 GetFerryLaunchTimer() { return sFerryLaunchTimer; }
    static void ResetTimers();
    static Float32 GetFreeBoatTimer() { return sFreeBoatTimer; }
    static void SetFreeBoatTimer(Float32 ms) { sFreeBoatTimer = ms; }
    static cPXMersenneTwister* GetSharedRandom() { return sRandom; }

protected:
    ~cVYRWatercraftManager() override;

    // The terminal of the lot; null for none or a null lot.
    sVYRWatercraftTerminal* _FindTerminal(cIVYRLot* lot);
    cIVYRLot* _LotAt(cIVYROccupant* occupant) const;
    cIVYRLot* _LotAtPoint(const Float32 (&position)[3]) const;
    void _ClearTables();
    void _OnOccupantInserted(cIVYROccupant* occupant);
    void _OnOccupantRemoved(cIVYROccupant* occupant);
    // Drops every holder that serves no route slot.
    void _SweepReservations();
    void _LaunchBerthBoats();
    bool _LaunchBerthBoat(sVYRBerth& entry, Uint32 group);
    // The berth or the queue place of a terminal.
    using cPlace = cKWRefPtr<cVYRWatercraft> sVYRWatercraftTerminal::*;
    bool _Claim(cIVYRLot* terminal, cVYRWatercraft* ferry, cPlace place);
    void _Release(cIVYRLot* terminal, cVYRWatercraft* ferry, cPlace place);
    void _LaunchFreeBoat(Float32 dt);
    static void _ListEdgeCells(Uint32 counter, std::vector<std::pair<Sint32, Sint32>>& cells);
    void _ResolvePathConflicts();
    Uint16 _GetWaterBodyAt(cIVYRLot* lot) const;
    // A new boat of the group at the position facing the heading, or none.
    cVYRWatercraft* _CreateBoat(Uint32 group, const Float32 (&position)[3]);
    // Where a ferry lies at the building, facing out; side 0 is the middle of its front edge,
    // another side a third of its extent to its right. False without the building's interface.
    bool _GetDockPoint(cIVYROccupant* building, Float32 (&position)[3], Float32 (&heading)[3],
                       Uint8 side) const;
    void _SyncFerryRoutes();
    void _LaunchFerries();
    bool _LaunchFerry(sVYRWatercraftTerminal& origin, sVYRWatercraftTerminal* destination,
                      sVYRFerryRouteSlot& slot);
    void _ComputeRouteEnds(sVYRWatercraftTerminal& origin, sVYRFerryRouteSlot& slot,
                           cVYRFerryDock& a, cVYRFerryDock& b);

    bool mFerryDataChanged = false;
    cTerminals mFerryTerminals;
    cLaunchSites mLaunchSites;
    cBerths mBerths;
    std::vector<cKWRefPtr<cVYRWatercraft>> mFreeBoats;

    static Float32 sReservationTimer;
    static Float32 sFerryLaunchTimer;
    static cPXMersenneTwister* sRandom;
    static Float32 sFreeBoatTimer;
    static Uint32 sEdgeCounter;
};
