#pragma once

#include "framework/cKWCallbackClient.h"
#include "gameui/cVYRViewInputControl.h"
#include "ui/window/cIKWWinGenHandler.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

class cIKWWin;
class cIVYRLot;
class cIVYROccupant;
class cIVYROccupantFilter;
class cITRNTerrain;
class cVYRCellOverlay;
class cVYRWinCommonWindow;
struct sVYRTripRequest;

constexpr Uint32 kVYRQueryControlID = 0xc7af928e;
constexpr Uint32 kVYRTrafficQueryControlID = 0xc7af928f;
constexpr Uint32 kVYRQueryCursorID = 0x816d7f74;
constexpr Uint32 kVYRTrafficQueryCursorID = 0xcb8d5b54;
// Posted to the tool's own target when the hover delay ran out.
constexpr Uint32 kVYRMessageQueryHoverTimer = 0x0a456d95;
// Ticks while a query window is open.
constexpr Uint32 kVYRMessageQueryDialogTick = 0x0a456d96;
// A shift-click on no automaton: data word 1 x, word 2 y.
constexpr Uint32 kVYRMessageQueryClickPoint = 0x2acd2cf3;
// The tool's entry in the view's text list.
constexpr Uint32 kVYRQueryOverlayTextID = 0x2a456cb1;
constexpr Uint32 kVYRQueryLegendRootID = 0x6bb92bcb;
constexpr Uint32 kVYRQueryRouteLegendID = 0x0bb0f5e7;
constexpr Uint32 kVYRQueryCollapsedLegendID = 0x6bb92bca;
// The text group of the query's player texts.
constexpr Uint32 kVYRQueryTextGroup = 0xea5524eb;
// An occupant with this bool property stands for its lot's building.
constexpr Uint32 kVYRPropertyStandsForLot = 0x6a95e503;

// The window and walk of the query window or cell dialog open now, one for the program: the
// ten-day refresh walks the window's fields with each data pointer that is set.
using tVYRQueryFieldWalk = bool (*)(cIKWWin* child, Uint32 id, cIKWWin* childWindow, void* data);
struct sVYRQueryDialogRegistry
{
    cIKWWin* window = nullptr;
    tVYRQueryFieldWalk walk = nullptr;
    void* firstData = nullptr;
    void* secondData = nullptr;
};
sVYRQueryDialogRegistry& VYRQueryDialogRegistry();

// The query tool: it highlights what lies under the cursor with the marked parts of its lot,
// and once the mouse rests shows a balloon about it (the building's name, icon, a meter and
// notes about its lot; the zone of empty land). Mode 1, the traffic query, takes only buildings
// and roads and shows the route legend.
class cVYRQueryTool : public cVYRViewInputControl
{
public:
    static constexpr Uint8 kHoverHighlight = 7;
    // The text styles of the balloon, in the order they are set.
    static constexpr Uint32 kTipTitleStyle = 0xa85f1a83;
    static constexpr Uint32 kTipTextStyle = 0x0a52f5c6;
    // Group of the buildings that the ground under the cursor reaches in mode 0.
    static constexpr Uint32 kGroundBuildingGroup = 0x1006;

