/*
 * Keeps the list of running disasters and groups overlapping ones into a period, with one message
 * when the list stops being empty and one when it empties again. The toxic manager turns spills
 * into city occupants, lets animation ticks wear them down, and reports to the layer through a
 * single disaster that stands for all its spills. The layer creates both managers in Init and
 * clears them in Shutdown, and they hold a reference back to it. Spills stored with a city are
 * picked up again when the post-city-init message arrives.
 */
#include "effects/cVYRDisasterLayer.h"

#include "app/VYRAppMessages.h"
#include "app/cIVYRAnimationTickManager.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRFireOccupant.h"
#include "city/cVYRToxicOccupant.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "resdb/KWPropertyFunctions.h"
#include "simulation/dispatch/cIVYRDispatchManager.h"

#include <algorithm>
#include <bit>

namespace
{

// Can be null, so callers test the result before touching occupants.
cIVYROccupantManager* DisasterOccupants()
{
    return VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
}

// With no city loaded, every cell counts as outside.
bool DisasterCellInCity(Sint32 cellX, Sint32 cellZ)
{
    const cIVYRCity* city = VYRGetCity();
    return city && city->IsCellInCity(cellX, cellZ);
}

// Queued, so that the disaster's starter finishes its work before anyone reacts.
void DisasterTell(Uint32 type, cVYRDisaster* disaster)
{
    cKWRefPtr<cIKWMessageServer> server;
    // Without a message server the news is dropped silently; the disaster list does not depend on
    // delivery.
    if (!GetMessageServer(server))
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    // The end of a period is told with a null disaster, so that message carries neither object nor
    // cell. Cells travel as unsigned values, and a receiver has to cast them back.
    if (disaster)
    {
        message->SetObject(2, static_cast<cIVYRDisaster*>(disaster));
        message->SetData(2, static_cast<Uint32>(disaster->GetCellX()));
        message->SetData(3, static_cast<Uint32>(disaster->GetCellZ()));
    }
    server->Post(message, false);
}

} // namespace

// ---- The ticker

void cVYRDisasterTicker::Listen(cIKWMessageTarget* target, bool listen)
{
    // Repeated calls with the same value do nothing, which lets Spill ask for ticks on every new
    // spill without registering the target twice.
    if (listen == mbListening)
        return;
    mbListening = listen;
    // The first tick is due at once; the next a period after it.
    mSinceMs = mPeriodMs;
    if (listen)
        VYRAddAnimationTickTarget(target, kPriority);
    else
        VYRRemoveAnimationTickTarget(target, kPriority);
}

bool cVYRDisasterTicker::IsTick(const cIKWMessage* message) const
{
    return message && message->GetType() == kVYRMessageAnimationTick;
}

bool cVYRDisasterTicker::Advance(const cIKWMessage* message)
{
    // The elapsed milliseconds arrive as the raw bits of a float, so they are reinterpreted, not
    // converted. Zero, negative and NaN values fail the test below and add nothing.
    const Float32 ms = std::bit_cast<Float32>(message->GetData(3));
    if (ms > 0.0f)
        mSinceMs += ms;
    if (mSinceMs < mPeriodMs)
        return false;
    // Time beyond the period is discarded. With a period of 1000, 990 gathered and a tick of 30,
    // this fires once and restarts from 0, not 20; a very long frame also fires only once.
    mSinceMs = 0.0f;
    return true;
}

// ---- The disaster

cVYRDisaster::cVYRDisaster(Uint32 kind, Sint32 cellX, Sint32 cellZ)
    : mKind(kind), mCellX(cellX), mCellZ(cellZ)
{
}

// The fire interface is granted only to a disaster of the fire kind, although the class implements
// it for any kind. On failure the out pointer is left untouched; on success the caller owns a
// reference.
bool cVYRDisaster::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRDisasterIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRDisaster*>(this);
    else if (iid == kVYRFireDisasterIID && mKind == kVYRDisasterKindFire)
        *out = static_cast<cIVYRFireDisaster*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRDisaster::Release()
{
    if (--mRefCount > 0)
        return mRefCount;
    delete this;
    return 0;
}

void cVYRDisaster::SetCause(Uint32 cause)
{
    // The first non-zero cause wins: zero means none is set yet, and later calls cannot replace
    // it.
    if (mCause == 0)
        mCause = cause;
}

// ---- Toxic spills

