/*
 * Creates a city's automata controllers from templates, files them under their occupant and ends
 * them when the occupant goes or their time is up. The occupant map owns them by reference, with a
 * null key for those without an occupant. The grid holds plain pointers to the same controllers,
 * so a controller must leave it before its last reference goes. DoMessage turns messages and ticks
 * into this work, and queries about a point look at the one grid cell around it. Approach records
 * give occupants a queueing place beside a network. Read restores references, and ResolveLoaded
 * then supplies templates and grid cells.
 */
#include "automata/controllers/cVYRAutomataControllerManager.h"

#include "advisors/cIVYR24HourClock.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "automata/VYRAutomataRecordCounts.h"
#include "automata/cIVYRAutomataController.h"
#include "automata/cIVYRAutomataManager.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/controllers/cVYRAutomataAttractor.h"
#include "automata/controllers/cVYRAutomataControllerTemplate.h"
#include "automata/script/cIVYRAutomataScriptSystem.h"
#include "automata/script/cVYROccupantGroup.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRLot.h"
#include "city/cIVYROccupant.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPropertyHolder.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "util/cPXCommandLine.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{

// A type added here needs an entry in kControllersMessages too, since _RegisterMessages goes by
// that table.
constexpr Uint32 kControllersInsertOccupant = 0x99ef1142;
constexpr Uint32 kControllersRemoveOccupant = 0x99ef1143;
constexpr Uint32 kControllersPostCityInit = 0x26d31ec1;
constexpr Uint32 kControllersNetworkUsableChange = 0x89d3e9f3;
constexpr Uint32 kControllersClockHour = 0x44778230;
constexpr Uint32 kControllersTemplatesReapply = 0xaa1d07f3;
constexpr Uint32 kControllersViewZRChange = 0xa6b79602;
constexpr Uint32 kControllersViewTChange = 0xa6b79612;
constexpr Uint32 kControllersTriggersChanged = 0xaa375fe8;
constexpr Uint32 kControllersScrollBegin = 0xcad61e00;
constexpr Uint32 kControllersScrollEnd = 0xead61e16;
constexpr Uint32 kControllersGroupChanged = 0xebff18a3;

// Registered in this order at Init and removed in the same order at Shutdown.
constexpr Uint32 kControllersMessages[] = {
    kControllersInsertOccupant,      kControllersRemoveOccupant, kControllersPostCityInit,
    kControllersNetworkUsableChange, kControllersClockHour,      kControllersTemplatesReapply,
    kControllersViewZRChange,        kControllersViewTChange,    kControllersTriggersChanged,
    kControllersScrollBegin,         kControllersScrollEnd,      kControllersGroupChanged,
};

// Init and Shutdown must pass the same level, so both take it from here.
constexpr Uint32 kControllersTickLevel = 192;
constexpr Uint32 kControllersCheatId = 0xaba2b5bb;
constexpr const char* kControllersCheatWord = "Regulations";
// The presence of this property is what counts; its value is not read.
constexpr Uint32 kControllersIgnoredProperty = 0x029244db;
constexpr Uint32 kControllersClockIID = 0x681bd53a;
constexpr Uint32 kControllersNetworkOccupantIID = 0xa821ef94;
// One grid cell is 8 city cells of 16 units wide, which is why Build divides the city's cell
// counts by 8.
constexpr Float32 kControllersCellSize = 128.0f;

// Squared camera moves that refresh the controllers' visibility, by zoom.
constexpr Float32 kControllersRefreshDistance[6] = {283875.8125f, 77506.555f, 24087.039f,
                                                    7744.0f,      2787.8398f, 0.0f};

// A null occupant or one without a property holder is not ignored, so callers check for null
// themselves.
bool ControllersIgnore(cIVYROccupant* occupant)
{
    const cIKWPropertyHolder* set = occupant ? occupant->GetPropertyHolder() : nullptr;
    return set && set->HasProperty(kControllersIgnoredProperty);
}

// Null when the city has no zone developer, when there is no occupant, or when the developer knows
// no lot for it. Callers treat all three alike, as an occupant without a lot.
cIVYRLot* ControllersLotOf(cIVYROccupant* occupant)
{
    const auto* lots = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    return lots && occupant ? lots->GetLotAtOccupant(occupant) : nullptr;
}

// The occupant's entry of the map, made with a reference to the occupant when missing.
template <typename tMap>
auto& ControllersKeyed(tMap& map, cIVYROccupant* occupant)
{
    // The maps use plain pointers as keys, so the reference that keeps an occupant alive is taken
    // by hand, once, when the key is made. Whoever erases a key must release it:
    // _DropEntryWhenEmpty, _DropApproach, Shutdown and the destructor do so. The null key stands
    // for controllers without an occupant and carries no reference.
    auto [it, made] = map.try_emplace(occupant);
    if (made && occupant)
        occupant->AddRef();
    return it->second;
}

// A null name matches nothing, not even another null, so a controller without a template name is
// not found by name.
bool ControllersSameName(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

} // namespace

// ---- The grid

void cVYRControllerGrid::Build(Sint32 cityCellsX, Sint32 cityCellsZ)
{
    // Emptied first so that the resize below makes fresh, empty cells even when a grid was built
    // before.
    mCells.clear();
    // 256 city cells give 32 grid cells. The clamp keeps the number within the Uint8 used for the
    // width and for the rects stored in the controllers. Fewer than 8 city cells give 0, which
    // leaves the grid empty and makes Add, Move and CellAt do nothing.
    const Sint32 width = std::clamp(cityCellsX / 8, 0, 255);
    mWidth = mHeight = static_cast<Uint8>(width);
    // Rows are reached by a shift instead of a multiplication. A width of 32 has a bit width of 6,
    // so the shift is 5, and cell (3, 2) has the index 2 * 32 + 3 = 67.
    mShift = width > 0 ? static_cast<Uint8>(std::bit_width(static_cast<Uint32>(width)) - 1) : 0;
    mCells.resize(static_cast<size_t>(width) * static_cast<size_t>(width));
    mWorldWidth = static_cast<Float32>(cityCellsX) * 16.0f;
    mWorldDepth = static_cast<Float32>(cityCellsZ) * 16.0f;
}

// The cells stay and their lists are emptied. The rects kept in the controllers are not reset, so
// this suits Shutdown, where the controllers end as well, but not a refill of the grid.
void cVYRControllerGrid::Clear()
{
    for (cCell& cell : mCells)
        cell.clear();
}

// Positions outside the city are put into the border cells. With a size of 32, -5 gives cell 0,
// 300 gives cell 2, and 5000 gives 39, which is cut to 31. The size must not be 0, which the
// callers rule out first.
Sint32 cVYRControllerGrid::_CellNumber(Float32 v, Uint8 size) const
{
    // Dividing by a power of two is exact, so a whole quotient stays whole.
    const Float32 cell = std::floor(v / kControllersCellSize);
    // Written as a negation so that a NaN position also ends in cell 0; a plain test for less than
    // zero would let it through to the integer cast, which is undefined for NaN.
    if (!(cell >= 0.0f))
        return 0;
    return cell >= static_cast<Float32>(size) ? size - 1 : static_cast<Sint32>(cell);
}