    cVYRQueryTool(Uint32 mode, Uint32 hoverDelayMs);

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool IsStackable() const override { return false; }
    bool OnMouseDown(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseUp(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseMove(Sint32 x, Sint32 y, Uint32 flags) override;
    bool OnMouseLeave() override;
    bool DoControlMessage(cIKWMessage* message) override;

    // The pick helpers answer a referenced object, or false with out null.
    bool PickOccupant(Sint32 x, Sint32 y, cIVYROccupant** out, cIVYROccupantFilter* filter);
    bool PickAutomaton(Sint32 x, Sint32 y, cIKWUnknown** out);
    bool PickGroupProp(Sint32 x, Sint32 y, cIKWUnknown** out);
    // Takes the route legend and the collapsed legend out of the legend layout's root into the
    // view's window, and lets the view destroy the rest.
    void AdoptLegend(cIKWWin* root);
    void SetLegendCollapsed(bool collapsed);
    // Both empty hide the tip and clear the view's text.
    void ShowHoverTip(const cIKWString& title, const cIKWString& body);
    bool GetPickedOccupantName(cIKWString& out) const;
    // The application's debug flag with Shift, Control and Alt held.
    bool IsDebugClick() const;
    void PlayQuerySound(cIVYROccupant* occupant);
    // Gives the lot's marked parts of the picked occupant the highlight.
    void HighlightLotParts(Uint8 value);

    // The hover text of a cell without a picked occupant: its zone and the notes of its lot.
    void BuildZoneTip(cIKWString& title, cIKWString& body) const;
    // The hover text of the picked building.
    void BuildBuildingTip(cIKWString& title, cIKWString& body, Uint32& mainIcon,
                          Uint32& meterIcon, Float32& meterValue) const;

    // The query window of a click.
    void RunCellQuery(Sint32 x, Sint32 y, bool writeReport);

    // The route display of the traffic query: the routes of every trip that passes the picked
    // building's lot or network piece, drawn over the city. False for a building without a lot
    // and for anything that is neither building nor network piece.
    bool ShowRoutesOfPick();
    bool ShowRoutesOfBuilding();
    bool ShowRoutesOfNetworkPiece();
    // Draws again for the query cell rectangle, when routes are shown.
    void RefreshRouteOverlay();
    void RebuildRouteOverlay(const Sint32 (&rect)[4]);
    // Lines for one trip of a source whose cells are sourceRect and whose centre is point:
    // bit k of kindMask lets steps of travel mode k draw, bit 31 the connection lines.
    void BuildRoutePolyline(const Sint32 (&sourceRect)[4], const sVYRTripRequest& trip,
                            const Float32 (&point)[3], bool useSecondList, Uint32 kindMask);
    // The terrain's height with the point clamped into the city.
    static Float32 GetClampedAltitude(const cITRNTerrain* terrain, Float32 x, Float32 z);
    // The legend's toggles as a mask of the kinds of traffic drawn; every kind without a legend.
    Uint32 GetRouteKindMask() const;
    // The legend windows' notifications.
    bool OnLegendNotify(cIKWWin* window, const KWWinMsg& msg);

    // The hover texts of network pieces and of a building's trips; the body is left as it was
    // when the picked occupant is not of the kind asked.
    void GetNetworkQueryText(cIKWString& title, cIKWString& body) const;
    void GetNetworkTrafficQueryText(cIKWString& title, cIKWString& body) const;
    void GetBuildingTrafficQueryText(cIKWString& title, cIKWString& body, Uint32& icon);
    // Travellers by travel mode, one "name: count" line each, of the lot's own trips or of
    // every trip touching the inclusive cell rectangle {x0, z0, x1, z1}.
    void AppendLotTripsByMode(cIVYRLot* lot, cIKWString& body) const;
    void AppendAreaTripsByMode(const Sint32 (&rect)[4], cIKWString& body, bool backLeg) const;
    // The trip's destination cell or a step of the chosen route, of a kind the route filter
    // lets through, lies in the rectangle.
    bool PathTouchesRect(const sVYRTripRequest& trip, const Sint32 (&rect)[4],
                         bool useSecondList) const;
    // One bit per travel mode that the chosen route's steps use.
    static Uint32 PathModeMask(const sVYRTripRequest& trip, bool useSecondList);

    Uint32 GetMode() const { return mMode; }
    Uint32 GetHoverDelay() const { return mHoverDelay; }
    cIVYROccupant* GetPicked() const { return mpPicked.get(); }
    Uint8 GetSavedHighlight() const { return mSavedHighlight; }
    bool HasTarget() const { return mbHasTarget; }
    bool IsHoverArmed() const { return mbHoverArmed; }
    bool IsHoverSuppressed() const { return mbHoverSuppressed; }
    bool IsHoverTimerRunning() const { return mHoverTimer.IsRunning(); }
    bool GetUpdateWorldPosition() const { return mbUpdateWorldPosition; }
    const Float32 (&GetLastWorldPosition() const)[3] { return mLastWorld; }
    Uint32 GetRouteKindFilter() const { return mRouteKindFilter; }
    cVYRWinCommonWindow* GetHoverTip() const { return mpTip.get(); }
    cIKWWin* GetRouteLegend() const { return mpRouteLegend.get(); }
    cIKWWin* GetCollapsedLegend() const { return mpCollapsedLegend.get(); }
    cVYRCellOverlay* GetRouteOverlay() const { return mpRouteOverlay.get(); }
    const Sint32 (&GetQueryCellRect() const)[4] { return mQueryCellRect; }
    // The no-position value of the last world position.
    static bool IsNoPosition(const Float32 (&point)[3]);
    // The on state of the legend's toggle of the trips' other direction.
    bool IsBackLegShown() const;

protected:
    ~cVYRQueryTool() override;

private:
    static void _OnHoverTimer(void* tool);
    void _RegisterMessages(bool on);
    void _CreateHoverTip();
    void _LoadLegend();
    void _DropPick();
    void _HideTip();
    void _ShowHoverText();
    void _DropRouteOverlay();
    // The lot of the occupant, without a reference.
    static cIVYRLot* _LotOf(cIVYROccupant* occupant);

    const Uint32 mMode;
    const Uint32 mHoverDelay;
    cKWRefPtr<cIVYROccupant> mpPicked;
    Uint8 mSavedHighlight = 0;
    bool mbHasTarget = false;
    bool mbHoverArmed = true;
    bool mbHoverSuppressed = false;
    bool mbUpdateWorldPosition = false;
    Float32 mLastWorld[3];
    Uint32 mRouteKindFilter = 3;
    // Empty until the first traffic click.
    Sint32 mQueryCellRect[4] = {0, 0, -1, -1};
    cKWCallbackClient mHoverTimer{cKWCallbackClient::eThread::kMain};
    cKWRefPtr<cVYRWinCommonWindow> mpTip;
    cKWRefPtr<cIKWWin> mpRouteLegend;
    cKWRefPtr<cIKWWin> mpCollapsedLegend;
    cKWRefPtr<cVYRCellOverlay> mpRouteOverlay;
};

// Passes the legend windows' notifications to the tool, which it does not hold.
class cVYRQueryLegendListener final : public cKWRefCountOf<cIKWWinGenHandler>
{
public:
    explicit cVYRQueryLegendListener(cVYRQueryTool* tool) : mpTool(tool) { mbHeap = true; }
    bool QueryInterface(Uint32 iid, void** out) override;
    // Always false: the window goes on with its own handling.
    bool HandleMsg(cIKWWinGen* window, KWWinMsg* msg) override;
    bool HandleMsgFields(cIKWWinGen*, Uint32, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t) override
    {
        return false;
    }

private:
    cVYRQueryTool* mpTool;
};
