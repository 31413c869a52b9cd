/*
 * Keeps one record per started sound, found by handle, and writes level, position and play state
 * to its voice registers. The public operations do not touch the records: they send an event
 * through the event service, and HandleEvent does the work when it arrives. Copies of a looping
 * sound share the voice of the first, the leader, placed at a weighed position for the whole
 * group. Holds for pause, range and focus add up in one counter per record. The records are
 * guarded by the event service's lock, and Init must have registered the handler before the
 * operations have an effect.
 */
#include "audio/game/cVYRAudioSoundManager.h"

#include "app/cIVYRApp.h"
#include "app/cVYRPreferences.h"
#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEventMessage.h"
#include "audio/cISndEventService.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndTrack.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "audio/game/cIVYRSoundVisitor.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioListener.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRSimulator.h"
#include "util/cPXCriticalSection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Voice registers of a sound object.
constexpr Uint32 kVoicePlayState = 0x10;
constexpr Uint32 kVoiceFade = 0x14;
constexpr Uint32 kVoiceLevel = 0x15;
// The first of three registers in a row: x, y and z are written at offsets 0, 1 and 2.
constexpr Uint32 kVoicePositionX = 0x20;
constexpr Uint32 kVoiceLooping = 0x33;
constexpr Uint32 kVoiceHandle = 0x34;
constexpr Uint32 kVoiceRadius = 0x38;
constexpr Uint32 kVoiceModule = 0x39;
constexpr Sint32 kModule2D = 0x7dcded2d;
constexpr Sint32 kModule3D = 0x7dcded3d;
constexpr Sint32 kModule3DEffect = 0x0a63a543;
constexpr Uint32 kVoiceStarting = 3;
constexpr Uint32 kStartPan = 512;

constexpr Uint32 kRepeatGuardMs = 50;
// Counted in calls of Update, not in milliseconds.
constexpr Uint32 kRefreshUpdates = 50;
constexpr Uint32 kPeriodicGroup = 20;

constexpr Uint32 kTuningGroup = 0xca25875d;
constexpr Uint32 kTuningInstance = 0x6a359c5c;
constexpr Uint32 kCurveProperty = 0x6a946a50;
constexpr Uint32 kInstanceCapProperty = 0xaabaa0d3;
constexpr Uint32 kOneShotCapProperty = 0x0a946a57;
constexpr Uint32 kThirdValueProperty = 0x4a946a5d;

constexpr Uint32 kMessagePostAppInit = 0x28e9397b;
constexpr Uint32 kMessagePreAppShutdown = 0x28e9397c;
constexpr Uint32 kMessagePreCityShutdown = 0x26d31ec2;
constexpr Uint32 kMessageZurSpeedChange = 0x4a7fb7e9;
constexpr Uint32 kMessageZurPauseChange = 0xaa7fb7e0;
constexpr Uint32 kMessageExemplarChanged = 0xc53d10aa;
constexpr Uint32 kSoundManagerMessages[] = {
    kMessagePostAppInit,        kMessagePreAppShutdown,       kMessagePreCityShutdown,
    kMessageListenerPosChanged, kMessageTypeAppGainLoseFocus, kMessageZurPauseChange,
    kMessageZurSpeedChange,
};

// Levels and positions come from data: NaN gives 0 and values past the range stop at its ends.
Sint32 SoundWhole(double value)
{
    // Has to come first: NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // A double holds both ends of the 32-bit range exactly, so these comparisons are exact. Values
    // between them lose their fraction towards zero: -3.7 becomes -3.
    if (value <= double(std::numeric_limits<Sint32>::min()))
        return std::numeric_limits<Sint32>::min();
    if (value >= double(std::numeric_limits<Sint32>::max()))
        return std::numeric_limits<Sint32>::max();
    return static_cast<Sint32>(value);
}

// Linear between the points, the end values beyond them.
Float32 SoundCurveAt(const std::vector<std::pair<Float32, Float32>>& curve, Float32 x)
{
    if (curve.empty())
        return 0.0f;
    if (x <= curve.front().first)
        return curve.front().second;
    for (std::size_t i = 1; i < curve.size(); ++i)
    {
        const auto& [x0, y0] = curve[i - 1];
        const auto& [x1, y1] = curve[i];
        // The points must be in ascending order of x. With points (0, 1024) and (4, 512), x = 1
        // gives 1024 - 512 * 1 / 4 = 896. Two points with the same x would divide by zero, so the
        // second one's value is taken.
        if (x <= x1)
            return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
    }
    return curve.back().second;
}

cIKWMessageServer* SoundMessageServer()
{
    return KWGetCachedMessageServer();
}