cVYRControllerGrid::cCell* cVYRControllerGrid::_Cell(Sint32 x, Sint32 z)
{
    // The bounds check is against the whole array, not against the row, so the caller has to pass
    // an x within the width.
    const size_t index = (static_cast<size_t>(z) << mShift) + static_cast<size_t>(x);
    return index < mCells.size() ? &mCells[index] : nullptr;
}

// Fills the rect as lowest x, lowest z, highest x, highest z, with both ends included. Bounds from
// x 100 to 300 cover the columns 0 to 2. The height of the bounds plays no part.
void cVYRControllerGrid::CoveredCells(const cIVYRAutomataController* controller,
                                      Uint8 (&rect)[4]) const
{
    Float32 minimum[3];
    Float32 maximum[3];
    controller->GetBoundsWithRadius(minimum, maximum);
    if (mWidth == 0)
    {
        // Without cells there is nothing to cover, and _CellNumber would work out a last cell of
        // -1.
        std::fill(rect, rect + 4, Uint8(0));
        return;
    }
    rect[0] = static_cast<Uint8>(_CellNumber(minimum[0], mWidth));
    rect[1] = static_cast<Uint8>(_CellNumber(minimum[2], mHeight));
    rect[2] = static_cast<Uint8>(_CellNumber(maximum[0], mWidth));
    rect[3] = static_cast<Uint8>(_CellNumber(maximum[2], mHeight));
}

// Lists the controller in the cells its area touches and stores that rect in the controller. Move
// later relies on the stored rect to know where the controller is listed.
void cVYRControllerGrid::Add(cIVYRAutomataController* controller)
{
    Uint8* stored = controller ? controller->GetCellRect() : nullptr;
    if (!stored || mCells.empty())
        return;
    Uint8 rect[4];
    CoveredCells(controller, rect);
    // The search before the push keeps a controller to one entry per cell even if it is already
    // listed. A second entry would make queries count it twice.
    for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
            if (cCell* cell = _Cell(x, z);
                cell && std::find(cell->begin(), cell->end(), controller) == cell->end())
                cell->push_back(controller);
    std::copy(rect, rect + 4, stored);
}

// Touches just the cells in which the old and new rects differ. Going from columns 2 to 3 to
// columns 3 to 4, with the same rows, adds the controller to column 4, removes it from column 2
// and leaves column 3 alone. There is no search for duplicates here, so the stored rect must match
// the actual listing.
void cVYRControllerGrid::Move(cIVYRAutomataController* controller)
{
    Uint8* stored = controller ? controller->GetCellRect() : nullptr;
    if (!stored || mCells.empty())
        return;
    Uint8 rect[4];
    CoveredCells(controller, rect);
    // The usual outcome, since active controllers come through here on each animation tick and
    // seldom cross a cell border.
    if (std::equal(rect, rect + 4, stored))
        return;
    const auto inside = [](const Uint8* r, Sint32 x, Sint32 z)
    { return x >= r[0] && x <= r[2] && z >= r[1] && z <= r[3]; };
    for (Sint32 z = rect[1]; z <= rect[3]; ++z)
        for (Sint32 x = rect[0]; x <= rect[2]; ++x)
            if (cCell* cell = _Cell(x, z); cell && !inside(stored, x, z))
                cell->push_back(controller);
    for (Sint32 z = stored[1]; z <= stored[3]; ++z)
        for (Sint32 x = stored[0]; x <= stored[2]; ++x)
            if (cCell* cell = _Cell(x, z); cell && !inside(rect, x, z))
                cell->remove(controller);
    // Stored last, because both loops above still compare with the old rect.
    std::copy(rect, rect + 4, stored);
}

// Goes through the whole grid rather than the stored rect, so no pointer is left behind even when
// the rect is out of date. The cells hold no reference, and a leftover pointer would dangle once
// the controller is destroyed.
void cVYRControllerGrid::Remove(cIVYRAutomataController* controller)
{
    for (cCell& cell : mCells)
        cell.remove(controller);
    if (Uint8* stored = controller ? controller->GetCellRect() : nullptr)
        std::fill(stored, stored + 4, Uint8(0));
}

// Null without a grid. A point outside the city gets the nearest border cell, so callers still
// have to test the range of the controllers they find there.
const cVYRControllerGrid::cCell* cVYRControllerGrid::CellAt(Float32 x, Float32 z) const
{
    if (mCells.empty())
        return nullptr;
    const size_t index =
        (static_cast<size_t>(_CellNumber(z, mHeight)) << mShift) + _CellNumber(x, mWidth);
    return index < mCells.size() ? &mCells[index] : nullptr;
}

// ---- Life

cVYRAutomataControllerManager::cVYRAutomataControllerManager()
    : mOccupantEntries(100), mApproaches(100)
{
}

// Shutdown does nothing before Init, yet Read may already have filled the maps. The occupant
// references taken for their keys are given back here in that case; after a Shutdown both maps are
// empty.
cVYRAutomataControllerManager::~cVYRAutomataControllerManager()
{
    for (auto& [occupant, controllers] : mOccupantEntries)
        if (occupant)
            occupant->Release();
    for (auto& [occupant, approach] : mApproaches)
        if (occupant)
            occupant->Release();
}

cIKWUnknown* cVYRAutomataControllerManager::Create()
{
    return static_cast<cIVYRAutomataControllerManager*>(new cVYRAutomataControllerManager());
}

bool cVYRAutomataControllerManager::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kVYRAutomataControllerManagerIID:
            *out = static_cast<cIVYRAutomataControllerManager*>(this);
            break;
        case kKWMessageTargetIID:
            *out = static_cast<cIKWMessageTarget*>(this);
            break;
        case kKWSerializableObjectIID:
        // Both ids must give the same pointer, so that two queries for the unknown interface can
        // be compared for identity.
        case kKWUnknownIID:
            *out = static_cast<cIKWSerializableObject*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cVYRAutomataControllerManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // The count is held at 1 during Shutdown. Code called from there may take and drop a
    // reference, going from 1 to 2 and back, without reaching this point again and deleting the
    // object twice.
    mRefCount = 1;
    Shutdown();
    mRefCount = 0;
    delete this;
    return 0;
}

// Lets a caller supply the clock and the scripts ahead of Init, which asks the city just for what
// is still missing.
void cVYRAutomataControllerManager::Use(cIVYR24HourClock* clock, cIVYRAutomataScriptSystem* scripts)
{
    m24HourClock = clock;
    mScriptSystem = scripts;
}

