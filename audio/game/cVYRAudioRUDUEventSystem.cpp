/*
 * Starts the sound engine once per process and turns game requests into engine calls on channels,
 * group levels and banks. Init reads the tuning, brings up the engine on mPool, attaches the event
 * table and subscribes to volume events and zoom messages; Shutdown takes this down in an order
 * that stops the engine before its memory goes. Volume events and zoom changes each update one
 * factor and then go through ApplyEventLevel, which recomputes the master volume. The engine works
 * directly on the bytes of the table and the banks, so these buffers are detached or unloaded
 * before they are freed or replaced.
 */
#include "audio/game/cVYRAudioRUDUEventSystem.h"

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineControl.h"
#include "audio/soundengine/SoundEngineReverb.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "render/camera/VYRCameraMessages.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr Uint32 kRUDUTuningType = 0x6534284a;
constexpr Uint32 kRUDUTuningGroup = 0xca25875d;
constexpr Uint32 kRUDUTuningInstance = 0x6a359c5c;
constexpr Uint32 kBaseLevelProperty = 0xcbfb03fa;
constexpr Uint32 kVoiceParameterAProperty = 0xcbfb03ff;
constexpr Uint32 kVoiceParameterBProperty = 0xebfb0404;
constexpr Uint32 kLevelCurveProperty = 0x4bfdd955;
constexpr Uint32 kZoomTableProperty = 0x8c376d4f;
// The smallest Sint32 value, -2147483648.
constexpr Sint32 kRUDUServicePriority = static_cast<Sint32>(0x80000000u);
constexpr std::array<Float32, cVYRAudioRUDUEventSystem::kZoomCount> kRUDUDefaultZoomTable = {
    0.0f, 0.0f, 0.0f, 0.5f, 1.0f};
// The channels a full stop ends, in the engine's order; 15 and 16 run on.
constexpr Uint32 kRUDUStoppedChannels[] = {0,  1,  2,  3,  4,  5,  6,  7,  8, 9,
                                           10, 11, 12, 13, 14, 17, 18, 20, 19};

// One engine per process: a second system service must not start or stop it again.
bool gRUDUInitialised = false;

// Banks stay where the resource was read.
void* RUDUKeepBlock(void* block, Uint32, Uint32)
{
    // Returning the same pointer tells the engine that the block has not moved, so the bank's data
    // vector must neither grow nor be freed while the bank is loaded.
    return block;
}

bool RUDUReadRecord(const cKWPersistResourceKey& key, std::vector<Uint8>& out)
{
    cKWPersistResourceManagerPtr resources;
    cIKWDBRecord* record = nullptr;
    if (!resources || !resources->OpenRecord(key, &record, false) || !record)
        return false;
    const Uint32 size = record->GetSize();
    out.assign(size, 0);
    // A record the read cannot fill is no bank: the engine must never see its missing tail.
    const bool read = size != 0 && record->Read(out.data(), size);
    // Closed even after a failed read, so an opened record is not left open. An empty record skips
    // the read and counts as a failure.
    const bool closed = resources->CloseRecord(key, record);
    return read && closed;
}

const std::vector<cVYRPiecewiseLinearCurve::cPoint> kRUDUDefaultCurve = {{0.0f, 0.0f},
                                                                         {1.0f, 1.0f}};
} // namespace

// The bank

bool cVYRAudioEventBank::QueryInterface(Uint32 iid, void** out)
{
    if (!out || iid != 1)
        return false;
    *out = this;
    AddRef();
    return true;
}

