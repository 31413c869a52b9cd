#include "framework/cKWCallbackClient.h"

#include "framework/KWSystemServices.h"

cKWCallbackClient::~cKWCallbackClient()
{
    Stop();
}

bool cKWCallbackClient::SetCallback(tCallback callback, void* context)
{
    std::lock_guard lock(mLock);
    mpCallback = callback;
    mpContext = context;
    return true;
}

bool cKWCallbackClient::Start(Uint32 periodMs, cIKWUnknown* keepAlive)
{
    return _Start(periodMs, keepAlive, true);
}

bool cKWCallbackClient::StartOnce(Uint32 delayMs, cIKWUnknown* keepAlive)
{
    return _Start(delayMs, keepAlive, false);
}

bool cKWCallbackClient::_Start(Uint32 periodMs, cIKWUnknown* keepAlive, bool repeat)
{
    cKWRefPtr<cIKWCallbackServer> server(GetCallbackServer());
    std::lock_guard lock(mLock);
    if (mbRunning || !mpCallback || !server)
        return false;
    const Uint32 period = periodMs != 0 ? periodMs : mPeriod;
    // Running first, so that a call that comes at once finds the client started.
    mbRunning = true;
    mbRepeat = repeat;
    if (!server->Register(this, period, repeat, mThread == eThread::kMain))
    {
        mbRunning = false;
        return false;
    }
    mPeriod = period;
    mpKeepAlive = keepAlive;
    mpServer = server;
    return true;
}

bool cKWCallbackClient::Stop()
{
    cKWRefPtr<cIKWUnknown> keepAlive;
    cKWRefPtr<cIKWCallbackServer> server;
    {
        std::lock_guard lock(mLock);
        mbRunning = false;
        keepAlive.Attach(mpKeepAlive.Detach());
        server.Attach(mpServer.Detach());
    }
    // Outside the lock: the server waits for a call under way, which takes the lock.
    if (server)
        server->Unregister(this);
    return true;
}

bool cKWCallbackClient::IsRunning() const
{
    std::lock_guard lock(mLock);
    return mbRunning;
}

bool cKWCallbackClient::SetPeriod(Uint32 periodMs)
{
    std::lock_guard lock(mLock);
    if (periodMs == 0)
        return true;
    mPeriod = periodMs;
    return !mbRunning || !mpServer ||
           mpServer->Register(this, mPeriod, mbRepeat, mThread == eThread::kMain);
}

Uint32 cKWCallbackClient::GetPeriod() const
{
    std::lock_guard lock(mLock);
    return mPeriod;
}

bool cKWCallbackClient::SetTimerSetting(Uint32 value)
{
    cIKWCallbackServer* server = GetCallbackServer();
    return server && server->SetTimerResolution(value);
}

Uint32 cKWCallbackClient::GetTimerSetting() const
{
    const cIKWCallbackServer* server = GetCallbackServer();
    return server ? server->GetTimerResolution() : 0;
}

cIKWCallbackServer* cKWCallbackClient::GetCallbackServer()
{
    return KWGetCachedService<cIKWCallbackServer, kKWCallbackSysServiceID, kKWCallbackServerIID>();
}

void cKWCallbackClient::OnCallbackDue()
{
    tCallback callback;
    void* context;
    // A one-shot call lets go of its hold only after the call, and last: the release may end
    // the owner, and this client with it. The server stays held, so that a Stop still waits
    // for this call to end.
    cKWRefPtr<cIKWUnknown> keepAlive;
    {
        std::lock_guard lock(mLock);
        if (!mbRunning)
            return;
        callback = mpCallback;
        context = mpContext;
        if (!mbRepeat)
        {
            mbRunning = false;
            keepAlive.Attach(mpKeepAlive.Detach());
        }
    }
    if (callback)
        callback(context);
}
