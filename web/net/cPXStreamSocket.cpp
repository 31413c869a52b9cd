/*
 * Runs a stream socket over the PXSocket layer and keeps a connection state beside the handle. The
 * state moves in two ways: by the calls made here, and by the connect and close messages that
 * reach OnSocketMessage. Connecting, accepting and moving data record an error first and then read
 * its code, so that "would block" can be answered as success with nothing done yet. Callers must
 * therefore look at connected, accepted or length as well as the return value.
 */
#include "web/net/cPXStreamSocket.h"

#include "framework/cIKWMessage.h"
#include "platform/PXSocketLayer.h"

cPXStreamSocket::cPXStreamSocket()
{
    SetParameters(2, 1, 0);
}

bool cPXStreamSocket::Close()
{
    mState = kStateClosed;
    return cPXSocket::Close();
}

bool cPXStreamSocket::Shutdown(Sint32 how)
{
    mState = kStateShutDown;
    return cPXSocket::Shutdown(how);
}

bool cPXStreamSocket::OnSocketMessage(cIKWMessage* message)
{
    // A nonzero item 2 in a connect message means the attempt failed. Message types other than
    // these two leave the state as it is.
    if (message->GetType() == kPXSocketMessageConnect)
        mState = message->GetData(2) != 0 ? kStateClosed : kStateConnected;
    else if (message->GetType() == kPXSocketMessageClose)
        mState = kStateClosed;
    return true;
}

bool cPXStreamSocket::CheckAlive()
{
    if (mHandle == kNoHandle)
        return false;
    // Zero counts as alive too; only a negative result drops the handle.
    if (PXSocketWait(mHandle, 1, 0) >= 0)
        return true;
    _RecordError();
    mHandle = kNoHandle;
    mState = kStateClosed;
    return false;
}

bool cPXStreamSocket::Listen(Sint32 backlog)
{
    if (!PXSocketListen(mHandle, backlog))
    {
        _RecordError();
        return false;
    }
    mState = kStateListening;
    return true;
}

bool cPXStreamSocket::CloseHandle()
{
    if (mHandle == kNoHandle)
        return true;
    // The watch goes first, while mHandle still names the socket; once closed, the number may be
    // given to another one.
    _ForgetWatch();
    const bool closed = PXSocketClose(mHandle);
    mHandle = kNoHandle;
    if (!closed)
    {
        _RecordError();
        return false;
    }
    mState = kStateClosed;
    return true;
}

bool cPXStreamSocket::ConnectTo(const cPXSocketAddress& address, bool& connected, Uint32 timeout)
{
    SetPeerAddress(address);
    return Connect(connected, timeout);
}

bool cPXStreamSocket::Connect(bool& connected, Uint32 timeout)
{
    // The time-out is a non-blocking connect waited for: closing the handle from elsewhere would
    // not end a blocking one here, and its number could be reused meanwhile.
    bool handleClosed = false;
    connected = PXSocketConnect(mHandle, &mPeerAddress, timeout, &handleClosed);
    if (connected)
    {
        mState = kStateConnected;
        return true;
    }
    _RecordError();
    if (mError.GetCode() == kPXSocketErrorWouldBlock)
        _Rearm(kPXSocketEventConnect);
    // The layer reports through handleClosed that the handle is closed already, so the number is
    // dropped here without a second close.
    if (handleClosed)
    {
        _ForgetWatch();
        mHandle = kNoHandle;
        mbBound = false;
        mState = kStateClosed;
    }
    return mError.GetCode() == kPXSocketErrorWouldBlock;
}

Uint32 cPXStreamSocket::GetState() const
{
    return mState;
}

bool cPXStreamSocket::Accept(tHandle& handle, cPXSocketAddress& address, bool& accepted)
{
    handle = PXSocketAccept(mHandle, &address);
    accepted = handle != kNoHandle;
    _Rearm(kPXSocketEventAccept);
    if (accepted)
        return true;
    _RecordError();
    return mError.GetCode() == kPXSocketErrorWouldBlock;
}

bool cPXStreamSocket::AcceptInto(cPXStreamSocket& socket, bool& accepted)
{
    // Accept writes straight into the other socket, and puts kNoHandle there when nothing was
    // accepted, so pass one that holds no open handle.
    const bool result = Accept(socket.mHandle, socket.mPeerAddress, accepted);
    if (accepted)
    {
        socket.mState = kStateConnected;
        socket.SetParameters(mFamily, mType, mProtocol);
    }
    return result;
}

bool cPXStreamSocket::Receive(void* buffer, Uint32& length)
{
    // A zero length must stop here: _Receive takes a result of 0 bytes as the end of the
    // connection and would close the socket.
    if (length < 1)
        return false;
    return _Receive(buffer, length, 0);
}

bool cPXStreamSocket::Peek(void* buffer, Uint32& length)
{
    if (length == 0)
        return true;
    return _Receive(buffer, length, kPXSocketFlagPeek);
}

bool cPXStreamSocket::Send(const void* buffer, Uint32& length, Uint32 flags)
{
    if (length == 0)
        return true;
    const long sent = PXSocketSend(mHandle, buffer, length, flags);
    if (sent >= 0)
    {
        // The layer may take fewer bytes than offered: with 1000 asked and 600 taken, length
        // becomes 600 and the caller has 400 left to send.
        length = static_cast<Uint32>(sent);
        return true;
    }
    length = 0;
    _RecordError();
    if (mError.GetCode() == kPXSocketErrorWouldBlock)
        _Rearm(kPXSocketEventWrite);
    return mError.GetCode() == kPXSocketErrorWouldBlock || mError.GetCode() == 10036;
}

bool cPXStreamSocket::ReceiveOutOfBand(void* buffer, Uint32& length)
{
    if (length == 0)
        return true;
    return _Receive(buffer, length, kPXSocketFlagPeek | kPXSocketFlagOutOfBand);
}

bool cPXStreamSocket::SendOutOfBand(const void* buffer, Uint32& length, Uint32 flags)
{
    return Send(buffer, length, flags | kPXSocketFlagOutOfBand);
}

bool cPXStreamSocket::_Receive(void* buffer, Uint32& length, Uint32 flags)
{
    const long received = PXSocketReceive(mHandle, buffer, length, flags);
    _Rearm((flags & kPXSocketFlagOutOfBand) ? kPXSocketEventOutOfBand : kPXSocketEventRead);
    if (received > 0)
    {
        length = static_cast<Uint32>(received);
        return true;
    }
    length = 0;
    // Zero bytes means the peer has ended the connection. The call itself did not fail, so the
    // error is set by hand, and the caller gets false with length 0.
    if (received == 0)
    {
        mError.SetError(kPXSocketErrorNotConnected);
        Close();
        return false;
    }
    _RecordError();
    return mError.GetCode() == kPXSocketErrorWouldBlock || mError.GetCode() == 10036;
}