// Without a city this still succeeds, with an empty grid and whatever clock and scripts Use
// supplied. A second call changes nothing.
bool cVYRAutomataControllerManager::Init()
{
    if (mInitialized)
        return true;
    cIVYRCity* city = VYRGetCity();
    mGrid.Build(city ? city->GetCellCountX() : 0, city ? city->GetCellCountZ() : 0);
    if (!m24HourClock && city)
        m24HourClock = static_cast<cIVYR24HourClock*>(city->Get24HourClock());
    if (!mScriptSystem && city)
        mScriptSystem = static_cast<cIVYRAutomataScriptSystem*>(city->GetAutomataScriptSystem());
    _RegisterMessages(true);
    VYRAddAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kControllersTickLevel);
    const cIVYRApp* app = VYRGetCachedApp();
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    // The cheat is offered in developer mode alone. Shutdown takes it back without asking for the
    // mode again.
    if (cheats && app && app->GetDeveloperFlag())
    {
        cheats->RegisterCheatCode(kControllersCheatId, cPXString(kControllersCheatWord));
        cheats->AddNotificationTarget(&mCheatTarget, 0);
    }
    mInitialized = true;
    return true;
}

// Cuts off cheats, ticks and messages first, so that none of them arrives while the maps are being
// emptied. Then it ends the approach records, the grid and the controllers, in that order. It does
// nothing before Init or when called twice.
bool cVYRAutomataControllerManager::Shutdown()
{
    if (!mInitialized)
        return true;
    if (cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager())
    {
        cheats->UnregisterCheatCode(kControllersCheatId);
        cheats->RemoveNotificationTarget(&mCheatTarget, 0);
    }
    VYRRemoveAnimationTickTarget(static_cast<cIKWMessageTarget*>(this), kControllersTickLevel);
    _RegisterMessages(false);
    mScriptSystem.Reset();
    m24HourClock.Reset();
    // Dropping the first record until none is left avoids walking the map while _DropApproach
    // erases from it. The key is passed by value, so it outlives its record.
    while (!mApproaches.empty())
        _DropApproach(mApproaches.begin()->first);
    // The plain pointers go before the controllers they point to.
    mGrid.Clear();
    std::unordered_map<cIVYROccupant*, cControllerList> entries;
    // Moved out of the member first. A controller that calls back from its Shutdown finds an empty
    // map and can't disturb this loop.
    entries.swap(mOccupantEntries);
    for (auto& [occupant, controllers] : entries)
    {
        for (const cKWRefPtr<cIVYRAutomataController>& controller : controllers)
            if (controller)
                controller->Shutdown();
        controllers.clear();
        if (occupant)
            occupant->Release();
    }
    mInitialized = false;
    return true;
}

void cVYRAutomataControllerManager::_RegisterMessages(bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    // Converted once, so that the server gets the same target pointer when adding and when
    // removing.
    cIKWMessageTarget* target = this;
    for (Uint32 type : kControllersMessages)
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

// ---- Creation and removal

cIVYRAutomataController*
cVYRAutomataControllerManager::CreateControllerByName(cIVYROccupant* occupant, const char* name,
                                                      const Float32* position)
{
    // Null when the scripts are not there, the name is null or no template has that name.
    cVYRAutomataControllerTemplate* found =
        mScriptSystem && name ? mScriptSystem->FindControllerTemplate(name) : nullptr;
    return found ? CreateController(occupant, found, position) : nullptr;
}

// Refuses with null when the template is already present on the same lot or within its exclusive
// area; otherwise makes, files and starts the controller. The occupant's place wins over the
// position, which is three floats or null. The returned pointer carries no reference for the
// caller; the map's reference keeps the controller alive until it is removed.
cIVYRAutomataController*
cVYRAutomataControllerManager::CreateController(cIVYROccupant* occupant,
                                                cVYRAutomataControllerTemplate* controllerTemplate,
                                                const Float32* position)
{
    if (!controllerTemplate)
        return nullptr;
    // Unless the template ignores lots, a lot gets it once, whichever of its occupants holds it.
    // Two buildings on one lot with the same template therefore end with one controller. An
    // occupant without a lot skips this test.
    if ((controllerTemplate->mFlags & kVYRControllerIgnoreLot) == 0 && occupant)
        if (const cIVYRLot* lot = ControllersLotOf(occupant))
            for (const auto& [other, controllers] : mOccupantEntries)
                if (other && ControllersLotOf(other) == lot)
                    for (const cKWRefPtr<cIVYRAutomataController>& controller : controllers)
                        if (controller && controller->GetTemplate() == controllerTemplate)
                            return nullptr;
    // A radius below 1 turns the exclusive area off.
    if (controllerTemplate->mExclusiveRadius >= 1.0f)
    {
        Float32 centre[3] = {0.0f, 0.0f, 0.0f};
        if (occupant)
            occupant->GetPosition(centre);
        else if (position)
            std::copy(position, position + 3, centre);
        // The area is a square, and it is tested by whole grid cells. A controller of this
        // template that is listed in a touched cell blocks the new one, even when it lies somewhat
        // beyond the radius.
        const Float32 half = controllerTemplate->mExclusiveRadius;
        const Float32 world = mGrid.GetWorldWidth();
        const auto clampToCity = [world](Float32 v) { return std::clamp(v, 0.0f, world); };
        const Float32 x0 = clampToCity(centre[0] - half);
        const Float32 x1 = clampToCity(centre[0] + half);
        const Float32 z0 = clampToCity(centre[2] - half);
        const Float32 z1 = clampToCity(centre[2] + half);
        // Steps one cell width at a time and ends exactly on the far edge, so the last cell is not
        // missed. With the centre at 1000 and a radius of 200, x takes 800, 928, 1056, 1184 and
        // 1200, which are the cells 6, 7, 8, 9 and 9 again. The end is tested after the visit, so
        // an area clamped to a single line is still looked at once.
        for (Float32 z = z0;; z = std::min(z + kControllersCellSize, z1))
        {
            for (Float32 x = x0;; x = std::min(x + kControllersCellSize, x1))
            {
                if (const cVYRControllerGrid::cCell* cell = mGrid.CellAt(x, z))
                    for (const cIVYRAutomataController* controller : *cell)
                        if (controller->GetTemplate() == controllerTemplate)
                            return nullptr;
                if (x >= x1)
                    break;
            }
            if (z >= z1)
                break;
        }
    }
    // The template names the class to make, so attractors and generators come through the same
    // path. On failure nothing has been entered in the map yet.
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cIVYRAutomataController> controller;
    if (!com ||
        !com->GetClassObject(controllerTemplate->mControllerClassId, kVYRAutomataControllerIID,
                             controller.AsPPVoid()) ||
        !controller)
        return nullptr;
    // Filed before the setup, so the map's reference exists and the controller can be found under
    // its occupant while SetOccupant, SetTemplate and Init run.
    ControllersKeyed(mOccupantEntries, occupant).push_back(controller);
    if (occupant)
        controller->SetOccupant(occupant);
    else if (position)
        controller->SetPosition({position[0], position[1], position[2]});
    // The template has to be set before Init, and the grid comes last because the covered cells
    // follow from the finished controller's bounds.
    controller->SetTemplate(controllerTemplate);
    controller->Init();
    mGrid.Add(controller.get());
    return controller.get();
}

// The common end of a controller that has left its list: announce, take out of the grid, shut
// down. The caller must have unlinked it already.
void cVYRAutomataControllerManager::_Retire(cIVYRAutomataController* controller)
{
    // Sending the message and shutting down may drop other references, and the controller is still
    // used after both have begun.
    cKWRefPtr<cIVYRAutomataController> keep(controller);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageRemoveAutomataController);
        message->SetDataPointer(1, controller);
        // Sent while the controller is still in the grid and initialized, so receivers can still
        // ask it for its state.
        server->Send(message);
    }
    mGrid.Remove(controller);
    controller->Shutdown();
}

