/*
 * Delivers sound events to handlers, drives the periodic update of registered clients and copies
 * listener settings to the outputs. Send calls run the handlers at once on the calling thread;
 * Post calls fill mpQueue, which Update drains on a timer tick. Init builds the queue, companions
 * and timer, and Shutdown takes them down in a fixed order. Handlers and clients changed from
 * inside a walk are parked, and depth counters tell when the outermost walk has ended. Where
 * mServiceLock is needed with another lock it is taken first; locks are entered again by the same
 * thread, so they must be re-entrant.
 */
#include "audio/engine/cSndEventService.h"

#include "audio/cISndEventHandler.h"
#include "audio/cISndGroupTable.h"
#include "audio/cISndOutput.h"
#include "audio/cISndRegisterSetManager.h"
#include "audio/cISndSound.h"
#include "audio/cISndUpdatable.h"
#include "audio/engine/cSndEventMessage.h"
#include "audio/engine/cSndGroupTable.h"
#include "audio/engine/cSndRegisterSetManager.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWFileSystemService.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCallbackClient.h"
#include "framework/cKWMessageQueue.h"

#include <algorithm>
#include <cctype>

namespace
{
constexpr Uint32 kSndEventUpdatePeriodMs = 20;
// Tested with a strict greater-than: on exact 20 ms ticks the slow clients run on the 13th, at 260
// ms.
constexpr Uint32 kSndEventSlowPeriodMs = 250;
// The callback client's timer server setting the service asks for.
constexpr Uint32 kSndEventTimerSetting = 4;

// Timer reading of the last update, shared by the whole process.
std::atomic<Uint32> gLastUpdateMs{0};

// Raises a depth counter for the life of the scope.
class cSndEventDepth
{
public:
    // A value above 0 in mDispatchDepth or mUpdateDepth tells the add and remove calls that a list
    // is being walked. Nested scopes add up, so only the outermost one brings the counter back to
    // 0.
    explicit cSndEventDepth(std::atomic<Uint32>& depth) : mDepth(depth) { ++mDepth; }
    ~cSndEventDepth() { --mDepth; }
    cSndEventDepth(const cSndEventDepth&) = delete;
    cSndEventDepth& operator=(const cSndEventDepth&) = delete;

private:
    std::atomic<Uint32>& mDepth;
};

// Removes at most one entry, which is enough because AddEventHandler and AddUpdateClient take an
// item out before they put it in. An item that is not listed is ignored.
template <typename tList, typename T>
void SndEventRemoveFirst(tList& list, T* item)
{
    const auto found = std::find_if(list.begin(), list.end(),
                                    [item](const auto& held) { return held.get() == item; });
    if (found != list.end())
        list.erase(found);
}

// Leaves both arguments alone when the service or the directory is missing, so Init can try again.
void SndEventTakeDataDirectory(cPXString& out, bool& set)
{
    cIKWFileSystemService* files = KWGetCachedFileSystemService();
    cPXString directory;
    if (files && files->GetDataDirectory(directory))
    {
        out = directory;
        set = true;
    }
}
} // namespace

Uint32 SndEventUpdateElapsed(Uint32 nowMs)
{
    // The exchange stores the new reading and fetches the old one in a single step. Readings of
    // 1000 and then 1020 give 20; a following 5 gives 0 instead of a wrapped difference, and
    // becomes the new base.
    const Uint32 last = gLastUpdateMs.exchange(nowMs);
    return nowMs >= last ? nowMs - last : 0;
}

cSndEventService::cSndEventService()
{
    SndEventTakeDataDirectory(mDataDirectory, mbDataDirectorySet);
}

cSndEventService::~cSndEventService()
{
    // The callback carries a bare pointer to this service, so it must not run once the members
    // start to go.
    if (mpUpdateCallback)
        mpUpdateCallback->Stop();
}

