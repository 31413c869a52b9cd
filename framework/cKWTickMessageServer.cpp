/*
 * Ties the message server to the framework's tick list: it joins and leaves that list, and each
 * tick drains the queue.
 */
#include "framework/cKWTickMessageServer.h"

#include "framework/cKWFrameWork.h"

cKWTickMessageServer::cKWTickMessageServer()
    : cKWMessageServer(kKWTickMessageServerSysServiceID, kKWTickMessageServerPriority)
{
}

bool cKWTickMessageServer::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWTickMessageServerIID)
        return cKWMessageServer::QueryInterface(iid, out);
    *out = static_cast<cIKWTickMessageServer*>(this);
    AddRef();
    return true;
}

bool cKWTickMessageServer::OnIdle(Uint32)
{
    // Leaves the queue alone, because draining belongs to OnTick.
    return true;
}

bool cKWTickMessageServer::OnTick(Uint32)
{
    // Passes the largest Uint32, so the message limit is no practical bound.
    ProcessQueue(0xffffffffu);
    return true;
}

bool cKWTickMessageServer::_JoinFrameWorkList()
{
    cKWFrameWork* frameWork = KWFrameWork();
    return frameWork && frameWork->AddTickService(this);
}

void cKWTickMessageServer::_LeaveFrameWorkList()
{
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveTickService(this);
}
