/*
 * Joins two bases that offer the same operations for different payloads. Calls with message
 * objects are forwarded to cKWMessageServer, and calls with plain records go to the inherited
 * record helpers. The overloads share their names, so the parameter types alone decide which path
 * a call takes.
 */
#pragma once

#include "framework/cIKWTickMessageServer.h"
#include "framework/cKWMessageServer.h"

// The tick message server: the message server's design, drained on the framework's tick list
// instead of its per-frame list, and carrying plain records besides message objects.
class cKWTickMessageServer : public cKWMessageServer, public cIKWTickMessageServer
{
public:
    cKWTickMessageServer();

    // Answers the tick server's id, the message server's id and the system service's ids.
    bool QueryInterface(Uint32 iid, void** out) override;
    // One override serves both bases, so a reference is counted in the same place whichever
    // interface pointer the caller holds.
    Uint32 AddRef() override { return cKWMessageServer::AddRef(); }
    Uint32 Release() override { return cKWMessageServer::Release(); }

    bool OnIdle(Uint32 passCount) override;
    bool OnTick(Uint32 tickCount) override;

    // The base name is needed here and in the forwards below: a plain Send(message) would pick
    // this override again and recurse without end.
    bool Send(cIKWMessage* message) override { return cKWMessageServer::Send(message); }
    bool Post(cIKWMessage* message, bool urgent) override
    {
        return cKWMessageServer::Post(message, urgent);
    }
    bool AddTarget(cIKWMessageTarget* target, Uint32 type) override
    {
        return cKWMessageServer::AddTarget(target, type);
    }
    bool RemoveTarget(cIKWMessageTarget* target, Uint32 type) override
    {
        return cKWMessageServer::RemoveTarget(target, type);
    }
    bool PostToTarget(cIKWMessage* message, cIKWMessageTarget* target) override
    {
        return cKWMessageServer::PostToTarget(message, target);
    }
    Uint32 ProcessQueue(Uint32 maxMessages) override
    {
        return cKWMessageServer::ProcessQueue(maxMessages);
    }
    Uint32 GetQueueLength() const override { return cKWMessageServer::GetQueueLength(); }

    bool Send(KWTickMessage* record) override { return _SendRecord(record); }
    bool Post(const KWTickMessage& record, bool urgent) override
    {
        return _PostRecord(record, urgent);
    }
    // A bare nullptr fits both AddTarget overloads and does not compile; the caller must give it a
    // target type.
    bool AddTarget(cIKWWinMsgTarget* target, Uint32 type) override
    {
        return _AddRecordTarget(target, type);
    }
    bool RemoveTarget(cIKWWinMsgTarget* target, Uint32 type) override
    {
        return _RemoveRecordTarget(target, type);
    }

    using cIKWTickMessageServer::AddNotification;
    using cIKWTickMessageServer::MessagePost;
    using cIKWTickMessageServer::MessageSend;
    using cIKWTickMessageServer::RemoveNotification;

protected:
    // Keep these two as a pair, so that the server leaves the same list it joined.
    bool _JoinFrameWorkList() override;
    void _LeaveFrameWorkList() override;
};
