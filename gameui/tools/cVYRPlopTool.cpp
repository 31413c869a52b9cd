/*
 * Lets the player place a lot with its building on the map. Init settles which lot and building to
 * place, asking through modal lists where an id is zero, and builds the preview. Mouse moves then
 * snap the lot to cells, choose a rotation, rate the site and price it, leaving the result in the
 * preview members and the candidate cost. A click relies on that stored result: it is refused
 * unless the last move found a valid site, and it pays the stored cost. Placement clears the
 * cells, zones them, creates the lot, develops it and only then takes the money.
 */
#include "gameui/tools/cVYRPlopTool.h"

#include "advisors/cIVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRDemolition.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotConfiguration.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cIVYRZoneManager.h"
#include "effects/cIVYREffectsManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gameui/cIVYRView3DWin.h"
#include "gameui/cityview/cVYRPlopModeRegistry.h"
#include "gameui/tools/cVYRLotHasBuildingFilter.h"
#include "gameui/tools/cVYRPlopDemolitionFilter.h"
#include "gameui/tools/cVYRPlopLotFilter.h"
#include "networks/cIVYRNetworkManager.h"
#include "networks/underground/cVYRPipeConnectionOccupant.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/view/VYRLocalGrid.h"
#include "resdb/cVYRLocalizedString.h"
#include "simulation/cIVYRAuraSimulator.h"
#include "simulation/cIVYRBudgetSimulator.h"
#include "simulation/cIVYRBuildingDevelopmentSimulator.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNCellOverlay.h"
#include "terrain/cITRNTerrain.h"
#include "terrain/cITRNTerrainView.h"
#include "ui/window/cIKWWin.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/cPXRectBitGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{

// The messages the tool listens to, registered and removed in this order.
constexpr Uint32 kPlopMessages[] = {
    kVYRMessageToggleTerrainGridDisplay, kVYRMessageInsertOccupant, kVYRMessageRemoveOccupant,
    kVYRMessagePlopModeEffectDone,       kVYRMessageViewZRChange3,  kVYRMessageEffectsReloaded,
};

// The candidate's message by the lot manager's rating 0 to 7.
constexpr Uint32 kPlopRatingTexts[] = {
    0xca711914, 0xaa71194e, 0xaa711938, 0x6a71193f, 0xcabc118f, 0x6a711955, 0xaa71195c, 0x6a711944,
};
// The same text as for rating 0, used when no world point lies under the cursor.
constexpr Uint32 kPlopTextNoTerrain = 0xca711914;
// Any type: the building takes water from the pipes.
constexpr Uint32 kPlopWaterCapacityProperty = 0x88ed3303;
constexpr Uint32 kPlopTextNotClearable = 0x6a711969;
// Ratings from 0 up to just below this one index kPlopRatingTexts, so the table needs an entry for
// each of them.
constexpr Sint32 kPlopRatingPlaceable = kVYRZoneCellFree;

// Zone kinds a placed lot gets: plopped, and two kinds that its building's group asks for.
constexpr Uint32 kPlopZonePlopped = 15;
// These two zone kinds are named after the building group that asks for them, and the two groups
// below after the kind they lead to: group 0x1508 gives kind 11, group 0x1509 gives kind 12.
constexpr Uint32 kPlopZoneGroup1508 = 11;
constexpr Uint32 kPlopZoneGroup1509 = 12;
constexpr Uint32 kPlopGroupZone11 = 0x1508;
constexpr Uint32 kPlopGroupZone12 = 0x1509;
// The clearing runs with the demolition option 0x2000 and effect 0: no demolition effect.
constexpr Uint32 kPlopClearFlags = 0x2000;
// The aura event of a placed building.
constexpr Uint32 kPlopAuraKind = 2;

cPXString PlopText(Uint32 instance)
{
    cPXString text;
    text.Copy(cVYRLocalizedString(cVYRPlopTool::kTextGroup, instance, false));
    return text;
}

// Compares the coordinates one by one with a tolerance of 0.0001. The negated test makes a NaN
// count as different.
bool PlopSamePosition(const Float32 (&a)[3], const Float32 (&b)[3])
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) < 0.0001f))
            return false;
    return true;
}

// Falls back to 16 when there is no terrain or its cell size is not positive, so callers can scale
// by the result without a check.
Float32 PlopCellSize()
{
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    return terrain && terrain->GetCellSize() > 0.0f ? terrain->GetCellSize() : 16.0f;
}

} // namespace