bool cSndEventService::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The bases lie at different addresses, so each id needs its own cast before the pointer
    // becomes void*. An unknown id leaves out untouched and adds no reference.
    switch (iid)
    {
        case kKWUnknownIID:
        case kSndEventServiceIID:
            *out = static_cast<cISndEventService*>(this);
            break;
        case kKWSystemServiceIID:
            *out = static_cast<cIKWSystemService*>(this);
            break;
        case kKWMessageTargetIID:
            *out = static_cast<cIKWMessageTarget*>(this);
            break;
        case kSndListenerIID:
            *out = static_cast<cISndListener*>(this);
            break;
        case kSndListenerPropsIID:
            *out = static_cast<cISndListenerProps*>(this);
            break;
        case kSndOutputControlIID:
            *out = static_cast<cISndOutputControl*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cSndEventService::AddRef()
{
    return mRefCount.fetch_add(1) + 1;
}

Uint32 cSndEventService::Release()
{
    const Uint32 previous = mRefCount.fetch_sub(1);
    if (previous > 1)
        return previous - 1;
    delete this;
    return 0;
}

// Events

cKWRefPtr<cISndEventMessage> cSndEventService::_MakeEvent(Uint32 eventId, cIKWUnknown* object,
                                                          Uint32 slot)
{
    cISndEventMessage* raw = nullptr;
    // The four zeros go through SetData, so HasData answers true for words 1 to 4 even if the
    // caller never fills them.
    if (!CreateEvent(eventId, kSndEventMessageIID, reinterpret_cast<void**>(&raw), 0, 0, 0, 0))
        return {};
    cKWRefPtr<cISndEventMessage> event;
    // Attach takes over the reference that CreateEvent handed out; counting it a second time would
    // leak the event.
    event.Attach(raw);
    // The WithObject calls use slot 1 and the Full calls slot 2. HasObject reports slot 1 only, so
    // an object in slot 2 is found just by asking GetObject for it.
    if (slot != 0)
        event->GetMessage()->SetObject(slot, object);
    return event;
}

bool cSndEventService::_Send(cISndEventMessage* event)
{
    return event && DispatchEvent(event);
}

bool cSndEventService::_Post(cISndEventMessage* event)
{
    return event && PostEvent(event);
}

bool cSndEventService::SendEventWithObject(Uint32 eventId, cIKWUnknown* object)
{
    cPXCriticalSectionLock hold(mServiceLock);
    // The temporary pointer lives to the end of the full expression, so the event outlasts its
    // dispatch. A failed _MakeEvent arrives in _Send as null and answers false.
    return _Send(_MakeEvent(eventId, object, 1).get());
}

bool cSndEventService::SendEventFull(Uint32 eventId, cIKWUnknown* object, Uint32 d1, Uint32 d2,
                                     Uint32 d3, Uint32 d4)
{
    cPXCriticalSectionLock hold(mServiceLock);
    cKWRefPtr<cISndEventMessage> event = _MakeEvent(eventId, object, 2);
    if (!event)
        return false;
    cIKWMessage* message = event->GetMessage();
    message->SetData(1, d1);
    message->SetData(2, d2);
    message->SetData(3, d3);
    message->SetData(4, d4);
    return _Send(event.get());
}

bool cSndEventService::SendEventData(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4)
{
    cPXCriticalSectionLock hold(mServiceLock);
    cISndEventMessage* raw = nullptr;
    if (!CreateEvent(eventId, kSndEventMessageIID, reinterpret_cast<void**>(&raw), d1, d2, d3, d4))
        return false;
    cKWRefPtr<cISndEventMessage> event;
    event.Attach(raw);
    return _Send(event.get());
}

bool cSndEventService::DispatchEvent(cISndEventMessage* event)
{
    // Update already holds the service lock when queued events arrive here, so taking the two
    // locks the other way round could deadlock.
    cPXCriticalSectionLock service(mServiceLock);
    cPXCriticalSectionLock handlers(mHandlerLock);
    bool handled = false;
    {
        cSndEventDepth dispatching(mDispatchDepth);
        // The newest handler is asked first, since AddEventHandler puts entries at the front. The
        // first one to answer true ends the walk.
        for (const cKWRefPtr<cISndEventHandler>& handler : mHandlers)
            if (handler->HandleEvent(event))
            {
                handled = true;
                break;
            }
    }
    // Read after the scope above has lowered the counter. An event sent from inside a handler
    // takes it from 1 to 2 and back to 1, so only the outermost dispatch sees 0 and may change
    // mHandlers.
    if (mDispatchDepth == 0)
    {
        cSndEventDepth changing(mPendingChangeDepth);
        tHandlers additions;
        additions.swap(mPendingHandlerAdds);
        tHandlers removals;
        removals.swap(mPendingHandlerRemovals);
        // Additions go before removals, so a handler parked in both lists during one dispatch ends
        // up removed. With the depth at 0 these calls change mHandlers directly.
        for (const cKWRefPtr<cISndEventHandler>& handler : additions)
            AddEventHandler(handler.get());
        for (const cKWRefPtr<cISndEventHandler>& handler : removals)
            RemoveEventHandler(handler.get());
    }
    // Filled under mDeferredLock but destroyed on return, when that lock is gone. A destructor
    // that calls DeferRelease therefore adds to the member list, not to the vector being
    // destroyed. The service and handler locks are still held at that point.
    std::vector<cKWRefPtr<cIKWUnknown>> deferred;
    {
        cPXCriticalSectionLock hold(mDeferredLock);
        deferred.swap(mDeferredReleases);
    }
    return handled;
}

bool cSndEventService::PostEventWithObject(Uint32 eventId, cIKWUnknown* object)
{
    // Unlike the Send calls this takes no service lock, so a posting thread does not wait for the
    // one that Update holds.
    return _Post(_MakeEvent(eventId, object, 1).get());
}

bool cSndEventService::PostEventFull(Uint32 eventId, cIKWUnknown* object, Uint32 d1, Uint32 d2,
                                     Uint32 d3, Uint32 d4)
{
    cKWRefPtr<cISndEventMessage> event = _MakeEvent(eventId, object, 2);
    if (!event)
        return false;
    cIKWMessage* message = event->GetMessage();
    message->SetData(1, d1);
    message->SetData(2, d2);
    message->SetData(3, d3);
    message->SetData(4, d4);
    return _Post(event.get());
}

bool cSndEventService::PostEventData(Uint32 eventId, Uint32 d1, Uint32 d2, Uint32 d3, Uint32 d4)
{
    cISndEventMessage* raw = nullptr;
    if (!CreateEvent(eventId, kSndEventMessageIID, reinterpret_cast<void**>(&raw), d1, d2, d3, d4))
        return false;
    cKWRefPtr<cISndEventMessage> event;
    event.Attach(raw);
    return _Post(event.get());
}

bool cSndEventService::PostEvent(cISndEventMessage* event)
{
    // Before Init has made the queue the event is dropped.
    if (mpQueue && event)
        mpQueue->PushBack(event->GetMessage());
    // True also for a null or dropped event, so the answer does not prove that anything was
    // queued.
    return true;
}

bool cSndEventService::CreateEvent(Uint32 eventId, Uint32 iid, void** out, Uint32 d1, Uint32 d2,
                                   Uint32 d3, Uint32 d4)
{
    // The pointer raises the count from 0 to 1 and QueryInterface to 2; on return the caller's one
    // is left. If iid is refused the message is destroyed.
    cKWRefPtr<cSndEventMessage> message(new (std::nothrow) cSndEventMessage());
    if (!message)
        return false;
    message->GetEvent()->SetEventID(eventId);
    message->SetData(1, d1);
    message->SetData(2, d2);
    message->SetData(3, d3);
    message->SetData(4, d4);
    return message->QueryInterface(iid, out);
}

bool cSndEventService::CreateEmptyEvent(Uint32 iid, void** out)
{
    // No id and no data words are set, so HasEventID and HasData answer false until the caller
    // fills the event.
    cKWRefPtr<cSndEventMessage> message(new (std::nothrow) cSndEventMessage());
    return message && message->QueryInterface(iid, out);
}

bool cSndEventService::AddEventHandler(cISndEventHandler* handler)
{
    if (!handler)
        return true;
    cPXCriticalSectionLock hold(mHandlerLock);
    // Dispatch holds the same lock, so a depth above 0 means that this call comes from a handler
    // on the dispatching thread. Changing mHandlers now would disturb the walk above it, so the
    // request waits, with a reference on the handler.
    if (mDispatchDepth != 0)
    {
        mPendingHandlerAdds.emplace_back(handler);
        return true;
    }
    // Adding a handler again moves it to the front instead of listing it twice.
    SndEventRemoveFirst(mHandlers, handler);
    mHandlers.emplace_front(handler);
    return true;
}

bool cSndEventService::RemoveEventHandler(cISndEventHandler* handler)
{
    cPXCriticalSectionLock hold(mHandlerLock);
    if (mDispatchDepth != 0)
    {
        // Until the dispatch ends the handler stays listed and can still be asked about nested
        // events.
        mPendingHandlerRemovals.emplace_back(handler);
        return true;
    }
    SndEventRemoveFirst(mHandlers, handler);
    return true;
}

bool cSndEventService::DoMessage(cIKWMessage* message)
{
    // Queued events and those from the message server come through here. The Send calls go
    // straight to DispatchEvent, so the output test below does not apply to them.
    if (!message || message->GetType() != kSndEventMsgTypeStd)
        return false;
    cISndEventMessage* raw = nullptr;
    if (!message->QueryInterface(kSndEventMessageIID, reinterpret_cast<void**>(&raw)))
        return false;
    cKWRefPtr<cISndEventMessage> event;
    event.Attach(raw);
    // With no output nothing could be heard: the event is taken and dropped.
    if (GetOutputCount() == 0)
        return true;
    return DispatchEvent(event.get());
}

// Update clock

bool cSndEventService::Update(Uint32 elapsedMs)
{
    cPXCriticalSectionLock service(mServiceLock);
    // With sound off the queue is not touched, so posted events wait there.
    if (!mbSoundEnabled)
        return false;
    if (mpQueue)
    {
        cIKWMessage* message = nullptr;
        // Runs until the queue is empty, so an event that a handler posts during the drain is
        // handled in the same update.
        while (mpQueue->PopFront(&message))
        {
            cKWRefPtr<cIKWMessage> held;
            // PopFront hands over a reference, which held gives back after DoMessage.
            held.Attach(message);
            DoMessage(message);
        }
    }
    // Tested after the drain, so events still get through while the client walks are switched off.
    if (!mbUpdatesActive)
        return true;
    cPXCriticalSectionLock updates(mUpdateLock);
    {
        // Clients may add or remove clients from their Update; the raised depth parks those
        // requests until both walks are over.
        cSndEventDepth walking(mUpdateDepth);
        for (const cKWRefPtr<cISndUpdatable>& client : mFastClients)
            client->Update(elapsedMs);
        if (mSlowTimer.GetElapsedTime() > kSndEventSlowPeriodMs)
        {
            mSlowTimer.Start();
            // Slow clients get the same elapsedMs as the fast ones: the span of this one update,
            // not the time since their own last turn.
            for (const cKWRefPtr<cISndUpdatable>& client : mSlowClients)
                client->Update(elapsedMs);
        }
    }
    if (mUpdateDepth == 0)
        _ApplyPendingClients();
    return true;
}

void cSndEventService::_ApplyPendingClients()
{
    // Callers hold mUpdateLock and have seen a depth of 0, so the calls below change the lists
    // directly. Swapping first keeps new requests apart from the ones being applied.
    tUpdatables removals;
    removals.swap(mPendingRemovals);
    tUpdatables fast;
    fast.swap(mPendingFast);
    tUpdatables slow;
    slow.swap(mPendingSlow);
    // Removals go first, the reverse of the order for handlers: a client both removed and added
    // during one walk stays registered. One added to both groups ends up slow, because the later
    // add takes it out of the fast list.
    for (const cKWRefPtr<cISndUpdatable>& client : removals)
        RemoveUpdateClient(client.get());
    for (const cKWRefPtr<cISndUpdatable>& client : fast)
        AddUpdateClient(client.get(), kSndFastUpdateGroup);
    for (const cKWRefPtr<cISndUpdatable>& client : slow)
        AddUpdateClient(client.get(), kSndSlowUpdateGroup);
}

bool cSndEventService::AddUpdateClient(cISndUpdatable* client, Uint32 group)
{
    if (!client)
        return true;
    cPXCriticalSectionLock hold(mUpdateLock);
    // A group other than kSndFastUpdateGroup counts as slow.
    const bool fast = group == kSndFastUpdateGroup;
    if (mUpdateDepth != 0)
    {
        (fast ? mPendingFast : mPendingSlow).emplace_back(client);
        return true;
    }
    // Taking the client out of both lists first keeps it registered once, in one group. Adding it
    // again moves it to the end.
    SndEventRemoveFirst(mFastClients, client);
    SndEventRemoveFirst(mSlowClients, client);
    (fast ? mFastClients : mSlowClients).emplace_back(client);
    return true;
}

bool cSndEventService::RemoveUpdateClient(cISndUpdatable* client)
{
    // Shutdown walks the lists without raising mUpdateDepth, so an erase made from a sound's Stop
    // would cut into that walk. It clears the lists itself afterwards.
    if (mbShuttingDown)
        return true;
    cPXCriticalSectionLock hold(mUpdateLock);
    if (mUpdateDepth != 0)
    {
        mPendingRemovals.emplace_back(client);
        return true;
    }
    SndEventRemoveFirst(mFastClients, client);
    SndEventRemoveFirst(mSlowClients, client);
    return true;
}

bool cSndEventService::VisitUpdateClients(tClientVisitor visitor, std::uintptr_t a,
                                          std::uintptr_t b)
{
    cPXCriticalSectionLock hold(mUpdateLock);
    bool answer = true;
    {
        // Raised so that a visitor may add or remove clients; the changes are applied once the
        // walks are over.
        cSndEventDepth walking(mUpdateDepth);
        for (const cKWRefPtr<cISndUpdatable>& client : mFastClients)
            if (!(answer = visitor(client.get(), a, b)))
                break;
        for (const cKWRefPtr<cISndUpdatable>& client : mSlowClients)
            if (!(answer = visitor(client.get(), a, b)))
                break;
    }
    if (mUpdateDepth == 0)
        _ApplyPendingClients();
    return answer;
}

bool cSndEventService::SetActive()
{
    mbUpdatesActive = true;
    return true;
}

bool cSndEventService::ClearActive()
{
    // Takes no lock and waits for nothing: a client walk already under way runs to its end, and
    // the next Update sees the flag.
    mbUpdatesActive = false;
    return true;
}

void cSndEventService::StopAllSounds()
{
    // Declared outside the lock scope so that these references go last. A sound that loses its
    // list entry below is then not destroyed while the two locks are held.
    std::vector<cKWRefPtr<cISndSound>> sounds;
    {
        cPXCriticalSectionLock service(mServiceLock);
        cPXCriticalSectionLock updates(mUpdateLock);
        {
            cSndEventDepth walking(mUpdateDepth);
            for (const tUpdatables* list : {&mFastClients, &mSlowClients})
                for (const cKWRefPtr<cISndUpdatable>& client : *list)
                {
                    cISndSound* sound = nullptr;
                    if (KWQuery(client.get(), kSndSoundIID, &sound))
                    {
                        // The vector takes its own reference, so the one from KWQuery can go back
                        // at once.
                        sounds.emplace_back(sound);
                        sound->Release();
                    }
                }
            // The depth is still raised here, so a sound that unregisters itself in Stop only
            // parks its removal.
            for (const cKWRefPtr<cISndSound>& sound : sounds)
                sound->Stop();
        }
        if (mUpdateDepth == 0)
            _ApplyPendingClients();
    }
}

// Sound tags

namespace
{
// Reaches the visitor as an integer, because a visitor takes two uintptr_t values as its context.
// The found pointer carries no reference.
struct sSndEventTagSearch
{
    Uint32 tag;
    cISndSound* found;
};

bool SndEventMatchTag(cISndUpdatable* client, std::uintptr_t context, std::uintptr_t)
{
    sSndEventTagSearch& search = *reinterpret_cast<sSndEventTagSearch*>(context);
    cISndSound* sound = nullptr;
    // Clients that are not sounds are passed over and the visit goes on.
    if (!KWQuery(client, kSndSoundIID, &sound))
        return true;
    const bool match = sound->GetSoundId() == search.tag;
    if (match)
        search.found = sound;
    sound->Release();
    return !match;
}
} // namespace

bool cSndEventService::FindSoundByTag(Uint32 tag, Uint32 iid, void** out)
{
    sSndEventTagSearch search{tag, nullptr};
    // Held over both the visit and the query: the found pointer is uncounted, and the lock keeps
    // other threads from removing the client in between.
    cPXCriticalSectionLock hold(mUpdateLock);
    VisitUpdateClients(&SndEventMatchTag, reinterpret_cast<std::uintptr_t>(&search), 0);
    return search.found && search.found->QueryInterface(iid, out);
}

bool cSndEventService::HasSoundWithTag(Uint32 tag)
{
    sSndEventTagSearch search{tag, nullptr};
    VisitUpdateClients(&SndEventMatchTag, reinterpret_cast<std::uintptr_t>(&search), 0);
    // The pointer is compared with null but not followed, so no lock is needed after the visit.
    return search.found != nullptr;
}

// Configuration

void cSndEventService::SetDataDirectory(const cIKWString& directory)
{
    mDataDirectory.Copy(directory);
    // Keeps Init from replacing this directory with the one of the file system service.
    mbDataDirectorySet = true;
}

std::string cSndEventService::_NormalisedExtension(const cIKWString& extension)
{
    cPXString text;
    text.Copy(extension);
    text.MakeLower();
    // Trimmed before the dot test so that the dot stands in front: " .WAV " becomes "wav". Only
    // one dot is taken off, so "..wav" gives ".wav".
    text.Trim();
    std::string normal(text.c_str(), text.Strlen());
    if (!normal.empty() && normal.front() == '.')
        normal.erase(0, 1);
    return normal;
}

bool cSndEventService::SetDataSourceClassForExtension(const cIKWString& extension, Uint32 classId)
{
    const std::string key = _NormalisedExtension(extension);
    // An empty text or a lone dot leaves no key and is refused. An extension already present gets
    // the new class.
    if (key.empty())
        return false;
    mExtensions[key] = classId;
    return true;
}

bool cSndEventService::GetDataSourceClassForExtension(const cIKWString& extension, Uint32& classId)
{
    const auto found = mExtensions.find(_NormalisedExtension(extension));
    if (found == mExtensions.end())
        return false;
    classId = found->second;
    return true;
}

Uint32 cSndEventService::GetExtensionCount()
{
    return static_cast<Uint32>(mExtensions.size());
}

bool cSndEventService::GetExtensionClassAt(Uint32 index, Uint32& classId)
{
    if (index >= mExtensions.size())
        return false;
    // The index follows the map's iteration order, so adding an extension may change which entry
    // an index names.
    classId = std::next(mExtensions.begin(), index)->second;
    return true;
}

bool cSndEventService::GetExtensionAfter(Uint32 steps, cIKWString& extension)
{
    cPXString text;
    text.Copy(extension);
    // Looked up as given, without _NormalisedExtension, so the caller has to pass the stored form,
    // such as wav and not .WAV.
    auto found = mExtensions.find(std::string(text.c_str(), text.Strlen()));
    if (found == mExtensions.end())
        return false;
    // Where the map runs wav, xa, one step from wav gives xa, and two steps answer false with
    // extension unchanged. With 0 steps the same text comes back.
    for (Uint32 step = 0; step < steps; ++step)
        if (++found == mExtensions.end())
            return false;
    extension.FromChar(found->first.c_str(), static_cast<Uint32>(found->first.size()));
    return true;
}

// The argument is ignored; the outputs get the current mMasterVolume.
bool cSndEventService::RefreshMasterVolume(Uint32)
{
    cPXCriticalSectionLock hold(mOutputLock);
    for (const cKWRefPtr<cISndOutput>& output : mOutputs)
        output->ApplyMasterVolume(mMasterVolume);
    return true;
}

// Outputs

bool cSndEventService::AddOutput(cISndOutput* output)
{
    cPXCriticalSectionLock hold(mOutputLock);
    // HasOutput enters mOutputLock a second time. Null and repeated outputs are ignored and still
    // answered with true.
    if (output && !HasOutput(output))
        mOutputs.emplace_back(output);
    return true;
}

bool cSndEventService::RemoveOutput(cISndOutput* output)
{
    cPXCriticalSectionLock hold(mOutputLock);
    const auto found = std::find_if(mOutputs.begin(), mOutputs.end(),
                                    [output](const auto& held) { return held.get() == output; });
    if (found == mOutputs.end())
        return false;
    mOutputs.erase(found);
    return true;
}

bool cSndEventService::HasOutput(cISndOutput* output)
{
    cPXCriticalSectionLock hold(mOutputLock);
    return std::any_of(mOutputs.begin(), mOutputs.end(),
                       [output](const auto& held) { return held.get() == output; });
}

Uint32 cSndEventService::GetOutputCount()
{
    cPXCriticalSectionLock hold(mOutputLock);
    return static_cast<Uint32>(mOutputs.size());
}

template <typename T, typename tWork>
bool cSndEventService::_ForwardToOutputs(Uint32 iid, tWork&& work)
{
    cPXCriticalSectionLock hold(mOutputLock);
    cSndEventDepth forwarding(mOutputDepth);
    bool all = true;
    for (const cKWRefPtr<cISndOutput>& output : mOutputs)
    {
        T* face = nullptr;
        // An output without the asked interface is skipped and does not count as a failure. With
        // no outputs at all the answer is true.
        if (!KWQuery(output.get(), iid, &face))
            continue;
        // The call stands on the left so that it runs even after an earlier output has failed;
        // with the operands swapped, the first false would end the forwarding.
        all = work(face) && all;
        face->Release();
    }
    return all;
}

// Listener

void cSndEventService::CommitDeferred()
{
    _ForwardToOutputs<cISndListener>(kSndListenerIID,
                                     [](cISndListener* listener)
                                     {
                                         listener->CommitDeferred();
                                         return true;
                                     });
}

void cSndEventService::GetPosition(float& x, float& y, float& z)
{
    x = mPosition[0];
    y = mPosition[1];
    z = mPosition[2];
}

bool cSndEventService::SetPosition(float x, float y, float z)
{
    // Stored before forwarding, so GetPosition answers even with no outputs. What the outputs
    // return is ignored, here and in the other listener setters.
    mPosition[0] = x;
    mPosition[1] = y;
    mPosition[2] = z;
    _ForwardToOutputs<cISndListener>(kSndListenerIID, [&](cISndListener* listener)
                                     { return listener->SetPosition(x, y, z); });
    return true;
}

void cSndEventService::GetOrientation(float& frontX, float& frontY, float& frontZ, float& topX,
                                      float& topY, float& topZ)
{
    frontX = mFront[0];
    frontY = mFront[1];
    frontZ = mFront[2];
    topX = mTop[0];
    topY = mTop[1];
    topZ = mTop[2];
}

bool cSndEventService::SetOrientation(float frontX, float frontY, float frontZ, float topX,
                                      float topY, float topZ)
{
    mFront[0] = frontX;
    mFront[1] = frontY;
    mFront[2] = frontZ;
    mTop[0] = topX;
    mTop[1] = topY;
    mTop[2] = topZ;
    _ForwardToOutputs<cISndListener>(
        kSndListenerIID, [&](cISndListener* listener)
        { return listener->SetOrientation(frontX, frontY, frontZ, topX, topY, topZ); });
    return true;
}

void cSndEventService::GetVelocity(float& x, float& y, float& z)
{
    x = mVelocity[0];
    y = mVelocity[1];
    z = mVelocity[2];
}

bool cSndEventService::SetVelocity(float x, float y, float z)
{
    mVelocity[0] = x;
    mVelocity[1] = y;
    mVelocity[2] = z;
    // Velocity goes through the props interface, while position and orientation go through
    // kSndListenerIID. An output that offers only one of them gets only that part.
    _ForwardToOutputs<cISndListenerProps>(kSndListenerPropsIID, [&](cISndListenerProps* props)
                                          { return props->SetVelocity(x, y, z); });
    return true;
}

void cSndEventService::GetAll(float& positionX, float& positionY, float& positionZ,
                              float& velocityX, float& velocityY, float& velocityZ, float& frontX,
                              float& frontY, float& frontZ, float& topX, float& topY, float& topZ)
{
    GetPosition(positionX, positionY, positionZ);
    GetVelocity(velocityX, velocityY, velocityZ);
    GetOrientation(frontX, frontY, frontZ, topX, topY, topZ);
}

bool cSndEventService::SetAll(float positionX, float positionY, float positionZ, float velocityX,
                              float velocityY, float velocityZ, float frontX, float frontY,
                              float frontZ, float topX, float topY, float topZ)
{
    // Entries 0 to 2 are the position, 3 to 5 the velocity, 6 to 8 the front and 9 to 11 the top
    // vector.
    const float values[12] = {positionX, positionY, positionZ, velocityX, velocityY, velocityZ,
                              frontX,    frontY,    frontZ,    topX,      topY,      topZ};
    std::copy(values, values + 3, mPosition);
    std::copy(values + 3, values + 6, mVelocity);
    std::copy(values + 6, values + 9, mFront);
    std::copy(values + 9, values + 12, mTop);
    _ForwardToOutputs<cISndListenerProps>(
        kSndListenerPropsIID,
        [&](cISndListenerProps* props)
        {
            return props->SetAll(positionX, positionY, positionZ, velocityX, velocityY, velocityZ,
                                 frontX, frontY, frontZ, topX, topY, topZ);
        });
    return true;
}

bool cSndEventService::SetDopplerFactor(float factor)
{
    mDopplerFactor = factor;
    _ForwardToOutputs<cISndListenerProps>(kSndListenerPropsIID, [&](cISndListenerProps* props)
                                          { return props->SetDopplerFactor(factor); });
    return true;
}

bool cSndEventService::SetRolloffFactor(float factor)
{
    mRolloffFactor = factor;
    _ForwardToOutputs<cISndListenerProps>(kSndListenerPropsIID, [&](cISndListenerProps* props)
                                          { return props->SetRolloffFactor(factor); });
    return true;
}

bool cSndEventService::SetDistanceFactor(float factor)
{
    mDistanceFactor = factor;
    _ForwardToOutputs<cISndListenerProps>(kSndListenerPropsIID, [&](cISndListenerProps* props)
                                          { return props->SetDistanceFactor(factor); });
    return true;
}

bool cSndEventService::Control(Uint32 a, float b, Uint32 c, Uint32 d, Uint32 e)
{
    // Unlike the listener setters this passes the result on: one output answering false makes it
    // false, though the others are still called.
    return _ForwardToOutputs<cISndOutputControl>(kSndOutputControlIID,
                                                 [&](cISndOutputControl* control)
                                                 { return control->Control(a, b, c, d, e); });
}

bool cSndEventService::ControlAll(Uint32 a, Uint32 b, Uint32 c, Uint32 d)
{
    return _ForwardToOutputs<cISndOutputControl>(kSndOutputControlIID,
                                                 [&](cISndOutputControl* control)
                                                 { return control->ControlAll(a, b, c, d); });
}

// Companions

cISndRegisterSetManager* cSndEventService::GetRegisterSetManagerRaw()
{
    cISndRegisterSetManager* manager = nullptr;
    // The reference added by the query is given back at once, so the caller gets a borrowed
    // pointer. It is backed only by mpRegisterSetManager, which is filled in Init and reset in
    // Shutdown.
    if (GetRegisterSetManager(&manager))
        mpRegisterSetManager->Release();
    return manager;
}

bool cSndEventService::GetRegisterSetManager(cISndRegisterSetManager** out)
{
    return mpRegisterSetManager && mpRegisterSetManager->QueryInterface(
                                       kSndRegisterSetManagerIID, reinterpret_cast<void**>(out));
}

cISndGroupTable* cSndEventService::GetGroupTableRaw()
{
    cISndGroupTable* table = nullptr;
    if (GetGroupTable(&table))
        mpGroupTable->Release();
    return table;
}

bool cSndEventService::GetGroupTable(cISndGroupTable** out)
{
    return mpGroupTable &&
           mpGroupTable->QueryInterface(kSndGroupTableIID, reinterpret_cast<void**>(out));
}

bool cSndEventService::DeferRelease(cIKWUnknown* object)
{
    cPXCriticalSectionLock hold(mDeferredLock);
    // The added reference keeps the object alive until a DispatchEvent finishes or Shutdown
    // empties the list.
    if (object)
        mDeferredReleases.emplace_back(object);
    return true;
}

Uint32 cSndEventService::GetUpdateTimerSetting()
{
    return mpUpdateCallback ? mpUpdateCallback->GetTimerSetting() : 0;
}

// Life cycle

void cSndEventService::_UpdateCallback(void* context)
{
    cSndEventService* service = static_cast<cSndEventService*>(context);
    // Without a frame timer the reading is 0, for which SndEventUpdateElapsed gives 0 whatever
    // came before.
    const Uint32 now = service->mpFrameTimer ? service->mpFrameTimer->GetElapsedTime() : 0;
    service->Update(SndEventUpdateElapsed(now));
}

namespace
{
cKWRefPtr<cIKWUnknown> SndEventCreateCompanion(Uint32 classId, Uint32 iid)
{
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    // Init stores an empty result as it is; the companion's getters then answer null or false.
    if (!com || !com->GetClassObject(classId, iid, &raw))
        return {};
    // Asked in its own interface so that a refusing class is not kept; held in the base.
    cIKWUnknown* object = static_cast<cIKWUnknown*>(raw);
    cKWRefPtr<cIKWUnknown> held;
    held.Attach(object);
    return held;
}
} // namespace

bool cSndEventService::Init()
{
    {
        cPXCriticalSectionLock hold(mServiceLock);
        // Second try, for a service constructed before the directory could be read. One that is
        // already set is kept.
        if (!mbDataDirectorySet)
            SndEventTakeDataDirectory(mDataDirectory, mbDataDirectorySet);
    }
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->AddTarget(this, kSndEventMsgTypeStd);
    // mbSoundEnabled is set from the timer's start, so a second Init while it is true builds
    // nothing twice. If Start fails it stays false and a later Init begins again.
    if (mb3DEnabled && !mbSoundEnabled)
    {
        mpQueue = std::make_unique<cKWMessageQueue>();
        mpRegisterSetManager =
            SndEventCreateCompanion(kSndRegisterSetManagerClassID, kSndRegisterSetManagerIID);
        mpGroupTable = SndEventCreateCompanion(kSndGroupTableClassID, kSndGroupTableIID);
        mpFrameTimer = std::make_unique<cPXTimer>(cPXTimer::kMilliseconds);
        mpFrameTimer->Start();
        // Sets the base to match the timer just started. With 5000 left from an earlier run, a
        // first tick at 20 would give 0 instead of 20.
        SndEventUpdateElapsed(0);
        mSlowTimer.Start();
        mpUpdateCallback.emplace();
        mpUpdateCallback->SetInterval(kSndEventUpdatePeriodMs);
        mpUpdateCallback->SetCallback(&_UpdateCallback, this);
        // Started once the queue, companions and timers exist, because ticks may come from here
        // on. Until mbSoundEnabled is set below, Update returns at once.
        const bool started = mpUpdateCallback->Start(kSndEventUpdatePeriodMs, nullptr);
        mpUpdateCallback->SetTimerSetting(kSndEventTimerSetting);
        mbSoundEnabled = started;
    }
    return true;
}

bool cSndEventService::Shutdown()
{
    mbShuttingDown = true;
    // Stopped before the service lock is taken: Stop waits for a call under way, and that call
    // may be waiting for the service lock in Update.
    if (mpUpdateCallback)
        mpUpdateCallback->Stop();
    {
        cPXCriticalSectionLock hold(mServiceLock);
        if (mpFrameTimer)
            mpFrameTimer->Stop();
    }
    // Done before the handlers are cleared, so that the server stops passing events to a service
    // being taken down.
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        messages->RemoveTarget(this, kSndEventMsgTypeStd);
    // The callback goes before the timer, because _UpdateCallback reads mpFrameTimer.
    mpUpdateCallback.reset();
    mpFrameTimer.reset();
    {
        cPXCriticalSectionLock hold(mHandlerLock);
        mHandlers.clear();
        mPendingHandlerAdds.clear();
        mPendingHandlerRemovals.clear();
    }
    {
        cPXCriticalSectionLock hold(mUpdateLock);
        // Sounds are stopped while the lists still hold them and before the outputs are let go
        // further down.
        for (const tUpdatables* list : {&mFastClients, &mSlowClients})
            for (const cKWRefPtr<cISndUpdatable>& client : *list)
            {
                cISndSound* sound = nullptr;
                if (KWQuery(client.get(), kSndSoundIID, &sound))
                {
                    sound->Stop();
                    sound->Release();
                }
            }
        mFastClients.clear();
        mSlowClients.clear();
        mPendingFast.clear();
        mPendingSlow.clear();
        mPendingRemovals.clear();
    }
    SetSoundEnabled(false);
    {
        cPXCriticalSectionLock hold(mOutputLock);
        mOutputs.clear();
    }
    mExtensions.clear();
    {
        cPXCriticalSectionLock hold(mDeferredLock);
        mDeferredReleases.clear();
    }
    // Pointers from GetRegisterSetManagerRaw and GetGroupTableRaw lose the reference behind them
    // here, so they must not be kept past Shutdown.
    mpRegisterSetManager.Reset();
    mpGroupTable.Reset();
    // From here on PostEvent finds no queue and drops what it is given.
    mpQueue.reset();
    return true;
}