// Searches the lists of all occupants, since the caller gives no occupant. The entry stays in the
// map even if its list is now empty; a later detach for that occupant or Shutdown drops it.
bool cVYRAutomataControllerManager::RemoveController(cIVYRAutomataController* controller)
{
    if (!controller)
        return false;
    for (auto& [occupant, controllers] : mOccupantEntries)
    {
        const auto it = std::find_if(controllers.begin(), controllers.end(),
                                     [controller](const auto& c) { return c.get() == controller; });
        if (it == controllers.end())
            continue;
        // Erasing from the list gives up the map's reference, so one is held until the controller
        // is retired.
        cKWRefPtr<cIVYRAutomataController> keep = *it;
        controllers.erase(it);
        _Retire(controller);
        return true;
    }
    return false;
}

// Ends the occupant's approach record together with its entry, because a record is of use just as
// long as controllers remain. A missing entry or one that still holds controllers is left alone.
void cVYRAutomataControllerManager::_DropEntryWhenEmpty(cIVYROccupant* occupant)
{
    const auto it = mOccupantEntries.find(occupant);
    if (it == mOccupantEntries.end() || !it->second.empty())
        return;
    _DropApproach(occupant);
    // Erased before the release, so the map holds no key to an occupant that this release may
    // destroy.
    mOccupantEntries.erase(it);
    if (occupant)
        occupant->Release();
}

// Shared by the detach methods: retires the occupant's controllers that the test picks, then drops
// the entry if nothing is left. True when at least one was removed, false for an unknown occupant.
template <typename tWhich>
bool cVYRAutomataControllerManager::_DetachWhere(cIVYROccupant* occupant, tWhich which)
{
    const auto it = mOccupantEntries.find(occupant);
    if (it == mOccupantEntries.end())
        return false;
    bool removed = false;
    for (auto c = it->second.begin(); c != it->second.end();)
    {
        if (!*c || !which(c->get()))
        {
            ++c;
            continue;
        }
        cKWRefPtr<cIVYRAutomataController> keep = *c;
        // Unlinked before _Retire, so receivers of the removal message no longer find the
        // controller under its occupant. The iterator already stands on the next element.
        c = it->second.erase(c);
        _Retire(keep.get());
        removed = true;
    }
    _DropEntryWhenEmpty(occupant);
    return removed;
}

bool cVYRAutomataControllerManager::DetachControllerByName(cIVYROccupant* occupant,
                                                           const char* name)
{
    return name &&
           _DetachWhere(occupant, [name](const cIVYRAutomataController* controller)
                        { return ControllersSameName(controller->GetTemplateName(), name); });
}

bool cVYRAutomataControllerManager::DetachFromOccupant(cIVYROccupant* occupant,
                                                       const cVYROccupantGroup* group)
{
    return _DetachWhere(
        occupant,
        [group](const cIVYRAutomataController* controller)
        {
            // Without a group the test accepts everything, which is how OnOccupantRemoved clears
            // an occupant. With a group, templates are compared by pointer, so both sides must
            // come from the same script system.
            return !group || std::find(group->mControllers.begin(), group->mControllers.end(),
                                       controller->GetTemplate()) != group->mControllers.end();
        });
}

// True even for a null group or when CreateController refuses some of the templates, so the result
// does not tell whether anything was attached.
bool cVYRAutomataControllerManager::AttachControllerGroup(cVYROccupantGroup* group,
                                                          cIVYROccupant* occupant,
                                                          const Float32* position)
{
    if (group)
        for (cVYRAutomataControllerTemplate* controllerTemplate : group->mControllers)
            CreateController(occupant, controllerTemplate, position);
    return true;
}

bool cVYRAutomataControllerManager::AttachControllerGroupById(Uint32 groupId,
                                                              cIVYROccupant* occupant,
                                                              const Float32* position)
{
    cVYROccupantGroup* group =
        mScriptSystem ? mScriptSystem->FindOccupantGroupById(groupId) : nullptr;
    // False means that the group was not found.
    return group && AttachControllerGroup(group, occupant, position);
}

bool cVYRAutomataControllerManager::AttachControllerGroupByName(const char* name,
                                                                cIVYROccupant* occupant,
                                                                const Float32* position)
{
    cVYROccupantGroup* group =
        mScriptSystem && name ? mScriptSystem->FindOccupantGroup(name) : nullptr;
    return group && AttachControllerGroup(group, occupant, position);
}

bool cVYRAutomataControllerManager::DetachControllerGroupById(Uint32 groupId,
                                                              cIVYROccupant* occupant)
{
    const cVYROccupantGroup* group =
        mScriptSystem ? mScriptSystem->FindOccupantGroupById(groupId) : nullptr;
    // False when the group is unknown, but also when the occupant held none of its controllers.
    return group && DetachFromOccupant(occupant, group);
}

bool cVYRAutomataControllerManager::DetachControllerGroupByName(const char* name,
                                                                cIVYROccupant* occupant)
{
    const cVYROccupantGroup* group =
        mScriptSystem && name ? mScriptSystem->FindOccupantGroup(name) : nullptr;
    return group && DetachFromOccupant(occupant, group);
}

// Attaches from two sources: the groups whose ids the occupant lists in its properties, and the
// unnumbered groups that decide for themselves whether the occupant belongs to them. Both go
// through CreateController, so the lot and radius rules still apply. Does nothing until the
// scripts are there.
bool cVYRAutomataControllerManager::OnOccupantInserted(cIVYROccupant* occupant)
{
    if (!occupant || !mScriptSystem)
        return true;
    std::vector<Uint32> groups;
    GetPropertyUint32Array(occupant->GetPropertyHolder(), 0xaa1dd396, groups);
    for (const Uint32 id : groups)
        if (cVYROccupantGroup* group = mScriptSystem->FindOccupantGroupById(id))
            AttachControllerGroup(group, occupant, nullptr);
    for (const cKWRefPtr<cVYROccupantGroup>& group : mScriptSystem->GetUnnumberedGroupList())
        if (group && group->IsOccupantIncluded(occupant))
            for (cVYRAutomataControllerTemplate* controllerTemplate : group->mControllers)
                CreateController(occupant, controllerTemplate, nullptr);
    return true;
}

bool cVYRAutomataControllerManager::OnOccupantRemoved(cIVYROccupant* occupant)
{
    return DetachFromOccupant(occupant, nullptr);
}

// Refiles the occupant's controllers at the new place. The approach record is left as it was.
bool cVYRAutomataControllerManager::OnOccupantMoved(cIVYROccupant* occupant)
{
    const auto it = mOccupantEntries.find(occupant);
    if (it != mOccupantEntries.end())
        for (const cKWRefPtr<cIVYRAutomataController>& controller : it->second)
            if (controller)
                OnControllerActivated(controller.get());
    return true;
}

