/*
 * Holds the composition and candidate records and the plain server that owns them, along with the
 * helper by which windows subscribe to its notifications. A back end derived from the server
 * changes the records' stores, calls RefreshView so that the raw pointers match, and then calls
 * Announce, which sends the record's address to the receivers. Init and Shutdown go through the
 * virtual SetActive, so a derived back end connects and disconnects with them.
 */
#include "ui/ime/cKWIMEServer.h"

#include "framework/KWFrameWorkIDs.h"
#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWLanguageManager.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWTickMessageServer.h"
#include "framework/cIKWWinMsgTarget.h"
#include "ui/window/KWWin.h"

// Has to run after each change to the stores, as a vector that grows may move its data and leave
// the old pointers dangling. Attributes can be null while text is not.
void KWIMECompositionState::RefreshView()
{
    if (textStore.empty())
    {
        text = nullptr;
        attributes = nullptr;
        length = 0;
        return;
    }
    text = textStore.data();
    attributes = attributeStore.empty() ? nullptr : attributeStore.data();
    length = static_cast<Uint32>(textStore.size());
}

void KWIMECompositionState::Clear()
{
    textStore.clear();
    attributeStore.clear();
    resultReady = 0;
    RefreshView();
}

// Ends each string with a zero before taking its address, because push_back may move the data. A
// string 0x3042 becomes 0x3042, 0 and an empty one just 0; a second call adds no further zero. An
// empty list gives null and a count of 0.
void KWIMECandidateList::RefreshView()
{
    pointerStore.clear();
    for (std::vector<Uint16>& string : stringStore)
    {
        if (string.empty() || string.back() != 0)
            string.push_back(0);
        pointerStore.push_back(string.data());
    }
    strings = pointerStore.empty() ? nullptr : pointerStore.data();
    count = static_cast<Uint32>(pointerStore.size());
}

// The selection, the language and the open byte keep their values.
void KWIMECandidateList::Clear()
{
    stringStore.clear();
    RefreshView();
}

bool GetIMEServer(cKWRefPtr<cIKWIMEServer>& out)
{
    return KWGetSystemService(kKWIMEServerDefaultServiceID, kKWIMEServerIID, out);
}

cKWIMEServer::cKWIMEServer()
    : cKWSystemService(kKWIMEServerDefaultServiceID, kKWIMEServerServicePriority)
{
    // Without a language manager both records keep language 0.
    if (cIKWLanguageManager* languages = KWGetCachedLanguageManager())
        mComposition.language = mCandidates.language = languages->GetCurrentLanguage();
}

cKWIMEServer::~cKWIMEServer() = default;

bool cKWIMEServer::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kKWUnknownIID || iid == kKWIMEServerIID)
    {
        *out = static_cast<cIKWIMEServer*>(this);
        AddRef();
        return true;
    }
    if (iid == kKWSystemServiceIID)
    {
        *out = static_cast<cIKWSystemService*>(this);
        AddRef();
        return true;
    }
    // The out pointer is left untouched for an unknown interface.
    return false;
}

bool cKWIMEServer::Init()
{
    if (mbInitialized)
        return true;
    mbInitialized = true;
    GetNotificationService(mpNotifications);
    GetMessageServer(mpMessageServer);
    // The field starts set, so the first Init connects a derived back end here.
    if (mbActive)
    {
        // An override may return early when the state does not change, so the field is cleared
        // first to make the call below a real change.
        mbActive = false;
        static_cast<cIKWIMEServer*>(this)->SetActive(true);
    }
    return true;
}

bool cKWIMEServer::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    // Released before the switch-off, so anything a back end announces while disconnecting goes
    // nowhere. Afterwards the server is inactive, and a later Init does not activate it by itself;
    // the proxy's Init does that with its own SetActive call.
    mpNotifications.Reset();
    mpMessageServer.Reset();
    static_cast<cIKWIMEServer*>(this)->SetActive(false);
    return true;
}

bool cKWIMEServer::SetCompositionString(const Uint16* text, Uint32 length)
{
    if (!text || length == 0)
        mComposition.textStore.clear();
    else
        mComposition.textStore.assign(text, text + length);
    return true;
}

// Only checks the index and leaves the selection alone: with five candidates 4 is accepted and 5
// refused.
bool cKWIMEServer::SelectCandidate(Uint32 index)
{
    return index < mCandidates.stringStore.size();
}

void cKWIMEServer::Announce(Uint32 type, const void* record, std::uintptr_t word2)
{
    if (!mpNotifications)
        return;
    KWTickMessage message;
    message.type = type;
    // Receivers get the address of the live record, not a copy, so they see its state at the
    // moment of sending.
    message.data1 = reinterpret_cast<std::uintptr_t>(record);
    message.data2 = word2;
    mpNotifications->Send(&message);
}

void KWIMEFollowMessages(KWWin& window, std::span<const Uint32> types, bool follow)
{
    cIKWTickMessageServer* server = KWGetCachedTickMessageServer();
    cIKWWinMsgTarget* target = nullptr;
    // The qualified call bypasses overrides in derived windows, so KWWin's own target is used for
    // following and for stopping alike.
    if (!server ||
        !window.KWWin::QueryInterface(kKWWinMsgTargetIID, reinterpret_cast<void**>(&target)))
        return;
    for (Uint32 type : types)
    {
        if (follow)
            server->AddTarget(target, type);
        else
            server->RemoveTarget(target, type);
    }
    // Balances the reference that QueryInterface added; both early exits are taken without holding
    // one.
    target->Release();
}
