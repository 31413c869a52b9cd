/*
 * Gathers the city's avatars into six slots and turns city messages into calls on them. Init fills
 * the slots from the advisor system, subscribes to the messages and publishes a script table;
 * Shutdown takes this back, after which Init may run again. City events go to the ordinary slots 0
 * to 4, while slot 5 takes part in selection and script access only. An advice command goes
 * straight to the avatar that its message carries. The script functions are static and reach the
 * simulator through the context they were bound with.
 */
#include "advisors/avatars/cVYRMyPellAgentSimulator.h"

#include "advisors/avatars/tools/VYRMyPellTools.h"
#include "advisors/cIVYR24HourClock.h"
#include "advisors/cIVYRAdvisorSystem.h"
#include "advisors/cIVYRMyPell.h"
#include "advisors/cVYRAdvisor.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "effects/cIVYRDisasterLayer.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCommandParameters.h"
#include "render/camera/VYRCameraMessages.h"
#include "script/VYRLuaExtensionObjects.h"
#include "simulation/cIVYRNeighborsSimulator.h"
#include "simulation/cIVYRPlumbingSimulator.h"

#include <cmath>

namespace
{
// Init subscribes and Shutdown unsubscribes with this one list, so the two cannot drift apart. A
// new message needs both an entry here and a case in DoMessage before it has any effect.
constexpr Uint32 kAgentMessages[] = {
    kVYRMessageInsertOccupant,
    kVYRMessageChangeOccupant,
    kVYRMessageRemoveOccupant,
    kVYRMessageViewZRChange3,
    kVYRMessageViewTChange3,
    kVYRMessageClockHourChanged,
    kVYRMessageAdvisors_AdviceCommand,
    kVYRMessageDisasterPeriodStarted,
    kVYRMessagePipeBurst,
    kVYRMessageTornadoLocation,
    kVYRMessageNeighborConnectionRemoved,
};
// Hours are compared for equality with the hour in the clock message, so an action runs only when
// exactly that hour is reported; one that is passed over is not made up for later.
constexpr Uint32 kAgentWorkHour = 8;
constexpr Uint32 kAgentHomeHour = 17;
constexpr Uint32 kAgentBalloonHour = 22;
// A building removed with this reason went in a disaster.
constexpr Uint32 kAgentRemovedByDisaster = 4;
// Slots 0 to 4. This relies on the special slot being the last one, so that counting up to it
// covers all the others.
constexpr Uint32 kAgentOrdinarySlots = cVYRMyPellAgentSimulator::kSpecialSlot;
} // namespace

// The slots exist from the start, all of them empty, so indexes below kSlotCount are valid even
// before Init.
cVYRMyPellAgentSimulator::cVYRMyPellAgentSimulator() : mSlots(kSlotCount) {}

cVYRMyPellAgentSimulator::~cVYRMyPellAgentSimulator()
{
    // Has nothing left to do after the last Release, which has already shut down; it matters when
    // the object is deleted in another way.
    Shutdown();
}

cIKWUnknown* cVYRMyPellAgentSimulator::Create()
{
    return static_cast<cIVYRMyPellAgentSimulator*>(new cVYRMyPellAgentSimulator());
}

