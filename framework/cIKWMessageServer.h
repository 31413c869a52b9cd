#pragma once

#include "framework/KWFrameWorkIDs.h"

class cIKWMessage;
class cIKWMessageTarget;

// The message server. Targets register for one message type, or for type 0 to hear every
// message. Send delivers at once, first to the targets of the message's type and then to those
// of type 0; Post queues the message for the server's next run. Registrations made while a
// delivery runs take effect after it. Every operation is safe from any thread.
class cIKWMessageServer : public cIKWUnknown
{
public:
    // The service id of the default message server.
    static constexpr Uint32 kDefaultSysServiceID = kKWMessageServerSysServiceID;

    // True once every target has been called; false only for null.
    virtual bool Send(cIKWMessage* message) = 0;
    // Queues the message with a reference, urgent ones at the front; false only for null.
    virtual bool Post(cIKWMessage* message, bool urgent) = 0;
    // A target is registered once per type. False only for null.
    virtual bool AddTarget(cIKWMessageTarget* target, Uint32 type) = 0;
    // Removing a registration that does not exist changes nothing. False only for null.
    virtual bool RemoveTarget(cIKWMessageTarget* target, Uint32 type) = 0;
    // Queues the pair, both referenced, for delivery to that target alone on the next run.
    virtual bool PostToTarget(cIKWMessage* message, cIKWMessageTarget* target) = 0;
    // Delivers at most maxMessages of what was queued when the call began (a message posted
    // meanwhile waits for the next run); answers how many were delivered.
    virtual Uint32 ProcessQueue(Uint32 maxMessages) = 0;
    virtual Uint32 GetQueueLength() const = 0;

    bool MessageSend(cIKWMessage* message) { return Send(message); }
    bool MessagePost(cIKWMessage* message, bool urgent) { return Post(message, urgent); }
    bool MessagePostDelayed(cIKWMessage* message, cIKWMessageTarget* target)
    {
        return PostToTarget(message, target);
    }
    bool AddNotification(cIKWMessageTarget* target, Uint32 type) { return AddTarget(target, type); }
    bool RemoveNotification(cIKWMessageTarget* target, Uint32 type)
    {
        return RemoveTarget(target, type);
    }
};