cVYRPlopTool::cVYRPlopTool(Uint32 mode, Uint32 lotConfigurationId, Uint32 buildingId,
                           bool includeHidden)
    : mMode(mode), mLotConfigurationId(lotConfigurationId), mBuildingId(buildingId),
      mbIncludeHidden(includeHidden)
{
    mControlId = kVYRPlopToolID;
}

// Covers a tool destroyed without a Shutdown, which otherwise releases the preview itself.
cVYRPlopTool::~cVYRPlopTool()
{
    ReleasePreview();
}

// Looks the lot up by id on each call and asks the city for the manager instead of using mpLots,
// so it does not depend on Init having filled that member. Null when the id is 0 or there is no
// manager, which callers must check.
cIVYRLotConfiguration* cVYRPlopTool::_LotConfiguration() const
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
        kVYRSubsystemLotConfigurationManager);
    return lots && mLotConfigurationId ? lots->GetLotConfiguration(mLotConfigurationId) : nullptr;
}

// Init and Shutdown share this one list, so a message added to it is both registered and removed.
void cVYRPlopTool::_RegisterMessages(bool on)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    for (const Uint32 id : kPlopMessages)
    {
        if (on)
            server->AddTarget(GetMessageTarget(), id);
        else
            server->RemoveTarget(GetMessageTarget(), id);
    }
}

// Settles the lot and building before anything is priced or drawn, because both the cost lookup
// and the preview depend on the chosen ids. A second call on an initialized tool does nothing. It
// returns false only when the chosen building has no lot that holds it.
bool cVYRPlopTool::Init()
{
    if (IsInitialized())
        return true;
    SetId(kVYRPlopToolID);
    mCursorId = kCursorInvalid;
    cVYRViewInputControl::Init();
    _RegisterMessages(true);
    if (!mpLots)
        mpLots = VYRGetCachedCitySubsystemAs<cIVYRLotConfigurationManager>(
            kVYRSubsystemLotConfigurationManager);
    if (!mpBuildings)
        mpBuildings = VYRGetCachedCitySubsystemAs<cIVYRBuildingDevelopmentSimulator>(
            kVYRSubsystemBuildingDevelopmentSimulator);
    cIVYRView3DWin* view = GetView();
    if (mMode == kModeLot)
    {
        // A lot id given to the constructor skips the list. Otherwise the first candidate is
        // offered as the current choice, or 0 when there are none.
        if (mLotConfigurationId == 0)
        {
            if (mCandidateLots.empty() && mpLots)
            {
                const cKWRefPtr<cVYRPlopLotFilter> filter(new cVYRPlopLotFilter(mbIncludeHidden));
                mpLots->GetLotConfigurationIds(mCandidateLots, filter);
            }
            const Uint32 first = mCandidateLots.empty() ? 0 : *mCandidateLots.begin();
            mLotConfigurationId = ChooseLotConfiguration(first);
        }
        mbNetworkPieceMode = mLotConfigurationId == kRoadPieceLot;
    }
    else
    {
        if (mBuildingId == 0)
        {
            // The view's value A is the building placed last.
            mBuildingId = view ? view->GetOptionalValueA() : 0;
            if (mCandidateBuildings.empty() && mpBuildings)
                mpBuildings->ListPloppableBuildings(mCandidateBuildings);
            // The first ploppable building stands in as the current choice only when the view
            // remembers none.
            if (!mCandidateBuildings.empty() && mBuildingId == 0)
                mBuildingId = mCandidateBuildings.front();
            mBuildingId = ChooseBuilding(mBuildingId);
            if (view)
                view->SetOptionalValueA(mBuildingId);
        }
        if (mBuildingId != 0)
        {
            // The candidates must now be the lots that hold this building, so an earlier list is
            // thrown away before it is filled again.
            mCandidateLots.clear();
            if (mpLots)
            {
                const cKWRefPtr<cVYRLotHasBuildingFilter> filter(
                    new cVYRLotHasBuildingFilter(mBuildingId));
                mpLots->GetLotConfigurationIds(mCandidateLots, filter);
            }
            if (mCandidateLots.empty())
            {
                // The base class is already initialized and the messages are registered, so
                // leaving here goes through Shutdown to undo both.
                Shutdown();
                return false;
            }
            // Value B is the lot placed last.
            mLotConfigurationId = ChooseLotConfiguration(view ? view->GetOptionalValueB() : 0);
            if (view)
                view->SetOptionalValueB(mLotConfigurationId);
        }
    }
    // Without a building id, a building simulator or a record, the base cost and the refusal flag
    // keep the values they had.
    if (const Uint32 id = _CostBuilding(); id != 0 && mpBuildings)
        if (const sVYRBuildingRecord* record = mpBuildings->FindBuildingRecord(id))
        {
            // The price of the building itself, which its menu shows; its budget amount is
            // what it costs each month once it stands.
            mBuildingBaseCost = record->orderValue;
            // A negative price would pay the player for the placement.
            mbCostRefused = record->orderValue < 0;
        }
    BuildPreview();
    VYRAcquireLocalGridOverlay(mpLocalGrid);
    if (!mpPlopModeCursor && !mPlopModeCursorEffectName.IsEmpty())
        if (auto* effects =
                VYRGetCachedCitySubsystemAs<cIVYREffectsManager>(kVYRSubsystemEffectsManager))
            effects->CreateEffect(mPlopModeCursorEffectName.ToChar(),
                                  mpPlopModeCursor.AsOutParam());
    // Shutdown removes this tag under the same condition, so mDisplayLayer must not change while
    // the tool is initialized.
    if (mDisplayLayer != 0 && view)
        view->AddViewTag(mDisplayLayer);
    return true;
}