bool cVYRToxicDisasterManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRToxicDisasterManagerIID)
        *out = static_cast<cIVYRToxicDisasterManager*>(this);
    else if (iid == kKWUnknownIID)
        *out = static_cast<cIVYRDisasterManager*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRToxicDisasterManager::Release()
{
    if (--mRefCount > 0)
        return mRefCount;
    delete this;
    return 0;
}

// One spill exists per cell: a repeat adds to the amount already there, even while the layer is
// disabled. The enabled and in-city checks guard new spills only.
bool cVYRToxicDisasterManager::Spill(Sint32 cellX, Sint32 cellZ, Uint32 amount)
{
    for (const cKWRefPtr<cVYRToxicOccupant>& spill : mSpills)
        if (spill->GetCellX() == cellX && spill->GetCellZ() == cellZ)
        {
            // Saturates rather than wrapping to a nearly clean cell.
            const Uint32 before = spill->GetAmount();
            // With 0xfffffff0 present and 0x20 added, only 0xf still fits, so the amount stops at
            // 0xffffffff.
            spill->SetAmount(before + std::min(amount, 0xffffffffu - before));
            return true;
        }
    cIVYROccupantManager* occupants = DisasterOccupants();
    if (!mLayer.IsEnabled() || !occupants || !DisasterCellInCity(cellX, cellZ))
        return false;
    cKWRefPtr<cVYRToxicOccupant> spill(new cVYRToxicOccupant());
    spill->SetCell(cellX, cellZ);
    spill->Init();
    spill->SetAmount(amount);
    // The cell is also written as a property because AdoptSavedSpills reads it back from there to
    // place a saved spill.
    SetPropertySint32Array(spill->GetPropertyHolder(), kCellProperty, {cellX, cellZ});
    // The spill joins the list only after the city has accepted it, so a refusal leaves the list,
    // the disaster and the ticker as they were.
    if (!occupants->InsertOccupant(spill.get(), 0))
    {
        spill->Shutdown();
        return false;
    }
    mSpills.push_back(spill);
    // The disaster keeps the cell of the spill that opened it, even if that spill goes before the
    // others.
    if (!mpDisaster)
    {
        mpDisaster = new cVYRDisaster(kVYRDisasterKindToxic, cellX, cellZ);
        mLayer.BeginDisaster(mpDisaster.get());
    }
    mTicker.Listen(this, true);
    return true;
}

// Both corners are inclusive and must be ordered: x1 above x2, or z1 above z2, gives 0.
Uint32 cVYRToxicDisasterManager::GetSpillCountInRect(Sint32 x1, Sint32 z1, Sint32 x2, Sint32 z2)
{
    Uint32 count = 0;
    for (const cKWRefPtr<cVYRToxicOccupant>& spill : mSpills)
        if (spill->GetCellX() >= x1 && spill->GetCellX() <= x2 && spill->GetCellZ() >= z1 &&
            spill->GetCellZ() <= z2)
            ++count;
    return count;
}

void cVYRToxicDisasterManager::Decay()
{
    // Runs backwards because _Remove erases at the current index; only entries already handled
    // shift down.
    for (size_t i = mSpills.size(); i-- > 0;)
    {
        cVYRToxicOccupant& spill = *mSpills[i];
        const Uint32 weight = spill.GetResponderWeight();
        // An unattended spill loses 1 per step, one with weight 3 loses 12. The product is 64-bit
        // because a weight of 0x40000000 times 4 would wrap to 0 in 32 bits.
        const Uint64 lowered = weight == 0 ? 1 : 4ull * weight;
        const Uint32 amount = spill.GetAmount();
        // The comparison comes first so the subtraction cannot go below zero: losing 12 from 10
        // leaves 0. It also ensures that the narrowing cast loses nothing.
        spill.SetAmount(lowered >= amount ? 0 : amount - static_cast<Uint32>(lowered));
        if (spill.GetAmount() == 0)
            _Remove(i);
    }
}

void cVYRToxicDisasterManager::_Remove(size_t index)
{
    // A counted copy, not a reference into the list, since the erase below would otherwise destroy
    // or shift what it refers to.
    const cKWRefPtr<cVYRToxicOccupant> spill = mSpills[index];
    mSpills.erase(mSpills.begin() + static_cast<std::ptrdiff_t>(index));
    if (cIVYROccupantManager* occupants = DisasterOccupants())
        occupants->RemoveOccupant(spill.get(), false, 0);
    spill->Shutdown();
    if (mSpills.empty())
    {
        mTicker.Listen(this, false);
        if (mpDisaster)
        {
            // The local reference keeps the disaster alive through EndDisaster, while the member
            // is already empty and the next spill can open a new disaster.
            const cKWRefPtr<cVYRDisaster> ended = mpDisaster;
            mpDisaster.Reset();
            mLayer.EndDisaster(ended.get());
        }
    }
}