Uint32 cVYRAudioEventBank::Release()
{
    // Deletes at a count of 0 as well as 1, so a bank that nobody has referenced yet is also freed
    // by a single Release.
    if (mRefCount <= 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVYRAudioEventBank::Load(const cKWPersistResourceKey& resourceKey)
{
    if (!RUDUReadRecord(resourceKey, data))
        return false;
    // Set only after a complete read; _RemoveEventBank later finds the bank by this key's
    // instance.
    key = resourceKey;
    return true;
}

// The service

cVYRAudioRUDUEventSystem::cVYRAudioRUDUEventSystem()
    : cKWSystemService(kRUDUEventsSystemServiceID, kRUDUServicePriority),
      mZoomTable(kRUDUDefaultZoomTable)
{
    // A straight line from 0 to 1, which passes the level through unchanged until tuning supplies
    // a curve.
    mCurve.SetPoints(kRUDUDefaultCurve);
}

cVYRAudioRUDUEventSystem::~cVYRAudioRUDUEventSystem()
{
    // The engine plays from this object's pool and tables: it must stop before they go.
    if (mbStarted)
        Shutdown();
}

bool cVYRAudioRUDUEventSystem::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each base has its own address inside the object, so the cast must match the id asked for. Id
    // 1 shares the system service pointer, which gives the object one fixed identity.
    switch (iid)
    {
        case 1:
        case kKWSystemServiceIID:
            *out = static_cast<cIKWSystemService*>(this);
            break;
        case kVYRAudioRUDUEventSystemIID:
            *out = static_cast<cIVYRAudioRUDUEventSystem*>(this);
            break;
        case kKWMessageTargetIID:
            *out = static_cast<cIKWMessageTarget*>(this);
            break;
        case kSndEventHandlerIID:
            *out = static_cast<cISndEventHandler*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cVYRAudioRUDUEventSystem::AddRef()
{
    // Sends the AddRef of all the interface bases to one count; Release does the same.
    return cKWSystemService::AddRef();
}

Uint32 cVYRAudioRUDUEventSystem::Release()
{
    return cKWSystemService::Release();
}

bool cVYRAudioRUDUEventSystem::Init()
{
    // A second instance reports success without starting anything. Its mbStarted stays false, so
    // its Shutdown leaves the running engine alone.
    if (gRUDUInitialised)
        return true;
    // Both flags are set before the engine is touched, because Shutdown returns at once without
    // them and the failure path below relies on it to clean up.
    gRUDUInitialised = true;
    mbStarted = true;
    _ClearChannels();
    SetEventGroupLevel0(0.0f);
    SetEventGroupLevel1(0.0f);
    SetEventGroupLevel2(0.0f);

    mEffectsLevel = 0.0f;
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    if (application && KWQuery(application, kVYRAppIID, &app))
    {
        // The main routine owns the application for the whole run.
        app->Release();
        // Without preferences, or with effects switched off, the level stays 0 and the engine is
        // silent. Otherwise the setting counts in 1024ths: 512 gives 0.5.
        const cVYRPreferences* preferences = app->GetPreferences();
        if (preferences && preferences->GetEffectSoundsOn())
            mEffectsLevel = static_cast<Float32>(preferences->GetEffectSoundLevel()) / 1024.0f;
    }
    // Must come before the engine start, which passes the voice parameters on, and before the
    // first ApplyEventLevel, which uses the base level and the curve.
    _ReadTuningValues();

    // Sized once here: the engine is given the raw pointer, so the vector must not be resized
    // until SoundEngineShutdown has run.
    mPool.resize(kPoolBytes);
    SndEngineConfig config{};
    if (SoundEngineGetConfig(&config) < 0 || SoundEngineSetConfig(&config) < 0 ||
        SoundEngineInit(mPool.data(), kPoolBytes) < 0 ||
        SoundEngineSetEnvironment(0, static_cast<Sint32>(mVoiceParameterA),
                                  static_cast<Sint32>(mVoiceParameterB), 0, 0) < 0)
    {
        Shutdown();
        return false;
    }
    // mZoomFactor is still 1 on a first start, so the level follows the effects setting alone
    // until a zoom message arrives.
    ApplyEventLevel();

    if (KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, mpEvents))
        mpEvents->AddEventHandler(this);
    // The result does not decide Init, and neither do the two service lookups: the engine counts
    // as started without a table.
    _LoadEventTable(cKWPersistResourceKey(0, kEventGroup, kEventTableInstance));
    if (KWGetSystemService(kKWMessageServerSysServiceID, kKWMessageServerIID, mpMessages))
        mpMessages->AddTarget(this, kVYRMessageViewZRChange3);
    return true;
}

bool cVYRAudioRUDUEventSystem::Shutdown()
{
    if (!gRUDUInitialised || !mbStarted)
        return true;
    gRUDUInitialised = false;
    mbStarted = false;
    // Events are stopped first, then the banks and the table they play from are taken away, then
    // the engine ends, and only after that is the pool freed.
    StopAllEventChannels();
    _ClearChannels();
    _RemoveAllEventBanks();
    SoundEngineLock();
    SoundEngineDetachControlBank();
    SoundEngineUnlock();
    SoundEngineShutdown();
    mPool.clear();
    if (mpEvents)
        mpEvents->RemoveEventHandler(this);
    if (mpMessages)
        mpMessages->RemoveTarget(this, kVYRMessageViewZRChange3);
    mpEvents.Reset();
    mpMessages.Reset();
    return true;
}

bool cVYRAudioRUDUEventSystem::_ReadTuningValues()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    const cKWPersistResourceKey key(kRUDUTuningType, kRUDUTuningGroup, kRUDUTuningInstance);
    // Without the exemplar the earlier values stay in force; at the first start these are the
    // defaults from the constructor and the header.
    if (!resources || !resources->GetResource(key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return false;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    GetPropertyFloat32(set, kBaseLevelProperty, mBaseLevel);
    GetPropertyFloat32(set, kVoiceParameterAProperty, mVoiceParameterA);
    GetPropertyUint32(set, kVoiceParameterBProperty, mVoiceParameterB);
    mCurve.SetPoints(kRUDUDefaultCurve);
    mCurve.LoadFromExemplar(key, kLevelCurveProperty);
    // A table shorter than the zoom levels keeps the defaults for the rest.
    mZoomTable = kRUDUDefaultZoomTable;
    // A table of {0.1, 0.2} ends as {0.1, 0.2, 0, 0.5, 1}; entries beyond the fifth are ignored.
    std::vector<Float32> zooms;
    if (GetPropertyFloat32Array(set, kZoomTableProperty, zooms))
        std::copy_n(zooms.begin(), std::min<std::size_t>(zooms.size(), kZoomCount),
                    mZoomTable.begin());
    return true;
}

bool cVYRAudioRUDUEventSystem::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kVYRMessageViewZRChange3)
        return false;
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    // With no current view the closest zoom is assumed, which is full level in the default table.
    _SetZoom(view ? view->zoomIndex : static_cast<Sint32>(kZoomCount) - 1);
    return true;
}

void cVYRAudioRUDUEventSystem::_SetZoom(Sint32 zoom)
{
    mZoomFactor = mZoomTable[std::clamp<Sint32>(zoom, 0, kZoomCount - 1)];
    ApplyEventLevel();
}

bool cVYRAudioRUDUEventSystem::HandleEvent(cISndEventMessage* event)
{
    if (!event || event->GetEventID() != kSndEventSetMasterVolume)
        return false;
    const cIKWMessage* message = event->GetMessage();
    // The new level comes in 1024ths, like the preference. An event without a message counts as 0
    // and silences the engine.
    mEffectsLevel = static_cast<Float32>(message ? message->GetData(1) : 0) / 1024.0f;
    ApplyEventLevel();
    // The other listeners take the same level.
    return false;
}

Sint32 cVYRAudioRUDUEventSystem::GetEventLevel() const
{
    // Zoom factor 0.5, effects level 0.5 and base level 1 give 0.25; the default curve keeps that,
    // and 0.25 * 127 = 31.75 is cut to 31.
    const Float32 level = mCurve.Evaluate(mZoomFactor * mEffectsLevel * mBaseLevel) * 127.0f;
    // Written as a negated comparison so that NaN also ends as 0 and never reaches the integer
    // cast.
    if (!(level > 0.0f))
        return 0;
    return level >= 127.0f ? 127 : static_cast<Sint32>(level);
}

void cVYRAudioRUDUEventSystem::ApplyEventLevel()
{
    // The cast loses nothing, because GetEventLevel stays within 0 to 127.
    SoundEngineSetMasterVolume(static_cast<Uint8>(GetEventLevel()));
}

bool cVYRAudioRUDUEventSystem::_SetGroupLevel(Sint32 group, Float32 level)
{
    // NaN and negative levels become 0 and anything above 1 becomes 1; 0.5 is then sent as 63.
    const Float32 clamped = level > 0.0f ? std::min(level, 1.0f) : 0.0f;
    SoundEngineLock();
    const Sint32 result = SoundEngineSetGlobalParam(group, static_cast<Sint32>(clamped * 127.0f));
    SoundEngineUnlock();
    return result >= 0;
}

// Channels

bool cVYRAudioRUDUEventSystem::IsChannelPlaying(Uint32 channel) const
{
    return channel < mChannels.size() && mChannels[channel] != 0;
}

bool cVYRAudioRUDUEventSystem::StartEventChannel(Uint32 channel)
{
    // A channel holds one event at a time, so a second start is refused until the first has been
    // stopped.
    if (channel >= mChannels.size() || mChannels[channel] != 0)
        return false;
    const Sint32 args[1] = {static_cast<Sint32>(channel)};
    SoundEngineLock();
    const Sint32 instance = SoundEngineStartEvent(args, 1);
    SoundEngineUnlock();
    // The instance is stored plus one because 0 marks an idle channel and is also a valid
    // instance. If the engine refuses, the channel stays idle while the call still returns true;
    // IsChannelPlaying tells the two apart.
    mChannels[channel] = instance >= 0 ? static_cast<Uint32>(instance) + 1 : 0;
    return true;
}

bool cVYRAudioRUDUEventSystem::StopEventChannel(Uint32 channel)
{
    if (channel >= mChannels.size() || mChannels[channel] == 0)
        return false;
    const Sint32 args[1] = {static_cast<Sint32>(channel)};
    SoundEngineLock();
    // Takes off the one that StartEventChannel added, which gives the engine's own instance number
    // back.
    SoundEngineStopEvent(static_cast<Sint32>(mChannels[channel] - 1), args, 1);
    SoundEngineUnlock();
    mChannels[channel] = 0;
    return true;
}

void cVYRAudioRUDUEventSystem::StopAllEventChannels()
{
    // Idle channels return false here, which does not matter.
    for (Uint32 channel : kRUDUStoppedChannels)
        StopEventChannel(channel);
}

void cVYRAudioRUDUEventSystem::_ClearChannels()
{
    // Forgets the instances without telling the engine, so an event still running can no longer be
    // stopped through its channel. Callers stop the channels first.
    mChannels.fill(0);
}

// Tables and banks

bool cVYRAudioRUDUEventSystem::_LoadEventTable(const cKWPersistResourceKey& key)
{
    std::vector<Uint8> table;
    // The new table is read before the lock is taken, so a failed read leaves the old one attached
    // and playing.
    if (!RUDUReadRecord(key, table))
        return false;
    SoundEngineLock();
    // The old bytes must be detached before the swap moves them into the local vector, which frees
    // them on return. The lock covers the whole exchange.
    SoundEngineDetachControlBank();
    mEventTable.swap(table);
    const bool accepted = SoundEngineAttachControlBank(
                              mEventTable.data(), static_cast<Uint32>(mEventTable.size())) == 0;
    SoundEngineUnlock();
    return accepted;
}

Uint32 cVYRAudioRUDUEventSystem::_BankInstance(const cIKWPropertyHolder* set, Uint32 propertyId)
{
    // Used when there is no property set. Loading and unloading both resolve the instance here, so
    // the same set and property name the same bank.
    Uint32 instance = kDefaultBankInstance;
    if (set)
        GetPropertyUint32(set, propertyId, instance);
    return instance;
}

bool cVYRAudioRUDUEventSystem::LoadEventBankFromProperty(const cIKWPropertyHolder* set,
                                                         Uint32 propertyId)
{
    const Uint32 instance = _BankInstance(set, propertyId);
    // Stopped before the set of banks changes; unloading does the same, so that no stopped channel
    // still plays from a bank being removed.
    StopAllEventChannels();
    _ClearChannels();
    return _LoadEventBank(cKWPersistResourceKey(0, kEventGroup, instance));
}

bool cVYRAudioRUDUEventSystem::UnloadEventBankFromProperty(const cIKWPropertyHolder* set,
                                                           Uint32 propertyId)
{
    const Uint32 instance = _BankInstance(set, propertyId);
    StopAllEventChannels();
    _ClearChannels();
    return _RemoveEventBank(instance);
}

bool cVYRAudioRUDUEventSystem::_LoadEventBank(const cKWPersistResourceKey& key)
{
    // The local reference frees the bank if the read fails or the engine refuses it; otherwise the
    // list keeps it alive.
    const cKWRefPtr<cVYRAudioEventBank> bank(new cVYRAudioEventBank());
    if (!bank->Load(key))
        return false;
    return _AddEventBank(bank.get());
}

bool cVYRAudioRUDUEventSystem::_AddEventBank(cVYRAudioEventBank* bank)
{
    // The engine answers the slot it keeps the bank in; that slot is what a release names.
    const Sint32 slot = SoundEngineLoadControlBlock(
        bank->data.data(), static_cast<Uint32>(bank->data.size()), nullptr, 0, RUDUKeepBlock);
    if (slot < 0)
        return false;
    bank->slot = slot;
    // Duplicates are not looked for: loading one instance twice makes two entries, and each needs
    // an unload of its own.
    mBanks.emplace_back(bank);
    return true;
}

bool cVYRAudioRUDUEventSystem::_RemoveEventBank(Uint32 instance)
{
    for (auto it = mBanks.begin(); it != mBanks.end(); ++it)
    {
        if ((*it)->key.instance != instance)
            continue;
        // Unloaded before the erase, which may drop the last reference and free the bytes the
        // engine uses. Only the first match goes, and the loop ends there because the erase
        // invalidates the iterator.
        SoundEngineUnloadControlBlock((*it)->slot);
        mBanks.erase(it);
        return true;
    }
    return false;
}

void cVYRAudioRUDUEventSystem::_RemoveAllEventBanks()
{
    while (!mBanks.empty())
    {
        // Again the engine lets go of the bank before its memory can be freed.
        SoundEngineUnloadControlBlock(mBanks.front()->slot);
        mBanks.pop_front();
    }
}