// The building whose record sets the price: the chosen one, or else the first id that the lot's
// building object can stand for. For a family of several buildings the first one therefore prices
// the lot, whichever is built in the end. Returns 0 when the lot names no building.
Uint32 cVYRPlopTool::_CostBuilding()
{
    if (mBuildingId != 0)
        return mBuildingId;
    cIVYRLotConfiguration* configuration = _LotConfiguration();
    const cVYRLotObject* object = configuration ? configuration->GetBuildingObject() : nullptr;
    if (!object || !mpLots)
        return 0;
    std::vector<Uint32> buildings;
    mpLots->GetObjectOccupantIds(object, buildings);
    return buildings.empty() ? 0 : buildings.front();
}

// Undoes Init and also serves as its failure path, so each step has to cope with a member that was
// never filled. The base class goes last, after the view has been cleaned up and the messages
// removed.
bool cVYRPlopTool::Shutdown()
{
    if (!IsInitialized())
        return true;
    cIVYRView3DWin* view = GetView();
    if (mbPlopModeEffectPlaying)
    {
        // The flag is lowered before the refresh because the message that would otherwise lower it
        // is no longer listened for once the tool has shut down.
        mbPlopModeEffectPlaying = false;
        _RefreshPlopModes();
    }
    if (mDisplayLayer != 0 && view)
        view->RemoveViewTag(mDisplayLayer);
    if (view)
    {
        view->RemoveToolTip(kToolTipId);
        view->FreezeCostLabel(false);
    }
    if (cVYRPlopModeRegistry* modes = view ? view->GetPlopModeRegistry() : nullptr)
        modes->SetPlopModes(0);
    _RefreshPlopModes();
    VYRReleaseOverlay(mpLocalGrid);
    ReleasePreview();
    mpBuildings.Reset();
    mpLots.Reset();
    _RegisterMessages(false);
    return cVYRViewInputControl::Shutdown();
}

// Passes a text to the view only when it differs from the one held in mToolTip, so a cursor moving
// over similar ground does not set the same tip again and again. OnMouseLeave empties mToolTip
// along with removing the tip, which lets the same text appear again on return.
void cVYRPlopTool::_ShowToolTip(const cPXString& text)
{
    if (std::strcmp(text.ToChar(), mToolTip.ToChar()) == 0)
        return;
    mToolTip.Copy(text);
    if (cIVYRView3DWin* view = GetView())
        view->SetToolTip(kToolTipId, 0, nullptr, &mToolTip, 1);
}