// The listener of the started audio module; none before its start or without it.
const cVYRAudioListener* SoundListener()
{
    cIKWUnknown* held = GetAudioModuleDirector()->GetSlot(cVYRAudioCOMDirector::kListenerSlot);
    // These casts are not checked at run time: the slot has to hold the listener by its
    // cIKWMessageTarget base.
    return held ? static_cast<const cVYRAudioListener*>(static_cast<cIKWMessageTarget*>(held))
                : nullptr;
}

struct sSoundPoint
{
    double v[3] = {};
    double Length() const { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
    double Dot(const sSoundPoint& o) const { return v[0] * o.v[0] + v[1] * o.v[1] + v[2] * o.v[2]; }
};

sSoundPoint SoundPointOf(const Float32* p)
{
    return {{p[0], p[1], p[2]}};
}

sSoundPoint SoundMinus(const sSoundPoint& a, const sSoundPoint& b)
{
    return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}};
}

// A unit vector, or the vector itself when it has no length.
sSoundPoint SoundUnit(const sSoundPoint& a)
{
    const double length = a.Length();
    // Dividing by a zero length would give NaN, which would spread through the weights of
    // _UpdateGroupPosition.
    return length > 0.0 ? sSoundPoint{{a.v[0] / length, a.v[1] / length, a.v[2] / length}} : a;
}
} // namespace

cVYRAudioSoundManager::cVYRAudioSoundManager()
{
    mByHandle.reserve(100);
    // A single point makes the curve flat, so the level factor is 1024 / 1024 = 1 for any number
    // of copies until tuning values are read.
    mCurve = {{0.0f, 1024.0f}};
}

cVYRAudioSoundManager::~cVYRAudioSoundManager() = default;

cIKWUnknown* cVYRAudioSoundManager::Create()
{
    return static_cast<cISndEventHandler*>(new cVYRAudioSoundManager());
}

bool cVYRAudioSoundManager::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each interface needs its own cast, because the address of a base can differ from that of the
    // object.
    if (iid == kVYRAudioSoundManagerIID || iid == 1)
        *out = this;
    else if (iid == kSndEventHandlerIID)
        *out = static_cast<cISndEventHandler*>(this);
    else if (iid == kSndUpdatableIID)
        *out = static_cast<cISndUpdatable*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAudioSoundManager::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRAudioSoundManager::Release()
{
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

// Life cycle

bool cVYRAudioSoundManager::Init()
{
    if (mbInitialised)
        return true;
    if (!KWGetSystemService(kSndEventServiceID, kSndEventServiceIID, mpEvents))
        return false;
    if (!KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, mpSupport))
    {
        mpEvents.Reset();
        return false;
    }
    // Read before the handler is registered, so the first event already finds the caps and the
    // curve in place.
    _ReadTuningValues();
    mpEvents->AddEventHandler(this);
    mpEvents->AddUpdateClient(this, kPeriodicGroup);
    if (cIKWMessageServer* messages = SoundMessageServer())
        for (Uint32 type : kSoundManagerMessages)
            messages->AddTarget(this, type);
    bool on = false;
    const Uint32 level = _PreferredLevel(on);
    {
        // The service's clock reads the master level on its own thread.
        cPXCriticalSectionLock hold(*mpEvents->GetLock());
        mMasterLevel = level;
    }
    mbInitialised = true;
    return true;
}

bool cVYRAudioSoundManager::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Stopping is itself an event that comes back to HandleEvent, so it has to precede the removal
    // of the handler and the release of the service.
    StopAllSounds(true);
    mpEvents->StopAllSounds();
    if (cIKWMessageServer* messages = SoundMessageServer())
        for (std::size_t i = std::size(kSoundManagerMessages); i-- > 0;)
            messages->RemoveTarget(this, kSoundManagerMessages[i]);
    mpEvents->RemoveUpdateClient(this);
    mpEvents->RemoveEventHandler(this);
    mpEvents.Reset();
    mpSupport.Reset();
    mbInitialised = false;
    return true;
}