bool cVYRAutomataControllerManager::OnControllerActivated(cIVYRAutomataController* controller)
{
    if (!controller)
        return true;
    // The grid goes first, so queries made while visibility is updated already find the controller
    // in its new cells.
    mGrid.Move(controller);
    controller->UpdateVisibility();
    return true;
}

// ---- Approach records

void cVYROccupantApproach::Enqueue(cIVYRAutomaton* automaton)
{
    // A second call for the same automaton changes nothing, so it keeps its place in the queue.
    if (!automaton ||
        std::any_of(queue.begin(), queue.end(),
                    [automaton](const auto& queued) { return queued.get() == automaton; }))
        return;
    // The link points to the automaton directly ahead. After A, B and C have queued, A has no
    // link, C links to B and B to A. It must be set before the push, while the back of the queue
    // is still the one ahead.
    automaton->SetLinkedAutomaton(queue.empty() ? nullptr : queue.back().get());
    queue.emplace_back(automaton);
}

// Closes the gap that the leaving automaton makes: when B leaves the queue A, B, C, C is linked to
// A. When the first one leaves, the next gets a null link and is the new head.
void cVYROccupantApproach::Dequeue(cIVYRAutomaton* automaton)
{
    const auto it =
        std::find_if(queue.begin(), queue.end(),
                     [automaton](const auto& queued) { return queued.get() == automaton; });
    if (it == queue.end())
        return;
    cIVYRAutomaton* ahead = it == queue.begin() ? nullptr : std::prev(it)->get();
    // Done before the erase, which ends the iterator and the queue's reference to the leaving
    // automaton.
    if (const auto behind = std::next(it); behind != queue.end())
        (*behind)->SetLinkedAutomaton(ahead);
    queue.erase(it);
}

// A record that exists is returned as it is, even when it is marked invalid; placing it anew is
// left to RefreshApproach. Only a record made here is placed at once, and valid tells whether a
// place was found.
cVYROccupantApproach* cVYRAutomataControllerManager::GetOccupantApproach(cIVYROccupant* occupant,
                                                                         bool create)
{
    if (const auto it = mApproaches.find(occupant); it != mApproaches.end())
        return &it->second;
    if (!create)
        return nullptr;
    cVYROccupantApproach& approach = ControllersKeyed(mApproaches, occupant);
    RefreshApproach(occupant, approach);
    return &approach;
}

// Looks for a side of the occupant that has a network next to it and puts the queue's head there.
// A valid record is kept, so this work is done once until _InvalidateApproaches clears the mark.
void cVYRAutomataControllerManager::RefreshApproach(cIVYROccupant* occupant,
                                                    cVYROccupantApproach& approach)
{
    if (approach.valid || !occupant)
        return;
    Float32 x0 = 0.0f;
    Float32 z0 = 0.0f;
    Float32 x1 = 0.0f;
    Float32 z1 = 0.0f;
    Uint32 side = 0;
    if (const cIVYRLot* lot = ControllersLotOf(occupant))
    {
        Sint32 cx0 = 0;
        Sint32 cz0 = 0;
        Sint32 cx1 = 0;
        Sint32 cz1 = 0;
        lot->GetCellRect(cx0, cz0, cx1, cz1);
        x0 = static_cast<Float32>(cx0) * 16.0f;
        z0 = static_cast<Float32>(cz0) * 16.0f;
        // The lot's cell rect includes its last cell, hence the 1. Cells 10 to 12 reach from 160
        // to 208.
        x1 = static_cast<Float32>(cx1 + 1) * 16.0f;
        z1 = static_cast<Float32>(cz1 + 1) * 16.0f;
        // Translates the facing into an index of the table below, so the search starts at the
        // lot's front. Facing 0 starts with the side of lowest z, and facing 3 wraps round to the
        // side of lowest x.
        side = (lot->GetFacing() + 1) % 4;
    }
    else
    {
        Float32 minimum[3];
        Float32 maximum[3];
        occupant->GetBoundingBox(minimum, maximum);
        x0 = minimum[0];
        z0 = minimum[2];
        x1 = maximum[0];
        z1 = maximum[2];
        // Without a lot no front is known, so a random side is tried first.
        side = cPXRandom().Uniform(4);
    }
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    const Float32 midX = (x0 + x1) * 0.5f;
    const Float32 midZ = (z0 + z1) * 0.5f;
    // Side by side: the point and the way the queue grows.
    const Float32 sides[4][4] = {{x0 - 1.0f, midZ, 0.0f, -1.0f},
                                 {midX, z0 - 1.0f, 1.0f, 0.0f},
                                 {x1 + 1.0f, midZ, 0.0f, 1.0f},
                                 {midX, z1 + 1.0f, -1.0f, 0.0f}};
    // Goes round from the preferred side and takes the first whose neighbouring cell holds a
    // network occupant. If none does, or there is no network map, the record stays invalid and the
    // next RefreshApproach tries again.
    for (Uint32 tried = 0; tried < 4 && map; ++tried, side = (side + 1) % 4)
    {
        const Float32(&s)[4] = sides[side];
        if (!map->GetFirstOccupantAt(static_cast<Sint32>(std::floor(s[0] / 16.0f)),
                                     static_cast<Sint32>(std::floor(s[1] / 16.0f))))
            continue;
        approach.point[0] = s[0];
        approach.point[1] = 0.0f;
        approach.point[2] = s[1];
        approach.direction[0] = s[2];
        approach.direction[1] = 0.0f;
        approach.direction[2] = s[3];
        approach.valid = true;
        return;
    }
}

// Gives back the reference that ControllersKeyed took for the key, after the erase. The references
// to the queued automata go with the record.
void cVYRAutomataControllerManager::_DropApproach(cIVYROccupant* occupant)
{
    const auto it = mApproaches.find(occupant);
    if (it == mApproaches.end())
        return;
    mApproaches.erase(it);
    if (occupant)
        occupant->Release();
}

// The queues stay and only the places are given up. They are worked out again on the next
// RefreshApproach, not here, so many network changes in a row cost little.
void cVYRAutomataControllerManager::_InvalidateApproaches()
{
    for (auto& [occupant, approach] : mApproaches)
        approach.valid = false;
}

// ---- Queries

cIVYRAutomataController* cVYRAutomataControllerManager::FindController(Float32 x, Float32 y,
                                                                       Float32 z, const char* name,
                                                                       Float32 range) const
{
    // Searches just the cell of the point. A controller in range is found when its own area
    // reaches into that cell, and the first match wins, not the nearest.
    const cVYRControllerGrid::cCell* cell = mGrid.CellAt(x, z);
    if (!cell)
        return nullptr;
    for (cIVYRAutomataController* controller : *cell)
    {
        Float32 at[3];
        controller->GetPosition(at);
        const Float32 dx = at[0] - x;
        const Float32 dy = at[1] - y;
        const Float32 dz = at[2] - z;
        // The distance is taken in all three dimensions and must be below the range, so a range of
        // 0 finds nothing.
        if (ControllersSameName(controller->GetTemplateName(), name) &&
            std::sqrt(dx * dx + dy * dy + dz * dz) < range)
            return controller;
    }
    return nullptr;
}