// Works on local copies of validity, visibility and position, then compares them with the members
// at the end to decide whether the preview needs an update. The candidate cost and the effective
// rotation are written directly, and a later click uses both.
bool cVYRPlopTool::OnMouseMove(Sint32 x, Sint32 y, Uint32 flags)
{
    bool valid = mbPreviewValid;
    bool shown = mbPreviewShown;
    Float32 position[3] = {mPreviewPosition[0], mPreviewPosition[1], mPreviewPosition[2]};
    cPXString message;
    // Starting from the current text leaves the tool tip alone when there is no view.
    message.Copy(mToolTip);
    mLastMouse[0] = x;
    mLastMouse[1] = y;
    if (cIVYRView3DWin* view = GetView())
    {
        mbPreviewShown = false;
        if (!view->PickWorldPoint(x, y, position, 0))
        {
            valid = false;
            shown = false;
            message = PlopText(kPlopTextNoTerrain);
            view->FreezeCostLabel(false);
        }
        else
        {
            Uint32 rotation = mSelectedRotation;
            Sint32 rect[4] = {-1000, -1000, -1000, -1000};
            bool ok = mbPreviewValid;
            cIVYRLotConfiguration* configuration = _LotConfiguration();
            // Three ways to find the cells. After a key turn the player's rotation is kept as it
            // is. In network piece mode the piece under the cursor dictates both the lot and the
            // rotation. Otherwise ChooseOrientation may replace the selected rotation with a
            // better one for the spot. In the first case position is input and output at once: the
            // snapped centre replaces the picked point.
            if (flags & kFlagKeepRotation)
                ok = ComputeLotCellRect(rotation, position[0], position[2], position[0],
                                        position[2], rect);
            else if (mbNetworkPieceMode)
            {
                Uint32 lotId = 0;
                ok = SnapToNetworkPiece(lotId, rotation, position, rect);
                // The lot is switched before the evaluation below, which looks the configuration
                // up again by id and so rates the new lot.
                if (lotId != mLotConfigurationId)
                    SetLotConfiguration(lotId);
                mEffectiveRotation = rotation;
            }
            else if (configuration && ChooseOrientation(configuration, position, rotation, rect))
            {
                ok = true;
                mEffectiveRotation = rotation;
            }
            Uint32 rating = 0;
            if (ok)
            {
                valid = EvaluatePlacement(position, rotation, rect, shown, mCandidateCost, rating,
                                          message);
                if (valid)
                {
                    // A range whose end lies before its start contains no point. Once a valid site
                    // has been found elsewhere, the lot placed last is no longer treated specially
                    // and gets its ordinary rating.
                    const Sint32 empty[4] = {0, 0, -1, -1};
                    std::copy(std::begin(empty), std::end(empty), mLastPlacedArea);
                }
                else
                    mEffectiveRotation = mSelectedRotation;
                // The cost is 64 bits wide and the label takes 32, so a larger amount shows as
                // 4294967295 instead of wrapping to a small one.
                if (mCandidateCost > 0)
                    view->ShowAmountLabel(static_cast<Uint32>(
                        std::min<Sint64>(mCandidateCost, std::numeric_limits<Uint32>::max())));
                else
                    view->FreezeCostLabel(false);
            }
            else
            {
                // No fitting cells were found, so the evaluation is run for its message, cost and
                // visibility; its verdict is discarded and the candidate stays invalid.
                EvaluatePlacement(position, rotation, rect, shown, mCandidateCost, rating, message);
                valid = false;
                mEffectiveRotation = rotation;
                view->FreezeCostLabel(false);
            }
        }
    }
    _ShowToolTip(message);
    if (valid != mbPreviewValid || shown != mbPreviewShown ||
        !PlopSamePosition(position, mPreviewPosition) || mDrawnRotation != mSelectedRotation)
    {
        UpdatePreview(valid, shown, position);
        mbPreviewValid = valid;
        mbPreviewShown = shown;
        std::copy(std::begin(position), std::end(position), mPreviewPosition);
        mDrawnRotation = mSelectedRotation;
    }
    // The window manager has no platform refresh to call.
    return true;
}