bool cVYRAudioSoundManager::_ReadTuningValues()
{
    // Defaults come first, so a missing exemplar leaves caps of 3 and 10 and a flat curve; the
    // false result then does not keep Init from going on.
    mInstanceCap = 3;
    mOneShotCap = 10;
    mThirdValue = 30;
    mCurve = {{0.0f, 1024.0f}};
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    if (!resources || !resources->GetResource(
                          cKWPersistResourceKey(kKWExemplarType, kTuningGroup, kTuningInstance),
                          kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
        return false;
    const cIKWPropertyHolder* set = exemplar->GetPropertySet();
    std::vector<Float32> points;
    // The values are pairs of copy count and level. Fewer than two keep the flat curve, and an odd
    // one at the end is left out: five values make two points.
    if (GetPropertyFloat32Array(set, kCurveProperty, points) && points.size() >= 2)
    {
        mCurve.clear();
        for (std::size_t i = 0; i + 1 < points.size(); i += 2)
            mCurve.emplace_back(points[i], points[i + 1]);
    }
    GetPropertyUint32(set, kInstanceCapProperty, mInstanceCap);
    GetPropertyUint32(set, kOneShotCapProperty, mOneShotCap);
    GetPropertyUint32(set, kThirdValueProperty, mThirdValue);
    return true;
}

Uint32 cVYRAudioSoundManager::_PreferredLevel(bool& on)
{
    // Sound switched off and a missing application or preferences all give level 0; on tells these
    // from a level that is set to 0.
    on = false;
    cIKWUnknown* application = KWGetApplication();
    cIVYRApp* app = nullptr;
    if (!application || !KWQuery(application, kVYRAppIID, &app))
        return 0;
    // The main routine owns the application for the whole run.
    app->Release();
    const cVYRPreferences* preferences = app->GetPreferences();
    if (!preferences)
        return 0;
    on = preferences->GetEffectSoundsOn();
    return on ? preferences->GetEffectSoundLevel() : 0;
}

// Public operations

bool cVYRAudioSoundManager::_Send(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4)
{
    // Returns true once the event has been dispatched, which says nothing of whether a sound was
    // found or started.
    if (!mpEvents)
        return false;
    cISndEventMessage* raw = nullptr;
    if (!mpEvents->CreateEvent(eventId, kSndEventMessageIID, reinterpret_cast<void**>(&raw), d1, d2,
                               d3, d4) ||
        !raw)
        return false;
    cKWRefPtr<cISndEventMessage> event;
    // The smart pointer takes over the raw pointer from CreateEvent, so the event is released when
    // the function ends.
    event.Attach(raw);
    mpEvents->DispatchEvent(event.get());
    return true;
}

bool cVYRAudioSoundManager::SetMasterVolume(Uint32 level)
{
    return _Send(kSndEventSetMasterVolume, level);
}

bool cVYRAudioSoundManager::StartSound(Uint32 soundId, Uint32 handle)
{
    return _Send(kSndEventStartSound, soundId, handle);
}

bool cVYRAudioSoundManager::SetSoundPosition(Uint32 handle, Float32 x, Float32 y, Float32 z)
{
    // Event data are 32-bit words, so positions lose their fraction. HandleEvent turns the words
    // back by way of Sint32, which restores negative ones.
    return _Send(kSndEventSetPosition, handle, Uint32(SoundWhole(x)), Uint32(SoundWhole(y)),
                 Uint32(SoundWhole(z)));
}

bool cVYRAudioSoundManager::UpdateSounds()
{
    return _Send(kSndEventUpdateSounds);
}

bool cVYRAudioSoundManager::StopAllSounds(bool atOnce)
{
    return _Send(kSndEventStopAllSounds, atOnce ? 1 : 0);
}

bool cVYRAudioSoundManager::SetAppFocus(bool gained)
{
    return _Send(kSndEventAppFocus, gained ? 1 : 0);
}

const cVYRAudioSoundManager::sRecord* cVYRAudioSoundManager::FindRecord(Uint32 handle) const
{
    // The pointer leads into the list and stays good until that record is stopped.
    const auto found = mByHandle.find(handle);
    return found == mByHandle.end() ? nullptr : &*found->second;
}

// Events

bool cVYRAudioSoundManager::HandleEvent(cISndEventMessage* event)
{
    if (!event)
        return false;
    cIKWMessage* message = event->GetMessage();
    // Data are counted from 1. An event without a message reads as zeros, so for those cases it
    // acts on handle 0 or level 0.
    const auto word = [message](Uint32 index) { return message ? message->GetData(index) : 0; };
    switch (event->GetEventID())
    {
        case kSndEventStartSound:
        case kSndEventPlayInterfaceSound:
            if (!message)
                return false;
            // The third word is optional; without it the sound has no flags and does not follow
            // the pause.
            _Start(word(1), word(2), message->HasData(3) ? word(3) : 0);
            return true;
        case kSndEventStopSound:
        case kSndEventStopInterfaceSound:
            _Stop(word(1), word(2) != 0);
            return true;
        case kSndEventSetLevel:
            _SetLevel(word(1), Sint32(word(2)));
            return true;
        case kSndEventSetPosition:
        {
            const Float32 position[3] = {Float32(Sint32(word(2))), Float32(Sint32(word(3))),
                                         Float32(Sint32(word(4)))};
            _SetPosition(word(1), position);
            return true;
        }
        case kSndEventSetMasterVolume:
            // Stored before the update, because _WriteLevel takes the master level from here. The
            // false result does not mean failure: the stop-all and focus events are carried out
            // and return it as well.
            mMasterLevel = word(1);
            _UpdateAll();
            return false;
        case kSndEventUpdateSounds:
            _UpdateAll();
            return true;
        case kSndEventStopAllSounds:
            _StopAll(word(1) != 0);
            return false;
        case kSndEventAppFocus:
            _Focus(word(1) != 0);
            return false;
        case kSndEventRestartSound:
            _Restart(word(1));
            return true;
        case kSndEventEnumSounds:
        {
            cKWRefPtr<cIVYRSoundVisitor> visitor;
            if (!message || !message->GetObject(1, kVYRSoundVisitorIID, visitor.AsPPVoid()))
                return false;
            for (const sRecord& record : mSounds)
                if (!visitor->Visit(record.soundId, record.handle))
                    break;
            return true;
        }
        default:
            return false;
    }
}

cVYRAudioSoundManager::tRecords::iterator cVYRAudioSoundManager::_Find(Uint32 handle)
{
    // The map holds list iterators, which stay valid while other records come and go.
    const auto found = mByHandle.find(handle);
    return found == mByHandle.end() ? mSounds.end() : found->second;
}

bool cVYRAudioSoundManager::_Loops(const sRecord& record) const
{
    return record.voice && record.voice->GetRegister(kVoiceLooping) != 0;
}

// The listener is taken off before a stop that this class makes itself, so that the stop is not
// reported back as an end and the record removed twice or too soon. A sound without the notify
// interface is skipped; Update notices its end instead.
void cVYRAudioSoundManager::_AttachDone(sRecord& record, bool attach)
{
    cKWRefPtr<cISndNotify> notify;
    if (record.sound && record.sound->QueryInterface(kSndNotifyIID, notify.AsPPVoid()))
    {
        if (attach)
            notify->SetEndListener(this);
        else
            notify->ClearEndListener();
    }
}

bool cVYRAudioSoundManager::_Start(Uint32 soundId, Uint32 handle, Uint32 flags)
{
    // A handle names one record at a time: the old sound is cut off before the new one takes the
    // handle over.
    if (handle != 0 && _Find(handle) != mSounds.end())
        _Stop(handle, true);

    // The repeat guard and the caps look at the copies of this sound already playing.
    // The list is in start order: the last copy is the latest.
    const sRecord* last = nullptr;
    Uint32 copies = 0;
    for (const sRecord& record : mSounds)
        if (record.soundId == soundId)
        {
            last = &record;
            ++copies;
        }
    // With the latest copy started at clock 1000, a start at 1049 is refused and one at 1050 goes
    // on to the caps. Looping sounds are exempt.
    if (last && !_Loops(*last) && mClock - last->startTime < kRepeatGuardMs)
        return false;
    // The caps apply from the second copy on: the first copy of a sound starts even when
    // mOneShotCount has reached its cap. With an instance cap of 3, the fourth copy is refused.
    if (copies > 0 && !_Loops(*last) && (mOneShotCount >= mOneShotCap || copies >= mInstanceCap))
        return false;

    cKWRefPtr<cISndSound> sound;
    cKWRefPtr<cISndRegisters> voice;
    if (!mpSupport || !mpSupport->CreateSound(soundId, 0, 0, kSndSoundIID, sound.AsPPVoid()) ||
        !sound || !sound->QueryInterface(kSndRegistersIID, voice.AsPPVoid()))
        return false;
    // The caller may pass 0 when it does not need to address the sound later; the record still
    // needs a handle of its own.
    if (handle == 0)
        handle = NewAudioHandle();

    sRecord fresh;
    fresh.soundId = soundId;
    fresh.handle = handle;
    fresh.sound = sound;
    fresh.voice = voice;
    fresh.startTime = mClock;
    if (flags & 1)
        fresh.flags |= kFollowsPause;
    fresh.innerRange = Float32(Uint32(voice->GetRegister(kVoiceRadius))) * 0.01f * 100.0f;
    // At this distance or beyond, _ApplyRange holds a looping 3D sound.
    fresh.outerRange = fresh.innerRange * 4.0f;
    // OnSoundEnded gets only the sound object and finds the record by this register.
    voice->SetRegister(kVoiceHandle, handle, true);
    cKWRefPtr<cISndTrack> track;
    fresh.plain = !sound->QueryInterface(kSndTrackIID, track.AsPPVoid());
    // A sample ignores the levels it is started with; it plays at its fade level.
    if (fresh.plain)
        voice->SetRegister(kVoiceFade, mMasterLevel, true);

    // The leader is the first record of the sound that has no parent; later copies of a looping
    // sound become its children.
    sRecord* leader = nullptr;
    for (sRecord& record : mSounds)
        if (record.soundId == soundId && !record.parent)
        {
            leader = &record;
            break;
        }
    const bool loops = voice->GetRegister(kVoiceLooping) != 0;
    // Appending keeps the list in start order. Records do not move in a list, which the parent and
    // children pointers rely on.
    const auto at = mSounds.insert(mSounds.end(), std::move(fresh));
    sRecord& record = *at;
    _AttachDone(record, true);
    if (leader && _Loops(*leader))
    {
        // A second copy of a looping sound is heard through the first one's voice.
        record.parent = leader;
        leader->children.push_back(&record);
    }
    else
    {
        voice->SetRegister(kVoicePlayState, kVoiceStarting, true);
        if (!sound->PlayWithParameters(handle, mMasterLevel, kStartPan, 0))
        {
            // Counters and handle map are not touched yet, so removing the listener and the record
            // undoes the whole start.
            _AttachDone(record, false);
            mSounds.erase(at);
            return false;
        }
        // Children of a looping sound are in neither count, as they play no voice of their own;
        // _Stop counts down by the same rule.
        if (loops)
            ++mLoopLeaderCount;
        else
            ++mOneShotCount;
    }
    ++mRecordCount;
    mByHandle[handle] = at;

    if (copies > 0 && !loops)
    {
        // The curve is read at the number of copies that were playing before this one, and all
        // copies, the new one included, get the result. A curve value of 512 halves each of them.
        const Float32 factor = SoundCurveAt(mCurve, Float32(copies)) / 1024.0f;
        for (sRecord& other : mSounds)
            if (other.soundId == soundId)
            {
                other.levelFactor = factor;
                _WriteLevel(other);
            }
    }
    // Comes last because a hold needs the finished record. A sound that follows the pause and
    // starts during one is held right here.
    _ApplyPause(record);
    return true;
}

// Ends one record. A leader with children hands its voice to the first child, so the sound goes
// on; otherwise the sound is stopped if it is playing and the counters fall. Unknown handles give
// false.
bool cVYRAudioSoundManager::_Stop(Uint32 handle, bool atOnce)
{
    const auto at = _Find(handle);
    if (at == mSounds.end())
        return false;
    sRecord& record = *at;
    mByHandle.erase(handle);
    --mRecordCount;
    if (!record.children.empty())
    {
        // The first child goes on with the voice, without a gap.
        sRecord* heir = record.children.front();
        // With leader A and children B and C, B becomes the leader with C as its child. The number
        // of leaders stays the same, so mLoopLeaderCount is not changed.
        heir->children.assign(record.children.begin() + 1, record.children.end());
        for (sRecord* child : heir->children)
            child->parent = heir;
        heir->parent = nullptr;
        _AttachDone(record, false);
        heir->sound = record.sound;
        heir->voice = record.voice;
        heir->plain = record.plain;
        heir->holdCount = record.holdCount;
        // The voice still carries the old leader's handle. It is rewritten before the listener
        // goes back on, so that an end is matched to the heir.
        heir->voice->SetRegister(kVoiceHandle, heir->handle, true);
        _AttachDone(*heir, true);
        // The group has lost a member, so its weighed place is worked out again.
        _WritePosition(*heir);
    }
    else
    {
        _AttachDone(record, false);
        // Read before the record goes, since the counters below depend on it.
        const bool loops = _Loops(record);
        if (!record.parent && record.sound && record.sound->IsPlaying())
        {
            // Without atOnce, a looping sound is asked to stop while a one-shot is not told to
            // stop at all.
            if (atOnce)
                record.sound->StopNow();
            else if (loops)
                record.sound->Stop();
        }
        if (!loops)
            --mOneShotCount;
        else if (!record.parent)
            --mLoopLeaderCount;
    }
    if (record.parent)
    {
        auto& siblings = record.parent->children;
        // The parent must forget the pointer before the record is erased, or it would point to
        // freed memory.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &record), siblings.end());
    }
    // Last, because record refers to this element.
    mSounds.erase(at);
    return true;
}

void cVYRAudioSoundManager::_StopAll(bool atOnce)
{
    // Each pass removes the front record, so leaders pass their voice down until the last child
    // goes. The break prevents an endless loop should a handle not be found.
    while (!mSounds.empty())
        if (!_Stop(mSounds.front().handle, atOnce))
            break;
}

void cVYRAudioSoundManager::_WriteLevel(sRecord& record)
{
    if (!record.voice)
        return;
    if (record.plain)
        record.voice->SetRegister(kVoiceFade, mMasterLevel, false);
    // The copy factor is applied only here, and record.level keeps the value as it was set: level
    // 800 with factor 0.5 writes 400.
    record.voice->SetRegister(kVoiceLevel,
                              Uint32(SoundWhole(double(record.level) * record.levelFactor)), false);
}

// Gives the place from which a sound is heard and the direction of view: the camera for the
// 3DEffect module, the listener for the 3D module. Any other module, or a missing camera or
// listener, gives false. The direction is not scaled to length 1.
bool cVYRAudioSoundManager::_Reference(const sRecord& record, Float32 (&point)[3],
                                       Float32 (&direction)[3]) const
{
    const Sint32 module = record.voice ? record.voice->GetRegister(kVoiceModule) : 0;
    const Float32* from = nullptr;
    const Float32* to = nullptr;
    Float32 eye[3] = {};
    Float32 at[3] = {};
    if (module == kModule3DEffect)
    {
        const cVYRViewTransform* view = VYRGetCurrentViewTransform();
        if (!view)
            return false;
        eye[0] = view->eye.x, eye[1] = view->eye.y, eye[2] = view->eye.z;
        at[0] = view->lookAt.x, at[1] = view->lookAt.y, at[2] = view->lookAt.z;
        from = eye;
        to = at;
    }
    else if (module == kModule3D)
    {
        const cVYRAudioListener* listener = SoundListener();
        if (!listener)
            return false;
        from = listener->GetPosition();
        to = listener->GetLookAt();
    }
    else
        return false;
    for (Uint32 i = 0; i < 3; ++i)
    {
        point[i] = from[i];
        direction[i] = to[i] - from[i];
    }
    return true;
}

// Works out one place for a leader and its children as a weighed mean of their positions, in which
// louder members and those closer to the axis of view count for more. Without a reference point
// groupPosition keeps its last value.
void cVYRAudioSoundManager::_UpdateGroupPosition(sRecord& record)
{
    Float32 reference[3];
    Float32 look[3];
    if (!_Reference(record, reference, look))
        return;
    const sSoundPoint p = SoundPointOf(reference);
    const sSoundPoint d = SoundUnit(SoundPointOf(look));
    std::vector<const sRecord*> members = {&record};
    members.insert(members.end(), record.children.begin(), record.children.end());
    const sRecord* nearest = nullptr;
    double nearestDistance = 0.0;
    const sRecord* decisive = nullptr;
    double sum = 0.0;
    sSoundPoint weighed;
    for (const sRecord* member : members)
    {
        const sSoundPoint v = SoundMinus(SoundPointOf(member->position), p);
        const double r = v.Length();
        if (!nearest || r < nearestDistance)
        {
            nearest = member;
            nearestDistance = r;
        }
        // The cosine of the angle between the axis and the member, without its sign, so a member
        // straight behind counts like one straight ahead.
        const double c = r > 0.0 ? std::fabs(v.Dot(d)) / r : 1.0;
        // A member at the reference point or on the view's axis would weigh without bound:
        // it decides the place alone.
        if (!(c < 1.0))
        {
            decisive = member;
            break;
        }
        const Sint32 level = member->voice ? member->voice->GetRegister(kVoiceLevel) : 0;
        // The weight is level / 1024 * c / (1 - c). At level 1024, c = 0.5 weighs 1 and c = 0.8
        // weighs 4, while a member at a right angle to the axis weighs nothing.
        const double w = (level / 1024.0) * (1.0 / (1.0 - c)) * c;
        sum += w;
        for (Uint32 i = 0; i < 3; ++i)
            weighed.v[i] += w * member->position[i];
    }
    sSoundPoint g;
    if (decisive)
        g = SoundPointOf(decisive->position);
    else if (sum > 0.0 && std::isfinite(sum))
    {
        for (Uint32 i = 0; i < 3; ++i)
            g.v[i] = weighed.v[i] / sum;
        const sSoundPoint away = SoundUnit(SoundMinus(g, p));
        const double cg = std::fabs(away.Dot(d));
        const double cn =
            std::fabs(SoundUnit(SoundMinus(SoundPointOf(nearest->position), p)).Dot(d));
        // The mean can lie closer to the axis than the nearest member does. It is then pushed away
        // from the reference point by the nearest member's distance beyond innerRange: 300 with an
        // inner range of 100 gives 200, and anything within the inner range gives 0.
        if (cg > cn)
        {
            const double shift =
                std::max<double>(nearestDistance, record.innerRange) - record.innerRange;
            for (Uint32 i = 0; i < 3; ++i)
                g.v[i] += away.v[i] * shift;
        }
    }
    else
        g = SoundPointOf(record.position);
    // An overflow in the sums must not reach the registers, so such a coordinate falls back to the
    // leader's own.
    for (Uint32 i = 0; i < 3; ++i)
        record.groupPosition[i] = std::isfinite(g.v[i]) ? Float32(g.v[i]) : record.position[i];
}

void cVYRAudioSoundManager::_ApplyRange(sRecord& record)
{
    // One-shots are left alone, since a release starts a sound again instead of resuming it.
    // Children have no playing voice to hold.
    if (record.parent || !record.voice || !_Loops(record))
        return;
    const Sint32 module = record.voice->GetRegister(kVoiceModule);
    if (module == kModule2D || module == kModule3DEffect)
        return;
    const cVYRAudioListener* listener = SoundListener();
    if (!listener)
        return;
    const Float32* at = record.children.empty() ? record.position : record.groupPosition;
    const double distance =
        SoundMinus(SoundPointOf(at), SoundPointOf(listener->GetPosition())).Length();
    const bool out = distance >= record.outerRange;
    // The flag makes leaving the range add a single hold, however often this runs, and coming back
    // take off exactly that one. Holds for other reasons remain.
    if (out && !(record.flags & kHeldOutOfRange))
    {
        record.flags |= kHeldOutOfRange;
        _Hold(record, false);
    }
    else if (!out && (record.flags & kHeldOutOfRange))
    {
        record.flags &= ~kHeldOutOfRange;
        _Release(record);
    }
}

// Keeps the pause hold in step with the simulator, with a flag that pairs each hold with one
// release. Without a city or a simulator the game counts as not paused, so a record held for the
// pause is released.
void cVYRAudioSoundManager::_ApplyPause(sRecord& record)
{
    bool paused = false;
    cIVYRCity* city = VYRGetCity();
    // The city's simulator slot holds its simulator.
    if (const auto* simulator =
            static_cast<const cIVYRSimulator*>(city ? city->GetSimulator() : nullptr))
        paused = simulator->IsPaused();
    const bool follows = (record.flags & kFollowsPause) != 0;
    if (follows && paused && !(record.flags & kHeldPaused))
    {
        record.flags |= kHeldPaused;
        _Hold(record, false);
    }
    else if ((record.flags & kHeldPaused) && (!paused || !follows))
    {
        record.flags &= ~kHeldPaused;
        _Release(record);
    }
}

void cVYRAudioSoundManager::_WritePosition(sRecord& record)
{
    // A leader's voice is placed for its whole group, which has to be worked out first; any other
    // record uses its own position.
    if (!record.children.empty())
        _UpdateGroupPosition(record);
    const Float32* position = record.children.empty() ? record.position : record.groupPosition;
    if (record.voice)
        for (Uint32 i = 0; i < 3; ++i)
            record.voice->SetRegister(kVoicePositionX + i, Uint32(SoundWhole(position[i])), false);
}

bool cVYRAudioSoundManager::_SetLevel(Uint32 handle, Sint32 level)
{
    const auto at = _Find(handle);
    if (at == mSounds.end())
        return false;
    at->level = level;
    // Written before the position: the group's weights read the level registers of its members,
    // children included, so a new level can shift the group's place.
    _WriteLevel(*at);
    if (!at->children.empty())
        _WritePosition(*at);
    else if (at->parent)
        _WritePosition(*at->parent);
    at->flags |= kLevelSet;
    return true;
}

bool cVYRAudioSoundManager::_SetPosition(Uint32 handle, const Float32 position[3])
{
    const auto at = _Find(handle);
    if (at == mSounds.end())
        return false;
    for (Uint32 i = 0; i < 3; ++i)
        at->position[i] = position[i];
    // A child writes to its own voice, which is not playing; what is heard changes through the
    // parent's voice, updated next.
    _WritePosition(*at);
    if (at->parent)
        _WritePosition(*at->parent);
    // Returns at once for a child. Its leader's range is checked again by _UpdateAll.
    _ApplyRange(*at);
    at->flags |= kPositionSet;
    return true;
}

void cVYRAudioSoundManager::_UpdateAll()
{
    // Runs when the listener, pause or master level changes. Levels come first because group
    // places depend on them. A record without parent or children keeps its position registers, as
    // its place does not depend on the listener.
    for (sRecord& record : mSounds)
    {
        _WriteLevel(record);
        if (!record.children.empty() || record.parent)
            _WritePosition(record);
        _ApplyRange(record);
        _ApplyPause(record);
    }
}

Uint32 cVYRAudioSoundManager::_Hold(sRecord& record, bool now)
{
    // Holds are counted, and only the first one stops the sound. A sound that is both paused and
    // out of range has a count of 2, so ending the pause leaves it silent until it is in range
    // again.
    if (++record.holdCount == 1 && !record.parent)
    {
        // Removed before the stop, or the stop would be reported as an end and OnSoundEnded could
        // drop the record.
        _AttachDone(record, false);
        if (record.sound)
            now ? record.sound->StopNow() : record.sound->Stop();
    }
    return record.holdCount;
}

Uint32 cVYRAudioSoundManager::_Release(sRecord& record)
{
    // Happens when focus returns to a sound that was started after it was lost: it has no hold to
    // give back.
    if (record.holdCount == 0)
        return 0;
    if (--record.holdCount == 0 && !record.parent && record.sound)
    {
        // The last release starts the sound anew from its beginning. Place and level are written
        // after the play call, which is given the plain level without the copy factor.
        _AttachDone(record, true);
        _ResetSound(record);
        record.voice->SetRegister(kVoicePlayState, kVoiceStarting, true);
        record.sound->PlayWithParameters(record.handle, Uint32(record.level), kStartPan, 0);
        _WritePosition(record);
        _WriteLevel(record);
    }
    return record.holdCount;
}

void cVYRAudioSoundManager::_Focus(bool gained)
{
    if (!mpEvents)
        return;
    for (sRecord& record : mSounds)
        gained ? _Release(record) : _Hold(record, true);
    bool on = false;
    const Uint32 level = _PreferredLevel(on);
    // Losing focus and sound switched off both give 0. It goes out as an event, so mMasterLevel is
    // set in HandleEvent like any other change.
    if (on && gained)
        SetMasterVolume(level);
    else
        SetMasterVolume(0);
    if (gained)
        mRefreshCountdown = kRefreshUpdates;
}

void cVYRAudioSoundManager::_ResetSound(sRecord& record)
{
    // Only a sound that runs a program has anything to reset: a sample starts from its start.
    cKWRefPtr<cISndTrack> track;
    if (record.sound && record.sound->QueryInterface(kSndTrackIID, track.AsPPVoid()))
        track->ClearRegisters();
}

bool cVYRAudioSoundManager::_Restart(Uint32 handle)
{
    const auto at = _Find(handle);
    if (at == mSounds.end() || !at->sound)
        return false;
    _ResetSound(*at);
    if (at->voice)
        at->voice->SetRegister(kVoiceLevel, Uint32(at->voice->GetRegister(kVoiceLevel)), false);
    return true;
}

bool cVYRAudioSoundManager::Update(Uint32 elapsedMs)
{
    // The clock moves only here, so starts between two updates carry the same time and fall under
    // the repeat guard.
    mClock += elapsedMs;
    if (mRefreshCountdown != 0)
    {
        // Counts 50 down to 0 over 50 updates after focus returns. In each one the volume is set
        // to 0 and back, so it ends as it was; children are skipped because they do not play.
        mRefreshCountdown = std::min(mRefreshCountdown, kRefreshUpdates) - 1;
        for (sRecord& record : mSounds)
            if (record.sound && !record.parent)
            {
                const Uint32 level = record.sound->GetVolume();
                record.sound->SetVolume(0);
                record.sound->SetVolume(level);
            }
    }
    // A sound object that cannot tell when it is done is forgotten once it has played out, so
    // that its copies do not count against the caps for ever.
    std::vector<Uint32> done;
    // Handles are collected first, since _Stop erases from the list being walked. A held sound is
    // not playing either but is to return, so it is passed over.
    for (sRecord& record : mSounds)
        if (!record.parent && record.holdCount == 0 && record.sound && !_Loops(record) &&
            !record.sound->IsPlaying())
        {
            cKWRefPtr<cISndNotify> notify;
            if (!record.sound->QueryInterface(kSndNotifyIID, notify.AsPPVoid()))
                done.push_back(record.handle);
        }
    for (Uint32 handle : done)
        _Stop(handle, true);
    return true;
}

void cVYRAudioSoundManager::OnSoundEnded(cISndSound* sound)
{
    if (!mpEvents)
        return;
    // The output's thread tells of the end; the records belong to the service's lock.
    cPXCriticalSectionLock hold(*mpEvents->GetLock());
    cKWRefPtr<cISndRegisters> voice;
    if (!sound || !sound->QueryInterface(kSndRegistersIID, voice.AsPPVoid()))
        return;
    // Read under the lock, because _Stop rewrites this register when a voice passes to an heir.
    const Uint32 handle = Uint32(voice->GetRegister(kVoiceHandle));
    // A held sound was stopped by its hold, whose release starts it again. A track tells of
    // every stop, its end listener kept: that is no end, and the record stays.
    const auto at = _Find(handle);
    if (at != mSounds.end() && at->holdCount > 0)
        return;
    // A record that is already gone is no trouble: _Stop finds no such handle and returns false.
    _Stop(handle, true);
}

// Messages

bool cVYRAudioSoundManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return false;
    // Most messages turn into events of this class, so their work is done in HandleEvent and not
    // here.
    switch (message->GetType())
    {
        case kMessagePostAppInit:
            return true;
        case kMessagePreAppShutdown:
        case kMessagePreCityShutdown:
            // The false asks for a stop without cutting off: looping sounds get a plain stop and
            // one-shots are not told to stop.
            return StopAllSounds(false);
        case kMessageZurSpeedChange:
        case kMessageZurPauseChange:
        case kMessageListenerPosChanged:
            // Pause, speed and listener all feed into _UpdateAll, which checks holds and group
            // places for each record.
            return UpdateSounds();
        case kMessageTypeAppGainLoseFocus:
            return SetAppFocus(message->GetData(1) != 0);
        case kMessageExemplarChanged:
        {
            if (!mpEvents)
                return _ReadTuningValues();
            // The service's thread reads the caps while it delivers events.
            cPXCriticalSectionLock hold(*mpEvents->GetLock());
            return _ReadTuningValues();
        }
        default:
            return false;
    }
}