cIVYRAutomataController*
cVYRAutomataControllerManager::FindOccupantController(cIVYROccupant* occupant,
                                                      const cVYRAutomataControllerTemplate* t) const
{
    // A null occupant is a valid key here and searches the controllers that have no occupant.
    const auto it = mOccupantEntries.find(occupant);
    if (!t || it == mOccupantEntries.end())
        return nullptr;
    for (const cKWRefPtr<cIVYRAutomataController>& controller : it->second)
        if (controller && controller->GetTemplate() == t)
            return controller.get();
    return nullptr;
}

cIVYRAutomataController*
cVYRAutomataControllerManager::FindOccupantControllerByName(cIVYROccupant* occupant,
                                                            const char* name) const
{
    return mScriptSystem && name
               ? FindOccupantController(occupant, mScriptSystem->FindControllerTemplate(name))
               : nullptr;
}

// Appends the running controllers of the class whose area holds the point, each with a reference
// that the caller gives back through ReleaseControllerList. The result says whether the list holds
// anything, including what was in it before the call.
bool cVYRAutomataControllerManager::CollectAt(Float32 x, Float32 z, Uint32 classId,
                                              std::vector<cIVYRAutomataController*>& found) const
{
    const cVYRControllerGrid::cCell* cell = mEnabled ? mGrid.CellAt(x, z) : nullptr;
    if (cell)
    {
        // The range is tested at height 0, since the caller gives a place on the map and no
        // height.
        const Float32 point[3] = {x, 0.0f, z};
        for (cIVYRAutomataController* controller : *cell)
            if (controller->IsRunning() && controller->GetClassID() == classId &&
                controller->IsInRange(point, nullptr))
            {
                controller->AddRef();
                found.push_back(controller);
            }
    }
    return !found.empty();
}

void cVYRAutomataControllerManager::ReleaseControllerList(
    std::vector<cIVYRAutomataController*>& found)
{
    std::vector<cIVYRAutomataController*> held;
    // The caller's list is emptied before the first release, so it holds no pointer that a release
    // may have made invalid.
    held.swap(found);
    for (cIVYRAutomataController* controller : held)
        controller->Release();
}

// Returns the strongest attractor for the occupant and adds the pulls of all that qualify. The
// pull is a sum over attractors, while distance and strength describe the returned one and are
// written just when there is one. The result carries no reference.
cIVYRAutomataController* cVYRAutomataControllerManager::FindAttractor(cIVYROccupant* occupant,
                                                                      Float32 (&pull)[3],
                                                                      Float32& distance,
                                                                      Float32& strength)
{
    if (!mEnabled || !occupant)
        return nullptr;
    Float32 at[3];
    occupant->GetPosition(at);
    pull[0] = pull[1] = pull[2] = 0.0f;
    const cVYRControllerGrid::cCell* cell = mGrid.CellAt(at[0], at[2]);
    if (!cell)
        return nullptr;
    cIVYRAutomataController* found = nullptr;
    Float32 best = 0.0f;
    for (cIVYRAutomataController* controller : *cell)
    {
        if (controller->GetClassID() != kVYRAutomataAttractorCID || !controller->IsRunning() ||
            controller->IsFull())
            continue;
        // The cast gives access to the strength and the eligibility test, which the common
        // interface does not offer.
        const auto* attractor = dynamic_cast<const cVYRAutomataAttractor*>(controller);
        Float32 dist = 0.0f;
        if (!attractor || !controller->IsInRange(at, &dist) || !attractor->IsEligible(occupant))
            continue;
        const Float32 s = attractor->GetStrength(mNow, dist);
        Float32 target[3];
        // The pull may aim at the front of the lot instead of the controller's own place. The
        // distance that sets the strength still comes from IsInRange.
        if (controller->HasFlag(kVYRControllerUseLotFacing))
            controller->GetLotFrontPoint(target);
        else
            controller->GetPosition(target);
        const Float32 dx = target[0] - at[0];
        const Float32 dz = target[2] - at[2];
        const Float32 length = std::hypot(dx, dz);
        // Scales a unit vector by the strength: a target 3 away in x and 4 in z with strength 2
        // adds 1.2 and 1.6. An occupant exactly on the target has no direction, and the test
        // avoids dividing by zero.
        if (length > 0.0f)
        {
            pull[0] += dx / length * s;
            pull[2] += dz / length * s;
        }
        // Compared without the sign, so a strong repelling attractor can win; strength keeps the
        // sign for the caller. A strength of 0 is not picked.
        if (std::fabs(s) > best)
        {
            best = std::fabs(s);
            strength = s;
            distance = dist;
            found = controller;
        }
    }
    return found;
}

// Adds the strengths without their signs, so pull and push do not cancel: 2 and -1.5 give 3.5.
// Unlike FindAttractor it also counts attractors that are full or that would not accept the
// occupant.
Float32 cVYRAutomataControllerManager::GetTotalAttraction(cIVYROccupant* occupant) const
{
    if (!mEnabled || !occupant)
        return 0.0f;
    Float32 at[3];
    occupant->GetPosition(at);
    const cVYRControllerGrid::cCell* cell = mGrid.CellAt(at[0], at[2]);
    Float32 total = 0.0f;
    if (cell)
        for (const cIVYRAutomataController* controller : *cell)
        {
            const auto* attractor = dynamic_cast<const cVYRAutomataAttractor*>(controller);
            Float32 dist = 0.0f;
            if (attractor && controller->GetClassID() == kVYRAutomataAttractorCID &&
                controller->IsRunning() && controller->IsInRange(at, &dist))
                total += std::fabs(attractor->GetStrength(mNow, dist));
        }
    return total;
}

// ---- Ticks, messages and the cheat code

template <typename tEach>
void cVYRAutomataControllerManager::_ForEachController(tEach each) const
{
    // A copy: a controller may add or remove controllers while it is told.
    std::vector<cKWRefPtr<cIVYRAutomataController>> all;
    // The references in the copy also keep a controller alive that is removed on the way. Such a
    // controller still gets its call, while one added on the way does not.
    for (const auto& [occupant, controllers] : mOccupantEntries)
        for (const cKWRefPtr<cIVYRAutomataController>& controller : controllers)
            if (controller)
                all.push_back(controller);
    for (const cKWRefPtr<cIVYRAutomataController>& controller : all)
        each(controller.get());
}

void cVYRAutomataControllerManager::_RefreshVisibility()
{
    _ForEachController([](cIVYRAutomataController* controller) { controller->UpdateVisibility(); });
}

