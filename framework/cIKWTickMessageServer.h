#pragma once

#include "framework/KWFrameWorkIDs.h"

struct KWTickMessage;
class cIKWMessage;
class cIKWMessageTarget;
class cIKWWinMsgTarget;

// The second message server, drained on every framework tick. It carries message objects to
// message targets exactly as the message server does, and plain records (KWTickMessage) to
// record targets: a record reaches the record targets of its type, then those of type 0.
class cIKWTickMessageServer : public cIKWUnknown
{
public:
    virtual bool Send(cIKWMessage* message) = 0;
    virtual bool Post(cIKWMessage* message, bool urgent) = 0;
    virtual bool AddTarget(cIKWMessageTarget* target, Uint32 type) = 0;
    virtual bool RemoveTarget(cIKWMessageTarget* target, Uint32 type) = 0;
    virtual bool PostToTarget(cIKWMessage* message, cIKWMessageTarget* target) = 0;
    virtual Uint32 ProcessQueue(Uint32 maxMessages) = 0;
    virtual Uint32 GetQueueLength() const = 0;

    // Delivers the record at once on the calling thread, in registration order; the record
    // targets may write into it. False only for null.
    virtual bool Send(KWTickMessage* record) = 0;
    // Queues a copy of the record.
    virtual bool Post(const KWTickMessage& record, bool urgent) = 0;
    virtual bool AddTarget(cIKWWinMsgTarget* target, Uint32 type) = 0;
    virtual bool RemoveTarget(cIKWWinMsgTarget* target, Uint32 type) = 0;

    bool MessageSend(cIKWMessage* message) { return Send(message); }
    bool MessagePost(cIKWMessage* message, bool urgent) { return Post(message, urgent); }
    bool MessagePost(const KWTickMessage& record, bool urgent) { return Post(record, urgent); }
    bool AddNotification(cIKWMessageTarget* target, Uint32 type) { return AddTarget(target, type); }
    bool AddNotification(cIKWWinMsgTarget* target, Uint32 type) { return AddTarget(target, type); }
    bool RemoveNotification(cIKWMessageTarget* target, Uint32 type)
    {
        return RemoveTarget(target, type);
    }
    bool RemoveNotification(cIKWWinMsgTarget* target, Uint32 type)
    {
        return RemoveTarget(target, type);
    }
};