// Rates one site without changing the tool. The outputs are reset first, so an early return leaves
// cost 0 and an empty message. inBounds can be true with a false result: the lot then lies on the
// map and can be drawn, but may not be placed. The checks run from cheap to dear, and the clearing
// of the cells is examined only when the lot itself fits.
bool cVYRPlopTool::EvaluatePlacement(const Float32 (&position)[3], Uint32 rotation,
                                     Sint32 (&rect)[4], bool& inBounds, Sint64& cost,
                                     Uint32& rating, cPXString& message)
{
    std::fill(std::begin(rect), std::end(rect), -1);
    inBounds = false;
    cost = 0;
    rating = 0;
    message.FromChar("");
    cIVYRLotConfiguration* configuration = _LotConfiguration();
    if (!configuration)
        return false;
    Float32 snapped[2] = {};
    inBounds = ComputeLotCellRect(rotation, position[0], position[2], snapped[0], snapped[1], rect);
    if (!inBounds)
        return false;
    // The cursor still stands on the lot just placed: nothing to offer there.
    const auto centreX = static_cast<Sint32>(snapped[0]);
    const auto centreZ = static_cast<Sint32>(snapped[1]);
    if (centreX >= mLastPlacedArea[0] && centreX <= mLastPlacedArea[2] &&
        centreZ >= mLastPlacedArea[1] && centreZ <= mLastPlacedArea[3])
        return false;
    // The refusal comes before the fit check, so it carries no message and no cost.
    if (mbCostRefused)
        return false;
    // A building priced at 0, or one whose price was never set, is charged no site estimate
    // either; only the clearing is added below.
    if (mBuildingBaseCost != kUnsetCost && mBuildingBaseCost != 0)
    {
        cIVYRLotDeveloper* developer = mpBuildings ? mpBuildings->GetLotDeveloper() : nullptr;
        // A price past the largest figure stays there, above any funds, and is never paid.
        const Sint64 site = developer ? std::max<Sint64>(developer->EstimateSiteCost(rect), 0) : 0;
        cost = mBuildingBaseCost > std::numeric_limits<Sint64>::max() - site
                   ? std::numeric_limits<Sint64>::max()
                   : site + mBuildingBaseCost;
    }
    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const Sint32 fit =
        lots ? lots->CheckLotConfigurationFit(rect[0], rect[1], rect[2], rect[3],
                                              static_cast<Sint32>(rotation), configuration)
             : kVYRZoneCellOutside;
    rating = static_cast<Uint32>(fit);
    if (fit == kPlopRatingPlaceable)
    {
        Sint64 clearing = 0;
        // The clearing cost joins the total here, and a negative one counts as 0. With a site
        // estimate of 200, a building price of 1000 and a clearing of 50, the candidate costs
        // 1250. Since cost is never negative at this point, the subtraction in the test cannot
        // overflow.
        if (CanClearLotArea(rect, &clearing))
        {
            cost = clearing > std::numeric_limits<Sint64>::max() - cost
                       ? std::numeric_limits<Sint64>::max()
                       : cost + std::max<Sint64>(clearing, 0);
            return true;
        }
        message = PlopText(kPlopTextNotClearable);
        return false;
    }
    // A rating outside this range has no text, so the message stays empty.
    if (fit >= 0 && fit < kPlopRatingPlaceable)
        message = PlopText(kPlopRatingTexts[fit]);
    return false;
}

// Places the lot at a freshly picked point but with the rotation found by the last move. Without a
// valid preview nothing is tried and the error sound plays.
bool cVYRPlopTool::OnMouseDown(Sint32 x, Sint32 y, Uint32)
{
    bool result = false;
    Sint32 rect[4] = {-1, -1, -1, -1};
    Float32 point[3] = {};
    cIVYRView3DWin* view = GetView();
    if (view && view->PickWorldPoint(x, y, point, 0) && mbPreviewValid)
        result = PlaceLot(point, mEffectiveRotation, true, rect);
    if (result)
    {
        const Float32 s = PlopCellSize();
        // Turns the cell rectangle into world units that EvaluatePlacement can compare with the
        // snapped centre. With cells of 16, columns 10 to 12 become 160 to 208: the start of the
        // first cell to the end of the last, hence the + 1.
        mLastPlacedArea[0] = static_cast<Sint32>(std::ceil(static_cast<Float32>(rect[0]) * s));
        mLastPlacedArea[1] = static_cast<Sint32>(std::ceil(static_cast<Float32>(rect[1]) * s));
        mLastPlacedArea[2] = static_cast<Sint32>(std::floor(static_cast<Float32>(rect[2] + 1) * s));
        mLastPlacedArea[3] = static_cast<Sint32>(std::floor(static_cast<Float32>(rect[3] + 1) * s));
        UpdatePreview(true, false, point);
        _DropFootprintEffects();
        view->FreezeCostLabel(true);
        // Another click at the same spot is refused until a mouse move has found a valid site
        // again.
        mbPreviewValid = false;
    }
    if (!result)
    {
        PlaySound(kErrorSound);
        return false;
    }
    // Counts only successful placements; with one left the count drops to 0 and the tool
    // deactivates itself.
    if (--mPlacementsLeft < 1)
    {
        // The view lets go of the tool here; it must outlive its own handler.
        const cKWRefPtr<cVYRPlopTool> keep(this);
        Deactivate();
    }
    return true;
}