void cVYRToxicDisasterManager::Init()
{
    _Listen(true);
}

void cVYRToxicDisasterManager::_Listen(bool listen)
{
    cKWRefPtr<cIKWMessageServer> server;
    // The flag changes only once a server is found, so a failed attempt can be repeated later.
    if (listen == mbListening || !GetMessageServer(server))
        return;
    mbListening = listen;
    if (listen)
        server->AddNotification(this, kVYRMessagePostCityInit);
    else
        server->RemoveNotification(this, kVYRMessagePostCityInit);
}

// Runs on each post-city-init message. Spills already in the list are skipped, so a second run
// does not add them twice, and the layer's enabled state is not consulted.
void cVYRToxicDisasterManager::AdoptSavedSpills()
{
    cIVYROccupantManager* occupants = DisasterOccupants();
    if (!occupants)
        return;
    cVYROccupantRefList saved;
    occupants->GetOccupantsInSectorsOfType(saved, nullptr, nullptr, kVYROccupantTypeToxic,
                                           0xffffffffu);
    for (const cKWRefPtr<cIVYROccupant>& found : saved)
    {
        cKWRefPtr<cIVYRToxicOccupant> face;
        if (!found || !found->QueryInterface(kVYRToxicOccupantIID, face.AsPPVoid()))
            continue;
        // The toxic interface is only ever the toxic occupant's.
        const cKWRefPtr<cVYRToxicOccupant> spill(static_cast<cVYRToxicOccupant*>(face.get()));
        if (std::find(mSpills.begin(), mSpills.end(), spill) != mSpills.end())
            continue;
        std::vector<Sint32> cell;
        // Order matters: the size is checked before either coordinate is read. An entry stays only
        // with exactly two coordinates, a cell inside the city and an amount above zero.
        if (!GetPropertySint32Array(spill->GetPropertyHolder(), kCellProperty, cell) ||
            cell.size() != 2 || !DisasterCellInCity(cell[0], cell[1]) || spill->GetAmount() == 0)
        {
            KWLogWarning("Warning: saved toxic spill cleaned up: its cell is not known\n");
            occupants->RemoveOccupant(spill.get(), false, 0);
            spill->Shutdown();
            continue;
        }
        spill->SetCell(cell[0], cell[1]);
        occupants->MoveOccupant(spill.get(), false);
        spill->Init();
        mSpills.push_back(spill);
        if (!mpDisaster)
        {
            mpDisaster = new cVYRDisaster(kVYRDisasterKindToxic, cell[0], cell[1]);
            mLayer.BeginDisaster(mpDisaster.get());
        }
        mTicker.Listen(this, true);
    }
    occupants->ReleaseOccupantList(saved);
}

// Ticks count as handled even when the period has not yet elapsed; other messages, and null,
// return false.
bool cVYRToxicDisasterManager::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kVYRMessagePostCityInit)
    {
        AdoptSavedSpills();
        return true;
    }
    if (!mTicker.IsTick(message))
        return false;
    if (mTicker.Advance(message))
    {
        // Held: the last spill's end lets go of the tick manager's reference.
        const cKWRefPtr<cVYRToxicDisasterManager> self(this);
        Decay();
    }
    return true;
}

void cVYRToxicDisasterManager::Clear()
{
    _Listen(false);
    mTicker.Listen(this, false);
    std::vector<cKWRefPtr<cVYRToxicOccupant>> spills;
    // The member list is emptied before any occupant is removed, so the loop walks a private copy.
    spills.swap(mSpills);
    cIVYROccupantManager* occupants = DisasterOccupants();
    for (const cKWRefPtr<cVYRToxicOccupant>& spill : spills)
    {
        if (occupants)
            occupants->RemoveOccupant(spill.get(), false, 0);
        spill->Shutdown();
    }
    // Dropped without EndDisaster, so clearing posts no end-of-period message.
    mpDisaster.Reset();
}

// ---- The layer

cIKWUnknown* cVYRDisasterLayer::Create()
{
    return static_cast<cIVYRDisasterLayer*>(new cVYRDisasterLayer());
}