void cVYRAutomataControllerManager::OnAnimationTick(const void* tickData, Float32 elapsedMs)
{
    if (m24HourClock)
    {
        // Hours with the minutes as a fraction, so 14:30 becomes 14.5.
        const Float32 t = static_cast<Float32>(m24HourClock->GetHour()) +
                          static_cast<Float32>(m24HourClock->GetMinute()) * 0.016666668f;
        // A reading below the time held counts as the next day: after 23.5, a reading of 0.25 adds
        // one day.
        if (t < mNow.mHour)
            ++mNow.mDay;
        mNow.mHour = t;
    }
    const cVYRDayTime elapsed = cVYRDayTime::Difference(mNow, mLastTick);
    mNow.Normalise();
    cIVYRCity* city = VYRGetCity();
    const auto shows = [city](eVYRCitySubsystem which)
    {
        auto* manager =
            city ? static_cast<cIVYRAutomataManager*>(city->GetSubsystem(which)) : nullptr;
        return manager && manager->GetAutomataVisible();
    };
    // The controllers rest while the cheat has turned them off or while neither vehicles nor
    // pedestrians are shown; expired ones then stay until ticks resume.
    if (mEnabled && (shows(kVYRSubsystemVehicleManager) || shows(kVYRSubsystemPedestrianManager)))
    {
        _ForEachController(
            [this](cIVYRAutomataController* controller)
            {
                // Areas and visibility are brought up to date in a pass of their own, so the
                // updates that follow query a grid that is current for all active controllers.
                if (controller->HasFlag(kVYRControllerActive))
                {
                    mGrid.Move(controller);
                    controller->UpdateVisibility();
                }
            });
        _UnlinkWhere(
            [&](cIVYRAutomataController* controller)
            {
                // An inactive controller gets no update, but it is still tested for its end, so it
                // can be removed as well.
                if (controller->IsActive())
                    controller->Update(elapsedMs, tickData, elapsed);
                return controller->IsExpired() && controller->CanBeRemoved();
            },
            [this](cIVYRAutomataController* controller) { _Retire(controller); });
    }
    // Set even when the controllers rested, so after a pause they are given the time of one tick
    // rather than the whole pause.
    mLastTick = mNow;
}

// Takes "Regulations off" and "Regulations on". False means that the message was not this cheat;
// with another word or none it is accepted and changes nothing.
bool cVYRAutomataControllerManager::ProcessCheat(cIKWMessage* notification)
{
    if (!notification || notification->GetType() != kVYRMessageCheatCode ||
        notification->GetData1() != kControllersCheatId)
        return false;
    const cIKWString* text = notification->GetDataAs<cIKWString>(2);
    if (!text)
        return true;
    const cPXCommandLine words(text->ToChar());
    if (words.GetArgumentCount() >= 2)
    {
        // Argument 0 is the cheat word itself.
        const cPXString& word = words.GetArgument(1);
        if (std::strcmp(word.c_str(), "off") == 0)
            mEnabled = false;
        else if (std::strcmp(word.c_str(), "on") == 0)
            mEnabled = true;
    }
    return true;
}

bool cVYRAutomataControllerManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kControllersInsertOccupant:
        case kControllersRemoveOccupant:
        {
            cIVYROccupant* occupant = message->GetDataAs<cIVYROccupant>(1);
            if (!occupant)
                break;
            // The query serves as a test of the occupant's kind, and the smart pointer gives back
            // the reference it yields. It stands before the ignore test, because a removed network
            // can spoil approach places even if the occupant takes no controllers.
            cKWRefPtr<cIKWUnknown> network;
            if (message->GetType() == kControllersRemoveOccupant &&
                occupant->QueryInterface(kControllersNetworkOccupantIID, network.AsPPVoid()))
                _InvalidateApproaches();
            if (ControllersIgnore(occupant))
                break;
            if (message->GetType() == kControllersInsertOccupant)
                OnOccupantInserted(occupant);
            else
                OnOccupantRemoved(occupant);
            break;
        }
        case kControllersPostCityInit:
            // Loaded controllers are finished at this message rather than in Read, because their
            // templates are looked up in the script system.
            ResolveLoaded();
            break;
        case kControllersNetworkUsableChange:
            if (message->GetObject2() && message->GetData1() != 0)
                _InvalidateApproaches();
            break;
        case kControllersClockHour:
        {
            mNow.AddHours(1.0f);
            const cVYRDayTime elapsed = cVYRDayTime::Difference(mNow, mLastTick);
            // A copy, so the controllers are all told the same time even if mNow changes during
            // the calls.
            const cVYRDayTime now = mNow;
            _ForEachController([&](cIVYRAutomataController* controller)
                               { controller->OnDayTimeStep(now, elapsed); });
            break;
        }
        case kControllersTemplatesReapply:
            _ForEachController([](cIVYRAutomataController* controller)
                               { controller->ApplyTemplateSettings(); });
            break;
        case kControllersViewZRChange:
            _RefreshVisibility();
            break;
        case kControllersViewTChange:
        {
            cIVYRView3DWin* view = VYRGetCachedView3DWin();
            Float32 target[3];
            // During a scroll the moves are ignored, and the end of the scroll makes one refresh
            // for all of them.
            if (mScrolling || !view || !view->GetCameraPoint(target))
                break;
            const Float32 dx = target[0] - mCameraTarget[0];
            const Float32 dy = target[1] - mCameraTarget[1];
            const Float32 dz = target[2] - mCameraTarget[2];
            // Squares are compared, which saves the root. At zoom 3 the limit 7744 is 88 squared,
            // so a move of 88 or less does nothing. Zooms above 5 use the last entry, where 0 lets
            // any move through.
            if (dx * dx + dy * dy + dz * dz >
                kControllersRefreshDistance[std::min<Uint32>(view->GetZoom(), 5)])
            {
                // Stored on a refresh alone, so small moves add up. At zoom 3, two moves of 50 in
                // the same direction refresh on the second, with 100 above 88.
                std::copy(target, target + 3, mCameraTarget);
                _RefreshVisibility();
            }
            break;
        }
        case kControllersTriggersChanged:
            _ForEachController([](cIVYRAutomataController* controller)
                               { controller->EvaluateTriggers(); });
            break;
        case kControllersScrollBegin:
            mScrolling = true;
            break;
        case kControllersScrollEnd:
            mScrolling = false;
            _RefreshVisibility();
            break;
        case kControllersGroupChanged:
        {
            cIVYROccupant* occupant = message->GetDataAs<cIVYROccupant>(1);
            cVYROccupantGroup* group =
                mScriptSystem ? mScriptSystem->FindOccupantGroupById(message->GetData4()) : nullptr;
            if (!occupant || ControllersIgnore(occupant) || !group)
                break;
            cPXRandom draw;
            // The group's share is applied occupant by occupant: with 0.25, a draw of 0.25 or
            // lower attaches the group and a higher one skips this occupant.
            if (draw.NextDouble() <= group->mPercentage)
                AttachControllerGroup(group, occupant, nullptr);
            break;
        }
        case kVYRMessageAnimationTick:
            // The message carries the pointer as an integer and the milliseconds as the bits of a
            // float. The bits 0x42000000 must be read as 32.0; an ordinary conversion would give
            // 1107296256.
            OnAnimationTick(
                reinterpret_cast<const void*>(static_cast<uintptr_t>(message->GetData2())),
                std::bit_cast<Float32>(message->GetData3()));
            break;
        case kVYRMessageAutomataEvent:
            if (message->GetData2() == 3)
                if (cIVYRAutomaton* automaton = message->GetDataAs<cIVYRAutomaton>(1))
                    _ForEachController([automaton](cIVYRAutomataController* controller)
                                       { controller->OnAutomatonGone(automaton); });
            break;
        default:
            break;
    }
    return true;
}

