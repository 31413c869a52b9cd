#pragma once

#include "web/net/cPXSocket.h"

// A TCP socket with its connection state: connect, listen, accept, send and receive. Lengths are
// in/out: the buffer's size in, the bytes moved out; "would block" answers true with length 0.
class cPXStreamSocket : public cPXSocket
{
public:
    enum eState : Uint32
    {
        kStateClosed = 0,
        kStateConnected = 2,
        kStateListening = 3,
        kStateShutDown = 4,
    };

    cPXStreamSocket();

    bool Close() override;
    bool Shutdown(Sint32 how) override;
    bool OnSocketMessage(cIKWMessage* message) override;

    virtual bool CheckAlive();
    virtual bool Listen(Sint32 backlog);
    virtual bool CloseHandle();
    virtual bool ConnectTo(const cPXSocketAddress& address, bool& connected, Uint32 timeout);
    virtual bool Connect(bool& connected, Uint32 timeout);
    virtual Uint32 GetState() const;
    virtual bool Accept(tHandle& handle, cPXSocketAddress& address, bool& accepted);
    virtual bool AcceptInto(cPXStreamSocket& socket, bool& accepted);
    virtual bool Receive(void* buffer, Uint32& length);
    virtual bool Peek(void* buffer, Uint32& length);
    virtual bool Send(const void* buffer, Uint32& length, Uint32 flags);
    virtual bool ReceiveOutOfBand(void* buffer, Uint32& length);
    virtual bool SendOutOfBand(const void* buffer, Uint32& length, Uint32 flags);

private:
    bool _Receive(void* buffer, Uint32& length, Uint32 flags);

    Uint32 mState = kStateClosed;
};