cVYRDisasterLayer::~cVYRDisasterLayer()
{
    // Does nothing if Shutdown has already been called, thanks to the flag it tests.
    Shutdown();
}

bool cVYRDisasterLayer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kVYRDisasterLayerIID && iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYRDisasterLayer*>(this);
    AddRef();
    return true;
}

Uint32 cVYRDisasterLayer::Release()
{
    if (--mRefCount > 0)
        return mRefCount;
    delete this;
    return 0;
}

bool cVYRDisasterLayer::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    mpFire = new cVYRFireDisasterManager(*this);
    mpToxic = new cVYRToxicDisasterManager(*this);
    mpFire->Init();
    mpToxic->Init();
    return true;
}

bool cVYRDisasterLayer::Shutdown()
{
    // Both manager pointers are null until Init has run, so this test also protects the calls on
    // them below.
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    // The managers end their disasters quietly: nobody is told of a period the city drops.
    mDisasters.clear();
    mpFire->Clear();
    mpToxic->Clear();
    mpFire.Reset();
    mpToxic.Reset();
    mbHasStatistics = false;
    mStatistics = {};
    // Disables that were never matched do not carry over into the next Init.
    mDisableCount = 0;
    return true;
}

// The caller receives its own reference and must release it. Null comes back for an unknown kind,
// and for either kind before Init or after Shutdown.
cIVYRDisasterManager* cVYRDisasterLayer::GetDisasterManager(Uint32 kind)
{
    cIVYRDisasterManager* manager = nullptr;
    if (kind == kVYRDisasterKindFire)
        manager = mpFire.get();
    else if (kind == kVYRDisasterKindToxic)
        manager = mpToxic.get();
    if (manager)
        manager->AddRef();
    return manager;
}

// Points into the layer, not to a copy. The figures stay readable after a period ends, until the
// next one zeroes them or Shutdown withdraws them.
const sVYRDisasterPeriodStatistics* cVYRDisasterLayer::GetPeriodStatistics()
{
    return mbHasStatistics ? &mStatistics : nullptr;
}

Uint32 cVYRDisasterLayer::CountDisastersInState(Uint32 state) const
{
    return static_cast<Uint32>(std::count_if(mDisasters.begin(), mDisasters.end(),
                                             [state](const cKWRefPtr<cVYRDisaster>& disaster)
                                             { return disaster->GetState() == state; }));
}

// Unlike GetDisasterManager, this lends the pointer without adding a reference. An index past the
// end gives null and the cell -1, -1.
cIVYRDisaster* cVYRDisasterLayer::GetDisaster(Uint32 index, Sint32& cellX, Sint32& cellZ) const
{
    if (index >= mDisasters.size())
    {
        cellX = cellZ = -1;
        return nullptr;
    }
    cVYRDisaster* disaster = mDisasters[index].get();
    cellX = disaster->GetCellX();
    cellZ = disaster->GetCellZ();
    return disaster;
}

// Disables nest: after two of them, two enables are needed. A surplus enable is ignored, so it
// cannot cancel a later disable.
void cVYRDisasterLayer::SetEnabled(bool enabled)
{
    if (!enabled)
        ++mDisableCount;
    else if (mDisableCount > 0)
        --mDisableCount;
}

void cVYRDisasterLayer::BeginDisaster(cVYRDisaster* disaster)
{
    // Read before the insertion, which would make the list non-empty. A disaster that starts while
    // another runs joins the same period: no second message, and the statistics go on.
    const bool first = mDisasters.empty();
    mDisasters.emplace_back(disaster);
    if (!first)
        return;
    mStatistics = {};
    mbHasStatistics = true;
    DisasterTell(kMessageTypeDisasterPeriodStarted, disaster);
}

void cVYRDisasterLayer::EndDisaster(cVYRDisaster* disaster)
{
    const auto found =
        std::find_if(mDisasters.begin(), mDisasters.end(),
                     [disaster](const cKWRefPtr<cVYRDisaster>& d) { return d.get() == disaster; });
    // A disaster that is not listed is ignored, so a second end posts nothing.
    if (found == mDisasters.end())
        return;
    // Set before the erase, which drops the layer's reference and could free a disaster nobody
    // else holds.
    disaster->SetState(0);
    mDisasters.erase(found);
    if (mDisasters.empty())
        DisasterTell(kMessageTypeDisasterPeriodEnded, nullptr);
}