// Carries out the placement in a fixed order: check the site, the tutorial and the funds, then
// clear, zone, create and develop the lot, then charge. The checks that cost nothing come first
// because the demolition and zoning are not rolled back when a later step fails. rect returns the
// cells used, and the caller needs it to remember the area.
bool cVYRPlopTool::PlaceLot(const Float32 (&position)[3], Uint32 rotation, bool playEffects,
                            Sint32 (&rect)[4])
{
    std::fill(std::begin(rect), std::end(rect), -1);
    // Only reached when no evaluation has stored a cost yet, as when the lot is placed without a
    // mouse move before it.
    if (mCandidateCost == kUnsetCost)
    {
        Sint32 cells[4];
        bool inBounds = false;
        Sint64 cost = 0;
        Uint32 rating = 0;
        cPXString message;
        if (!EvaluatePlacement(position, rotation, cells, inBounds, cost, rating, message))
            return false;
        mCandidateCost = cost;
    }
    // A network piece may switch the lot below: the lot of the call's start is placed.
    const cKWRefPtr<cIVYRLotConfiguration> configuration(_LotConfiguration());
    if (!configuration)
        return false;
    Float32 at[3] = {position[0], position[1], position[2]};
    bool ok = false;
    cIVYRCity* city = VYRGetCity();
    if (mbNetworkPieceMode)
    {
        Uint32 lotId = 0;
        Uint32 pieceRotation = 0;
        ok = SnapToNetworkPiece(lotId, pieceRotation, at, rect);
        if (city)
        {
            Float32 first[2] = {}, last[2] = {};
            city->CellCenterToWorld(rect[0], rect[1], first[0], first[1]);
            city->CellCenterToWorld(rect[2], rect[3], last[0], last[1]);
            // The midpoint between the centres of the first and last cell is the middle of the
            // lot: centres at 72 and 104 give 88. The height keeps the value left by the snap.
            at[0] = (first[0] + last[0]) * 0.5f;
            at[2] = (first[1] + last[1]) * 0.5f;
        }
        if (lotId != mLotConfigurationId)
            SetLotConfiguration(lotId);
        // The lot is built with the caller's rotation; pieceRotation only receives the snap's
        // output.
        mEffectiveRotation = rotation;
    }
    else
        ok = ComputeLotCellRect(rotation, at[0], at[2], at[0], at[2], rect);
    bool allowed = true;
    auto* tutorial = VYRGetCachedCitySubsystemAs<cIVYRTutorialSystem>(kVYRSubsystemTutorialSystem);
    // A running tutorial can demand one exact rectangle, and a negative left edge means that the
    // task sets none. All four sides must match: if cells 10 to 12 are wanted, a lot of the same
    // size at 11 to 13 is refused.
    if (const cVYRTutorialTask* task =
            tutorial && tutorial->IsTutorialRunning() ? tutorial->GetCurrentTask() : nullptr;
        task && task->GetRect().left >= 0)
    {
        const KWRect& wanted = task->GetRect();
        allowed = wanted.left == rect[0] && wanted.top == rect[1] && wanted.right == rect[2] &&
                  wanted.bottom == rect[3];
    }
    if (!ok || !allowed)
        return false;
    auto* budget = VYRGetCachedCitySubsystemAs<cIVYRBudgetSimulator>(kVYRSubsystemBudgetSimulator);
    // Funds equal to the cost are enough, and a free placement skips the check altogether.
    if (mCandidateCost != 0 && budget && budget->GetTotalFunds() < mCandidateCost)
        return false;

    auto* demolition = VYRGetCachedCitySubsystemAs<cIVYRDemolition>(kVYRSubsystemDemolition);
    cPXRectBitGrid cells(KWRect{rect[0], rect[1], rect[2], rect[3]}, true);
    const cKWRefPtr<cVYRPlopDemolitionFilter> keepPower(new cVYRPlopDemolitionFilter());
    if (!demolition || !demolition->DemolishCells(true, &cells, 1, kPlopClearFlags, false,
                                                  keepPower, nullptr, nullptr, nullptr, 0, 0))
        return false;
    auto* zones = VYRGetCachedCitySubsystemAs<cIVYRZoneManager>(kVYRSubsystemZoneManager);
    if (!zones || !zones->PlaceZone(cells, kVYRZoneNone, true, mCandidateCost == 0, true, true,
                                    false, nullptr, nullptr, nullptr))
        return false;
    Uint32 kind = kPlopZonePlopped;
    // The second test overrides the first, so a building in both groups gets kind 12. Without a
    // ghost the kind stays plopped, even if the configuration's flag is set.
    if (cIVYROccupant* ghost = mpGhost.get())
    {
        if (ghost->IsInGroup(kPlopGroupZone11))
            kind = kPlopZoneGroup1508;
        if (ghost->IsInGroup(kPlopGroupZone12) || configuration->GetOptionFlagA())
            kind = kPlopZoneGroup1509;
    }
    cPXRectBitGrid zoned(KWRect{rect[0], rect[1], rect[2], rect[3]}, true);
    if (!zones->PlaceZone(zoned, kind, true, true, true, true, false, nullptr, nullptr, nullptr))
        return false;

    auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    const Sint32 width = rect[2] - rect[0] + 1;
    const Sint32 depth = rect[3] - rect[1] + 1;
    cKWRefPtr<cIVYRLot> lot;
    bool result =
        lots && lots->PlaceLot(rect[0], rect[1], width, depth, static_cast<Sint32>(rotation),
                               lot.AsOutParam(), true, configuration->GetOptionFlagA());
    if (!lot)
        return result;
    cIVYRLotDeveloper* developer = mpBuildings ? mpBuildings->GetLotDeveloper() : nullptr;
    // A lot placed without a building chosen builds the one its configuration names: with
    // none, a placed power plant would stand as an empty lot that powers nothing.
    result = developer && developer->DevelopLotWithFamilies(lot, configuration, mBuildingId,
                                                            configuration->GetOptionFlagB());
    // The money is taken only after the building has been developed, so a failed attempt costs
    // nothing.
    if (result)
    {
        if (mCandidateCost != 0 && budget)
            budget->SpendFunds(mCandidateCost);
        cIVYRBuildingOccupant* building = lot->GetBuilding();
        if (cIVYROccupant* occupant = building ? building->GetOccupant() : nullptr)
        {
            Float32 standing[3] = {};
            occupant->GetPosition(standing);
            if (auto* aura =
                    VYRGetCachedCitySubsystemAs<cIVYRAuraSimulator>(kVYRSubsystemAuraSimulator))
                aura->AddTransientEffectOfKind(standing[0], standing[2], kPlopAuraKind);
            _ConnectUnderground(occupant, rect, at[1]);
        }
    }
    // A failed development is not credited: nothing was charged for this lot.
    if (playEffects)
        _PlayPlacementEffects(at, static_cast<Uint32>(std::max(width, depth)));
    return result;
}