// ---- Persistence

bool cVYRAutomataControllerManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, m24HourClock.get());
    stream.WriteFloat32(mNow.mHour);
    stream.WriteUint16(mNow.mDay);
    stream.WriteFloat32(mLastTick.mHour);
    stream.WriteUint16(mLastTick.mDay);
    // Used for the number of entries, the count in each entry and the references themselves. The
    // three must agree, or Read would take the following data for something else.
    const auto saved = [](const cKWRefPtr<cIVYRAutomataController>& controller)
    { return controller && !controller->HasFlag(kVYRControllerTransient); };
    Uint32 entries = 0;
    for (const auto& [occupant, controllers] : mOccupantEntries)
        if (std::any_of(controllers.begin(), controllers.end(), saved))
            ++entries;
    stream.WriteUint32(entries);
    for (const auto& [occupant, controllers] : mOccupantEntries)
    {
        const Uint32 count =
            static_cast<Uint32>(std::count_if(controllers.begin(), controllers.end(), saved));
        // Skipped just as in the count above: an occupant whose controllers are all transient, or
        // whose list is empty, leaves no entry.
        if (count == 0)
            continue;
        VYRWriteObjectRef(stream, occupant);
        stream.WriteUint32(count);
        for (const cKWRefPtr<cIVYRAutomataController>& controller : controllers)
            if (saved(controller))
                VYRWriteObjectRef(stream, controller.get());
    }
    // Records are written whether valid or not, so a queue survives even when its place has to be
    // found again.
    stream.WriteUint32(static_cast<Uint32>(mApproaches.size()));
    for (const auto& [occupant, approach] : mApproaches)
    {
        VYRWriteObjectRef(stream, occupant);
        stream.WriteUint32(static_cast<Uint32>(approach.queue.size()));
        for (const cKWRefPtr<cIVYRAutomaton>& automaton : approach.queue)
            VYRWriteObjectRef(stream, automaton.get());
        VYRWriteTriple(stream, approach.point);
        VYRWriteTriple(stream, approach.direction);
        VYRWriteBool(stream, approach.valid);
    }
    return !stream.IsFailed();
}

bool cVYRAutomataControllerManager::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    if (!stream.ReadUint16(&version))
        return false;
    // Tells ResolveLoaded that there are controllers to finish. Set this early, it also holds when
    // the rest of the data can't be read.
    mLoaded = true;
    cKWRefPtr<cIVYR24HourClock> clock;
    if (!VYRReadObjectRef(stream, kControllersClockIID, clock.AsPPVoid(), false))
        return false;
    // A saved null reference leaves a clock from Use or Init in place.
    if (clock)
        m24HourClock = clock;
    stream.ReadFloat32(&mNow.mHour);
    stream.ReadUint16(&mNow.mDay);
    stream.ReadFloat32(&mLastTick.mHour);
    stream.ReadUint16(&mLastTick.mDay);
    // Saved hours are outside input: keep the clock's arithmetic finite.
    for (cVYRDayTime* time : {&mNow, &mLastTick})
        if (!std::isfinite(time->mHour))
            time->mHour = 0.0f;
    // Every entry and every reference takes four bytes at least, an approach record 33.
    const auto fits = [&stream](Uint32 count, Uint32 size)
    {
        return VYRAutomataCountFits(stream, count, size, "cVYRAutomataControllerManager::Read",
                                    "entries");
    };
    Uint32 entries = 0;
    // The 8 bytes are the occupant reference and the count, at 4 each. The test comes before the
    // loop, so a damaged count can't start a huge one.
    if (!stream.ReadUint32(&entries) || !fits(entries, 8))
        return false;
    // An occupant key and the count of what follows it.
    const auto readKey = [&](cKWRefPtr<cIVYROccupant>& occupant, Uint32& count)
    {
        return VYRReadObjectRef(stream, kVYROccupantIID, occupant.AsPPVoid(), false) &&
               stream.ReadUint32(&count) && fits(count, 4);
    };
    for (Uint32 i = 0; i < entries; ++i)
    {
        cKWRefPtr<cIVYROccupant> occupant;
        Uint32 count = 0;
        // The map takes its own reference to the occupant, and the local one ends with the loop
        // pass. An occupant that appears twice gets both lists joined under one key.
        if (!readKey(occupant, count) || !VYRAutomataReadRefs<cIVYRAutomataController>(
                                             stream, kVYRAutomataControllerIID, count,
                                             ControllersKeyed(mOccupantEntries, occupant.get())))
            return false;
    }
    Uint32 approaches = 0;
    // 33 is the smallest record that Write makes: 4 for the occupant, 4 for the queue's count, 12
    // each for point and direction, and 1 for the valid mark.
    if (!stream.ReadUint32(&approaches) || !fits(approaches, 33))
        return false;
    for (Uint32 i = 0; i < approaches; ++i)
    {
        cKWRefPtr<cIVYROccupant> occupant;
        Uint32 queued = 0;
        if (!readKey(occupant, queued))
            return false;
        cVYROccupantApproach& approach = ControllersKeyed(mApproaches, occupant.get());
        // The links between them come back with the automata themselves.
        if (!VYRAutomataReadRefs<cIVYRAutomaton>(stream, kVYRAutomatonIID, queued, approach.queue))
            return false;
        VYRReadTriple(stream, approach.point);
        VYRReadTriple(stream, approach.direction);
        VYRReadBool(stream, approach.valid);
    }
    return !stream.IsFailed();
}

// Finishes what Read restored: finds the template by its saved name, sets it, initializes the
// controller and files it in the grid, in the order CreateController uses. The script system must
// be there by now, since without it no template is found and the loaded controllers are dropped.
void cVYRAutomataControllerManager::ResolveLoaded()
{
    if (!mLoaded)
        return;
    _UnlinkWhere(
        [this](cIVYRAutomataController* controller)
        {
            cVYRAutomataControllerTemplate* found =
                mScriptSystem ? mScriptSystem->FindControllerTemplate(controller->GetTemplateName())
                              : nullptr;
            if (!found)
                return true;
            controller->SetTemplate(found);
            controller->Init();
            mGrid.Add(controller);
            return false;
        },
        // Gone from the scripts: dropped quietly, without the removal message.
        [](cIVYRAutomataController* controller) { controller->Shutdown(); });
}

// Walks the lists themselves rather than a copy: step looks at a controller and says whether it
// goes, and gone ends it. Entries that become empty stay in the map, since erasing them here would
// disturb the outer loop.
template <typename tStep, typename tGone>
void cVYRAutomataControllerManager::_UnlinkWhere(tStep step, tGone gone)
{
    for (auto& [occupant, controllers] : mOccupantEntries)
        for (auto it = controllers.begin(); it != controllers.end();)
        {
            // Held across the step, which may let go of the controller.
            cKWRefPtr<cIVYRAutomataController> controller = *it;
            if (!controller || !step(controller.get()))
            {
                ++it;
                continue;
            }
            // Unlinked before gone runs, so code called from there no longer finds the controller
            // in the map. The local reference keeps it alive until gone returns.
            it = controllers.erase(it);
            gone(controller.get());
        }
}