bool cVYRMyPellAgentSimulator::QueryInterface(Uint32 iid, void** out)
{
    *out = nullptr;
    // The unknown interface is answered through the same base as the simulator's own, so both ids
    // give one pointer. The casts are needed because each of the three bases may lie at a
    // different address.
    if (iid == kVYRMyPellAgentSimulatorIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRMyPellAgentSimulator*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRMyPellAgentSimulator::Release()
{
    // The count is still 1 while Shutdown runs, so a reference taken and dropped in there goes to
    // 2 and back and does not start a second deletion.
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

bool cVYRMyPellAgentSimulator::Init()
{
    // A repeated Init changes nothing. Avatars that join the advisor system afterwards therefore
    // get no slot until a Shutdown and a new Init.
    if (mbInitialised)
        return true;
    mbInitialised = true;
    if (!mpCity)
        mpCity = VYRGetCity();
    if (cIVYRAdvisorSystem* system = VYRGetAdvisorSystem())
    {
        // Ordinary avatars fill the slots from 0 without gaps, in the order in which the advisor
        // system lists them. With seven of them, the last two get no slot and so receive no city
        // events.
        Uint32 next = 0;
        for (const auto& [id, subject] : system->GetAdvisors())
        {
            cKWRefPtr<cIVYRMyPell> pell;
            if (!subject || !subject->QueryInterface(kVYRMyPellIID, pell.AsPPVoid()))
                continue;
            // The avatar with ID 30 goes to slot 5 wherever it stands in the list, and uses up
            // none of the ordinary slots.
            if (static_cast<Sint32>(subject->GetAdvisorID()) == kSpecialAvatarID)
                mSlots[kSpecialSlot] = pell;
            else if (next < kAgentOrdinarySlots)
                mSlots[next++] = pell;
        }
    }
    if (!mpMessages)
    {
        // The server is kept, so that Shutdown unsubscribes from the very one subscribed to here.
        mpMessages = KWGetCachedMessageServer();
        KWAddNotifications(kAgentMessages, this, mpMessages.get());
    }
    // Comes after the slots are filled. The result is not passed on: without a registry the
    // simulator still handles messages and merely has no script table.
    PublishScriptTable(VYRGetLuaExtensionRegistry().get());
    return true;
}

bool cVYRMyPellAgentSimulator::PublishScriptTable(cIKWLuaExtensionRegistry* registry)
{
    // The registry knows the simulator by this interface pointer, so the lookup, the registration
    // and the hand-over in Shutdown all have to use the same cast.
    auto* self = static_cast<cIVYRMyPellAgentSimulator*>(this);
    if (!registry)
        return false;
    // A simulator that is already registered counts as success, and its functions are not bound a
    // second time.
    if (registry->FindObject(self))
        return true;
    if (!RegisterLuaExtensionObject(self, "mypells", nullptr, registry))
        return false;
    _ScriptBindWithFlag(&ScriptGetPell, "get_pell", self, 0, self, registry);
    _ScriptBindWithFlag(&ScriptGetCount, "get_count", self, 0, self, registry);
    return true;
}

cVYRMyPellAgentSimulator* cVYRMyPellAgentSimulator::_FromScriptContext(cIKWUnknown* context)
{
    // The class id tells this simulator from anything else bound as a context.
    cKWRefPtr<cIKWSerializableObject> serial;
    cKWRefPtr<cIVYRMyPellAgentSimulator> simulator;
    if (!context || !context->QueryInterface(kKWSerializableObjectIID, serial.AsPPVoid()) ||
        serial->GetClassID() != kVYRMyPellAgentSimulatorCID ||
        !context->QueryInterface(kVYRMyPellAgentSimulatorIID, simulator.AsPPVoid()))
        return nullptr;
    // The class id check above is what makes this downcast valid. The result carries no reference,
    // as the local ones end here, so it may be used only while the caller keeps the context alive.
    return static_cast<cVYRMyPellAgentSimulator*>(simulator.get());
}

bool cVYRMyPellAgentSimulator::ScriptGetPell(cIKWUnknown* context, cKWCommandParameters& input,
                                             cKWCommandParameters& output)
{
    // Set before any check, so that a script finds a null object in the output on every path that
    // fails.
    output.SetValue(0, cKWVariant(static_cast<cIKWUnknown*>(nullptr)));
    const cVYRMyPellAgentSimulator* simulator = _FromScriptContext(context);
    Sint64 index = -1;
    // Indexes count from 0: 0 to 5 are accepted, 5 being the special avatar, while -1 and 6 fail.
    // The range is checked on the 64-bit value, before the cast, so a huge number cannot be cut
    // down to a valid index.
    if (!simulator || !VYRLuaValueToSint64(input.GetValue(0), index) || index < 0 ||
        index >= static_cast<Sint64>(simulator->mSlots.size()))
        return false;
    cIVYRMyPell* pell = simulator->mSlots[static_cast<size_t>(index)].get();
    cKWRefPtr<cIKWUnknown> base;
    // An index within range still fails when its slot is empty.
    if (!pell || !pell->QueryInterface(kKWUnknownIID, base.AsPPVoid()))
        return false;
    output.SetValue(0, cKWVariant(base.get()));
    return true;
}

// Counts slots and not avatars, so the answer is 6 even when some are empty. A script that loops
// up to it has to expect null objects from get_pell. A context that is not the simulator gives 0
// and false.
bool cVYRMyPellAgentSimulator::ScriptGetCount(cIKWUnknown* context, cKWCommandParameters&,
                                              cKWCommandParameters& output)
{
    const cVYRMyPellAgentSimulator* simulator = _FromScriptContext(context);
    const Sint32 count = simulator ? static_cast<Sint32>(simulator->mSlots.size()) : 0;
    output.SetValue(0, cKWVariant(count));
    return count > 0;
}

bool cVYRMyPellAgentSimulator::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared before the other steps, so that a Shutdown reached again from one of them returns at
    // once.
    mbInitialised = false;
    VYRHandOverUnknown(static_cast<cIVYRMyPellAgentSimulator*>(this),
                       VYRGetLuaExtensionRegistry().get());
    if (mpMessages)
    {
        // Uses the stored server and the same list as Init. The reference is dropped only
        // afterwards, as the call still needs it.
        KWRemoveNotifications(kAgentMessages, this, mpMessages.get());
        mpMessages = nullptr;
    }
    mpCity = nullptr;
    // Only the references go. The vector keeps its six elements, so indexes stay valid and a later
    // Init can fill them again.
    for (cKWRefPtr<cIVYRMyPell>& slot : mSlots)
        slot = nullptr;
    return true;
}

// Runs the action on slots 0 to 4 in order and skips empty ones. The local copy of the reference
// keeps an avatar alive until its action returns, even if that action leads to the slot being
// emptied.
void cVYRMyPellAgentSimulator::_ForEachOrdinary(
    const std::function<void(cIVYRMyPell&)>& action) const
{
    for (Uint32 i = 0; i < kAgentOrdinarySlots; ++i)
        if (const cKWRefPtr<cIVYRMyPell> pell = mSlots[i])
            action(*pell);
}

// Also takes in the special slot, which _ForEachOrdinary leaves out. Selection uses this one, so
// that hiding the others reaches the special avatar too.
void cVYRMyPellAgentSimulator::_ForEachAvatar(const std::function<void(cIVYRMyPell&)>& action) const
{
    for (const cKWRefPtr<cIVYRMyPell>& slot : mSlots)
        if (const cKWRefPtr<cIVYRMyPell> pell = slot)
            action(*pell);
}

// ---- Avatars

bool cVYRMyPellAgentSimulator::GetActiveAvatars(cVYRMyPellList& out)
{
    // The caller's list is replaced, not added to. The special avatar is left out even when it is
    // active, so false means only that no ordinary avatar is active.
    out.clear();
    _ForEachOrdinary(
        [&out](cIVYRMyPell& pell)
        {
            if (pell.IsActive())
                out.emplace_back(&pell);
        });
    return !out.empty();
}

// Makes no new object: the first inactive avatar in an ordinary slot is given the identity. When
// every ordinary slot is empty or holds an active avatar, nothing happens and the caller is not
// told.
void cVYRMyPellAgentSimulator::AddAvatar(const cIKWString& name, bool male, Uint32 zodiac,
                                         const cIKWString& secondName, Uint32 pictureInstance,
                                         const cIKWString& pictureFile, Uint8 status)
{
    for (Uint32 i = 0; i < kAgentOrdinarySlots; ++i)
        if (mSlots[i] && !mSlots[i]->IsActive())
        {
            mSlots[i]->SetIdentity(status, name, male, zodiac, secondName, pictureInstance,
                                   pictureFile);
            return;
        }
}

// Null shows every avatar. Otherwise one pass shows the chosen avatar and hides the rest, so
// DeselectAll is not needed first. The index kept by SelectByStatus is a separate matter and does
// not change here.
void cVYRMyPellAgentSimulator::SelectAvatar(cIVYRMyPell* avatar)
{
    _ForEachAvatar(
        [avatar](cIVYRMyPell& pell)
        {
            const bool shown = !avatar || avatar == &pell;
            if (shown)
            {
                pell.ShowNameLabel();
                pell.BeginDispatch();
            }
            else
            {
                pell.HideNameLabel();
                pell.ClearMarkerAndBalloons();
            }
            pell.SetPylonVisible(shown);
        });
}

void cVYRMyPellAgentSimulator::DeselectAll()
{
    _ForEachAvatar(
        [](cIVYRMyPell& pell)
        {
            pell.HideNameLabel();
            pell.ClearMarkerAndBalloons();
            pell.SetPylonVisible(false);
        });
}

// When several avatars share a home, the one in the lowest slot is returned. The pointer comes
// without a reference, so a caller that keeps it has to take its own.
cIVYRMyPell* cVYRMyPellAgentSimulator::FindByHome(cIVYRBuildingOccupant* building)
{
    for (Uint32 i = 0; i < kAgentOrdinarySlots; ++i)
        if (mSlots[i] && mSlots[i]->GetHomeBuilding() == building)
            return mSlots[i].get();
    return nullptr;
}

void cVYRMyPellAgentSimulator::EndAvatarTool()
{
    VYREndCurrentMyPellTool();
}

void cVYRMyPellAgentSimulator::SelectByStatus(Uint8 status)
{
    // Reset before the search, so that a status no ordinary avatar has leaves nothing selected
    // instead of the previous choice.
    mSelected = -1;
    for (Uint32 i = 0; i < kAgentOrdinarySlots; ++i)
        if (mSlots[i] && mSlots[i]->GetStatusByte() == status)
        {
            mSelected = static_cast<Sint32>(i);
            return;
        }
}

cIVYRMyPell* cVYRMyPellAgentSimulator::GetSelected(Sint32& index)
{
    // The index is written only past this test, so a caller must not read it when nothing is
    // selected. The result can still be null with the index set, once Shutdown has emptied the
    // slot.
    if (mSelected < 0 || mSelected >= static_cast<Sint32>(kSlotCount))
        return nullptr;
    index = mSelected;
    return mSlots[static_cast<Uint32>(mSelected)].get();
}

// ---- City events

void cVYRMyPellAgentSimulator::_CellCentre(Uint32 cellX, Uint32 cellZ, Sint32& x, Sint32& z) const
{
    // Gives whole world units by dropping the fraction: a centre at 1032.5 becomes 1032. Without a
    // city both results are 0.
    Float32 worldX = 0.0f;
    Float32 worldZ = 0.0f;
    if (mpCity)
        mpCity->CellCenterToWorld(static_cast<Sint32>(cellX), static_cast<Sint32>(cellZ), worldX,
                                  worldZ);
    x = static_cast<Sint32>(worldX);
    z = static_cast<Sint32>(worldZ);
}

// An inserted building is reported twice, first as a nearby occupant and then as a changed
// building, while a changed one is reported only the second way. A fire counts only when it is
// inserted, and passes on just its x and z.
void cVYRMyPellAgentSimulator::_OnOccupant(cIKWMessage* message, bool inserted)
{
    auto* occupant = static_cast<cIVYROccupant*>(message->GetDataPointer(1));
    const Uint32 type = message->GetData(3);
    if (!occupant)
        return;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    if (type == kVYROccupantTypeBuilding)
        occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid());
    if (inserted && building)
        _ForEachOrdinary([&building](cIVYRMyPell& pell)
                         { pell.OnNearbyOccupant(building->GetOccupant()); });
    if (inserted && type == kVYROccupantTypeFire)
    {
        Float32 position[3];
        occupant->GetPosition(position);
        const Sint32 x = static_cast<Sint32>(position[0]);
        const Sint32 z = static_cast<Sint32>(position[2]);
        _ForEachOrdinary([x, z](cIVYRMyPell& pell) { pell.OnValueEvent1(x, z); });
    }
    if (building)
        _ForEachOrdinary([&building](cIVYRMyPell& pell)
                         { pell.OnBuildingChanged(building.get()); });
}

// Answers true in all cases, also for null and for types it does not handle.
bool cVYRMyPellAgentSimulator::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
        case kVYRMessageInsertOccupant:
            _OnOccupant(message, true);
            break;
        case kVYRMessageChangeOccupant:
            _OnOccupant(message, false);
            break;
        case kVYRMessageRemoveOccupant:
        {
            auto* occupant = static_cast<cIVYROccupant*>(message->GetDataPointer(1));
            cKWRefPtr<cIVYRBuildingOccupant> building;
            // The loss of anything but a building is of no concern to the avatars and ends here.
            if (!occupant || message->GetData(3) != kVYROccupantTypeBuilding ||
                !occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
                break;
            // The city holds each subsystem by the interface it was made with.
            const auto* layer =
                mpCity ? static_cast<const cIVYRDisasterLayer*>(mpCity->GetDisasterLayer())
                       : nullptr;
            // The reason alone does not settle it. mDisasterKind keeps its value after a disaster
            // is over, so the layer must also report one in progress; otherwise the avatars get
            // kind 0. Without a city there is no layer, and the kind is 0 as well.
            const bool disaster = message->GetData(4) == kAgentRemovedByDisaster && layer &&
                                  layer->IsDisasterInProgress();
            const Uint32 kind = disaster ? mDisasterKind : 0;
            _ForEachOrdinary([&building, kind](cIVYRMyPell& pell)
                             { pell.OnBuildingLost(building.get(), kind); });
            break;
        }
        case kVYRMessageViewZRChange3:
        case kVYRMessageViewTChange3:
            // Labels have to follow their avatars on the screen, so both camera messages lead to
            // the same update.
            _ForEachOrdinary([](cIVYRMyPell& pell) { pell.UpdateNameLabelPosition(); });
            break;
        case kVYRMessageClockHourChanged:
        {
            const Uint32 hour = message->GetData(2);
            if (hour == kAgentWorkHour)
                _ForEachOrdinary([](cIVYRMyPell& pell) { pell.GoToWork(); });
            else if (hour == kAgentHomeHour)
                _ForEachOrdinary([](cIVYRMyPell& pell) { pell.GoHome(); });
            else if (hour == kAgentBalloonHour)
                _ForEachOrdinary([](cIVYRMyPell& pell) { pell.ShowHomeBalloon(); });
            break;
        }
        case kVYRMessageAdvisors_AdviceCommand:
        {
            cKWRefPtr<cIVYRMyPell> pell;
            // Meant for the one avatar in the message, which can also be the special one. The
            // slots are not searched, so the avatar need not be in one.
            if (message->GetObject(2, kVYRMyPellIID, pell.AsPPVoid()) && pell)
                pell->ApplyAdviceCommand(message->GetData(1));
            break;
        }
        case kVYRMessageDisasterPeriodStarted:
        {
            // Remembered beyond this message: buildings removed while the disaster lasts are
            // reported as lost to this kind.
            mDisasterKind = message->GetData(4);
            const Uint32 kind = mDisasterKind;
            // The message fields are unsigned words, and the cast brings negative coordinates
            // back: 0xfffffff6 becomes -10. Unlike the two cases below, these values are passed on
            // without conversion from cells.
            const Sint32 x = static_cast<Sint32>(message->GetData(2));
            const Sint32 z = static_cast<Sint32>(message->GetData(3));
            _ForEachOrdinary([kind, x, z](cIVYRMyPell& pell) { pell.OnDisaster(kind, x, z); });
            break;
        }
        case kVYRMessagePipeBurst:
        {
            Sint32 x = 0;
            Sint32 z = 0;
            // The fields hold a cell, while the avatars are given world coordinates.
            _CellCentre(message->GetData(1), message->GetData(2), x, z);
            _ForEachOrdinary([x, z](cIVYRMyPell& pell) { pell.OnValueEvent2(x, z); });
            break;
        }
        case kVYRMessageTornadoLocation:
        {
            Sint32 x = 0;
            Sint32 z = 0;
            // Also a cell, but in fields 2 and 3, where the pipe message uses 1 and 2.
            _CellCentre(message->GetData(2), message->GetData(3), x, z);
            _ForEachOrdinary([x, z](cIVYRMyPell& pell) { pell.OnValueEvent3(x, z); });
            break;
        }
        case kVYRMessageNeighborConnectionRemoved:
        {
            const Uint32 a = message->GetData(2);
            const Uint32 b = message->GetData(3);
            _ForEachOrdinary([a, b](cIVYRMyPell& pell) { pell.MarkJobEvent(a, b); });
            break;
        }
        default:
            break;
    }
    return true;
}

// ---- Record

bool cVYRMyPellAgentSimulator::Write(cIKWWriteStream& stream)
{
    // The version is the whole record. The slots are filled anew by Init, and neither the
    // selection nor the disaster kind is saved.
    stream.WriteUint16(kVersion);
    return stream.IsOK();
}

bool cVYRMyPellAgentSimulator::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    // The version is compared only once the read has succeeded, and a record with another number
    // makes the whole call fail.
    return stream.ReadUint16(&version) && version == kVersion && stream.IsOK();
}