// Swaps the preview along with the id. The early return matters in network piece mode, where mouse
// moves may name the same lot repeatedly and would otherwise rebuild the preview each time.
void cVYRPlopTool::SetLotConfiguration(Uint32 id)
{
    if (id == mLotConfigurationId)
        return;
    ReleasePreview();
    mLotConfigurationId = id;
    BuildPreview();
}

// Handles only the two rotate commands and returns false for other keys, so they remain unhandled
// here. Adding 3 modulo 4 steps back by one without going negative: from 0 the turn leads to 3,
// and from 3 the opposite turn leads to 0.
bool cVYRPlopTool::OnKeyDown(Uint32 key, Uint32 flags)
{
    cIVYRView3DWin* view = GetView();
    cIKWWin* window = view ? view->GetWindow() : nullptr;
    cIPXWinKeyAccelerator* accelerator = window ? window->GetKeyAccelerator() : nullptr;
    Uint32 command = 0;
    if (!IsCurrent() || !accelerator || !accelerator->LookupType(key, flags, true, &command))
        return false;
    Uint32 rotation = 0;
    if (command == kCommandRotateLotCW)
        rotation = (mEffectiveRotation + 1) % 4;
    else if (command == kCommandRotateLotCCW)
        rotation = (mEffectiveRotation + 3) % 4;
    else
        return false;
    // The turn starts from the rotation the candidate shows, chosen or not.
    mSelectedRotation = mEffectiveRotation = rotation;
    // Repeats the last mouse move to rate the site for the new rotation. The flag keeps
    // ChooseOrientation and the network snap from replacing the player's choice at once.
    OnMouseMove(mLastMouse[0], mLastMouse[1], kFlagKeepRotation);
    // The move compares the drawn rotation with the selected one. If 1 was selected while the
    // candidate showed 0, a clockwise turn selects 1 again and would not count as a change, so the
    // preview is updated here regardless.
    UpdatePreview(mbPreviewValid, mbPreviewShown, mPreviewPosition);
    return true;
}

// Hides the preview but keeps its validity and position, so later updates can still pass them on.
bool cVYRPlopTool::OnMouseLeave()
{
    mbPreviewShown = false;
    UpdatePreview(mbPreviewValid, false, mPreviewPosition);
    mToolTip.FromChar("");
    if (cIVYRView3DWin* view = GetView())
    {
        view->RemoveToolTip(kToolTipId);
        view->FreezeCostLabel(false);
    }
    return true;
}

// Returns false for handled messages too.
bool cVYRPlopTool::DoControlMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    switch (message->GetType())
    {
        case kVYRMessageToggleTerrainGridDisplay:
        {
            const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
            const cITRNCellOverlay* cells = terrain ? terrain->GetCellOverlay() : nullptr;
            // The grid shows unless the terrain's cell overlay asks to hide it; with no terrain or
            // overlay it shows.
            VYRSetOverlayVisible(mpLocalGrid, !(cells && cells->HidesControlOverlay()));
            break;
        }
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            // While the effect plays the refresh is put off; the message that the effect is done
            // triggers it.
            if (!mbPlopModeEffectPlaying)
                _RefreshPlopModes();
            break;
        case kVYRMessagePlopModeEffectDone:
            mbPlopModeEffectPlaying = false;
            _RefreshPlopModes();
            break;
        case kVYRMessageViewZRChange3:
        case kVYRMessageEffectsReloaded:
            // The footprint effects are dropped first, then the preview is updated with its state
            // unchanged.
            _DropFootprintEffects();
            UpdatePreview(mbPreviewValid, mbPreviewShown, mPreviewPosition);
            break;
        default:
            break;
    }
    return false;
}

void cVYRPlopTool::_RefreshPlopModes()
{
    cIVYRView3DWin* view = GetView();
    if (cVYRPlopModeRegistry* modes = view ? view->GetPlopModeRegistry() : nullptr)
        modes->RefreshPlopModes();
}

// Adds the underground connections that a newly developed building needs, judged by its
// properties. A missing network manager rules out only the subway connection, so it is not among
// the conditions for leaving early.
void cVYRPlopTool::_ConnectUnderground(cIVYROccupant* building, const Sint32 (&rect)[4],
                                       Float32 height)
{
    const cIKWPropertyHolder* properties = building->GetPropertyHolder();
    auto* networks = VYRGetCachedCitySubsystemAs<cIVYRNetworkManager>(kVYRSubsystemNetworkManager);
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    const cIVYRCity* city = VYRGetCity();
    if (!properties || !occupants || !city)
        return;
    const Sint32 width = rect[2] - rect[0] + 1;
    const Sint32 depth = rect[3] - rect[1] + 1;
    Float32 x = 0.0f;
    Float32 z = 0.0f;
    // Picks the middle cell, or the lower of the two middle ones when the size is even: a width of
    // 3 gives offset 1, and so does a width of 4.
    city->CellToWorld(rect[0] + (width + 1) / 2 - 1, rect[1] + (depth + 1) / 2 - 1, x, z);
    const auto connect = [&](cIKWUnknown* made)
    {
        // The casts are unchecked, so whatever is passed in must really be an underground
        // connection occupant.
        cKWRefPtr<cVYRUndergroundConnectionOccupant> connection(
            static_cast<cVYRUndergroundConnectionOccupant*>(static_cast<cIVYROccupant*>(made)));
        if (!connection)
            return;
        // Position and building are set before the insertion, so the occupant manager receives a
        // complete connection.
        connection->SetPosition(x, height, z);
        connection->Init();
        connection->SetBuilding(building);
        occupants->InsertOccupant(connection, 0);
    };
    // A water building draws on the pipes, a station on the subway below it.
    if (properties->HasProperty(kPlopWaterCapacityProperty))
        connect(cVYRPipeConnectionOccupant::Create());
    if (networks && networks->HasSubwayKindProperty(properties))
        connect(cVYRSubwayConnectionOccupant::Create());
}
