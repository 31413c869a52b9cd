#include "web/net/cPXSocket.h"

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWMessage.h"
#include "platform/PXSocketLayer.h"
#include "platform/PXSocketWatcher.h"

namespace
{

void _OnWatchedSocketEvent(void* context, int handle, std::uint32_t event, std::uint32_t error)
{
    static_cast<cPXSocket*>(context)->OnSocketEvent(handle, event, error);
}

} // namespace

cPXSocket::cPXSocket() = default;

cPXSocket::~cPXSocket()
{
    // The watch goes first: the handle's number may be another socket's once it is closed.
    cPXSocket::DestroyNotifyWindow();
    if (mHandle != kNoHandle && !mbHandleNotOwned)
        cPXSocket::Close();
}

bool cPXSocket::IsValid() const
{
    return mHandle != kNoHandle;
}

cPXSocket::tHandle cPXSocket::GetHandle() const
{
    return mHandle;
}

bool cPXSocket::Close()
{
    if (mHandle == kNoHandle)
    {
        mbBound = false;
        return true;
    }
    // Closing ends the event selection, as it does in the socket library.
    _ForgetWatch();
    const bool closed = PXSocketClose(mHandle);
    // The descriptor is gone even when close reports a failure.
    mHandle = kNoHandle;
    mbBound = false;
    if (!closed)
        _RecordError();
    return closed;
}

bool cPXSocket::Shutdown(Sint32 how)
{
    if (mHandle == kNoHandle)
        return true;
    if (PXSocketShutdown(mHandle, how))
        return true;
    _RecordError();
    return false;
}

bool cPXSocket::Create()
{
    mHandle = PXSocketOpen(mFamily, mType, mProtocol);
    if (mHandle != kNoHandle)
        return true;
    _RecordError();
    return false;
}

bool cPXSocket::Bind()
{
    return Bind(mLocalAddress);
}

bool cPXSocket::Bind(const cPXSocketAddress& address)
{
    mLocalAddress = address;
    mbBound = PXSocketBind(mHandle, &mLocalAddress);
    if (!mbBound)
        _RecordError();
    return mbBound;
}

bool cPXSocket::SetParameters(Sint32 family, Sint32 type, Sint32 protocol)
{
    mFamily = family;
    mType = type;
    mProtocol = protocol;
    return true;
}

void cPXSocket::SetHandleNotOwned(bool notOwned)
{
    mbHandleNotOwned = notOwned;
}

bool cPXSocket::GetSockName(cPXSocketAddress& out, const tHandle* handle)
{
    if (PXSocketGetName(handle ? *handle : kNoHandle, &out))
        return true;
    _RecordError();
    return false;
}

bool cPXSocket::GetLocalName(cPXSocketAddress& out)
{
    return GetSockName(out, &mHandle);
}

bool cPXSocket::SetLocalAddress(const cPXSocketAddress& address)
{
    mLocalAddress = address;
    return true;
}

bool cPXSocket::GetPeerNameOf(cPXSocketAddress& out, const tHandle* handle)
{
    if (PXSocketGetPeerName(handle ? *handle : kNoHandle, &out))
        return true;
    _RecordError();
    return false;
}

bool cPXSocket::GetPeerName(cPXSocketAddress& out)
{
    return GetPeerNameOf(out, &mHandle);
}

bool cPXSocket::SetPeerAddress(const cPXSocketAddress& address)
{
    mPeerAddress = address;
    return true;
}

cIKWMessageTarget* cPXSocket::GetListener() const
{
    return mListener.get();
}

bool cPXSocket::SetListener(cIKWMessageTarget* listener)
{
    mListener = listener;
    return true;
}

bool cPXSocket::EnableClientEvents()
{
    return EnableAsyncEvents(kPXSocketEventRead | kPXSocketEventWrite | kPXSocketEventOutOfBand |
                             kPXSocketEventConnect | kPXSocketEventClose);
}

bool cPXSocket::EnableAcceptEvents()
{
    return EnableAsyncEvents(kPXSocketEventAccept);
}

bool cPXSocket::EnableAsyncEvents(Uint32 mask)
{
    if (!CreateNotifyWindow())
        return false;
    mEventMask = mask;
    _ForgetWatch();
    if (mask == 0)
        return DestroyNotifyWindow();
    // Events come to a non-blocking socket, as the socket library makes it on selection.
    if (!PXSocketSetNonBlocking(mHandle, true))
    {
        _RecordError();
        return false;
    }
    mWatchId = PXSocketWatch(mHandle, mask, _OnWatchedSocketEvent, this);
    if (mWatchId == 0)
    {
        mError.SetError(kPXSocketErrorNotStarted);
        return false;
    }
    return true;
}

bool cPXSocket::DisableAsyncEvents()
{
    return EnableAsyncEvents(0);
}

void cPXSocket::SetUserData(Uint32 word)
{
    mUserData = word;
}

Uint32 cPXSocket::GetUserData() const
{
    return mUserData;
}

Uint32 cPXSocket::GetErrorIndex() const
{
    return mError.GetIndex();
}

bool cPXSocket::BytesAvailable(Uint32& count, Uint32 timeout)
{
    if (timeout != 0)
    {
        const int ready = PXSocketWait(mHandle, 1, timeout);
        if (ready < 0)
        {
            _RecordError();
            return false;
        }
        if ((ready & 1) == 0)
        {
            count = 0;
            return true;
        }
    }
    if (PXSocketBytesAvailable(mHandle, &count))
        return true;
    count = 0;
    _RecordError();
    return false;
}

bool cPXSocket::WaitReadable(Uint32 timeout)
{
    const int ready = PXSocketWait(mHandle, 1, timeout);
    if (ready >= 0)
        return (ready & 1) != 0;
    // The handle is forgotten, not closed: it may belong to someone else by now.
    _RecordError();
    mHandle = kNoHandle;
    return false;
}

bool cPXSocket::WaitWritable(Uint32 timeout)
{
    const int ready = PXSocketWait(mHandle, 2, timeout);
    if (ready >= 0)
        return (ready & 2) != 0;
    _RecordError();
    return false;
}

Sint32 cPXSocket::Wait(Uint32 mask, Uint32 timeout)
{
    const int ready = PXSocketWait(mHandle, mask & 3, timeout);
    return ready < 0 ? -4 : ready;
}

bool cPXSocket::GetBroadcast(bool& on)
{
    return _GetFlag(kPXSocketOptionBroadcast, on);
}

bool cPXSocket::GetDebug(bool& on)
{
    return _GetFlag(kPXSocketOptionDebug, on);
}

bool cPXSocket::GetLinger(bool& on, Uint16& seconds)
{
    Sint32 value = 0;
    if (!_GetValue(kPXSocketOptionLinger, value))
        return false;
    on = (value >> 16) & 1;
    seconds = static_cast<Uint16>(value & 0xffff);
    return true;
}

bool cPXSocket::GetRouting(bool& on)
{
    bool dontRoute = false;
    if (!_GetFlag(kPXSocketOptionDontRoute, dontRoute))
        return false;
    on = !dontRoute;
    return true;
}

bool cPXSocket::GetKeepAlive(bool& on)
{
    return _GetFlag(kPXSocketOptionKeepAlive, on);
}

bool cPXSocket::GetOutOfBandInline(bool& on)
{
    return _GetFlag(kPXSocketOptionOutOfBandInline, on);
}

bool cPXSocket::GetReceiveBufferSize(Sint32& bytes)
{
    return _GetValue(kPXSocketOptionReceiveBuffer, bytes);
}

bool cPXSocket::GetSendBufferSize(Sint32& bytes)
{
    return _GetValue(kPXSocketOptionSendBuffer, bytes);
}

bool cPXSocket::GetReuseAddress(bool& on)
{
    return _GetFlag(kPXSocketOptionReuseAddress, on);
}

bool cPXSocket::GetDebugFlag(bool& on)
{
    return _GetFlag(kPXSocketOptionDebug, on);
}

bool cPXSocket::GetSendTimeout(Sint32& milliseconds)
{
    return _GetValue(kPXSocketOptionSendTimeout, milliseconds);
}

bool cPXSocket::GetReceiveTimeout(Sint32& milliseconds)
{
    return _GetValue(kPXSocketOptionReceiveTimeout, milliseconds);
}

bool cPXSocket::SetBroadcast(bool on)
{
    return _SetFlag(kPXSocketOptionBroadcast, on);
}

bool cPXSocket::SetDebug(bool on)
{
    return _SetFlag(kPXSocketOptionDebug, on);
}

bool cPXSocket::SetLinger(bool on, Uint16 seconds)
{
    return _SetValue(kPXSocketOptionLinger, static_cast<Sint32>((on ? 1u << 16 : 0u) | seconds));
}

bool cPXSocket::SetRouting(bool on)
{
    return _SetFlag(kPXSocketOptionDontRoute, !on);
}

bool cPXSocket::SetKeepAlive(bool on)
{
    return _SetFlag(kPXSocketOptionKeepAlive, on);
}

bool cPXSocket::SetOutOfBandInline(bool on)
{
    return _SetFlag(kPXSocketOptionOutOfBandInline, on);
}

bool cPXSocket::SetReceiveBufferSize(Sint32 bytes)
{
    return _SetValue(kPXSocketOptionReceiveBuffer, bytes);
}

bool cPXSocket::SetSendBufferSize(Sint32 bytes)
{
    return _SetValue(kPXSocketOptionSendBuffer, bytes);
}

bool cPXSocket::SetReuseAddress(bool on)
{
    return _SetFlag(kPXSocketOptionReuseAddress, on);
}

bool cPXSocket::SetDebugFlag(bool on)
{
    return _SetFlag(kPXSocketOptionDebug, on);
}

bool cPXSocket::SetSendTimeout(Sint32 milliseconds)
{
    return _SetValue(kPXSocketOptionSendTimeout, milliseconds);
}

bool cPXSocket::SetReceiveTimeout(Sint32 milliseconds)
{
    return _SetValue(kPXSocketOptionReceiveTimeout, milliseconds);
}

bool cPXSocket::OnSocketEvent(tHandle handle, Uint32 event, Uint32 error)
{
    if (error != 0)
        mError.SetError(error);
    const cKWRefPtr<cKWMessage> message(new cKWMessage());
    message->SetDataPointer(1, this);
    message->SetData(2, error != 0 ? 1 : 0);
    if (handle != mHandle)
        return false;
    message->SetType(kPXSocketMessageBase + event);
    OnSocketMessage(message.get());
    if (mListener)
        mListener->DoMessage(message.get());
    return true;
}

bool cPXSocket::OnSocketMessage(cIKWMessage*)
{
    return true;
}

bool cPXSocket::CreateNotifyWindow()
{
    mbNotifyWindow = true;
    return true;
}

bool cPXSocket::DestroyNotifyWindow()
{
    _ForgetWatch();
    mbNotifyWindow = false;
    return true;
}

void cPXSocket::_ForgetWatch()
{
    if (mWatchId != 0)
        PXSocketUnwatch(mWatchId);
    mWatchId = 0;
}

void cPXSocket::_Rearm(Uint32 events)
{
    if (mWatchId != 0)
        PXSocketWatchRearm(mWatchId, events);
}

void cPXSocket::_RecordError()
{
    mError.SetError(PXSocketLastError());
}

bool cPXSocket::_SetFlag(Uint32 option, bool on)
{
    return _SetValue(option, on ? 1 : 0);
}

bool cPXSocket::_GetFlag(Uint32 option, bool& on)
{
    Sint32 value = 0;
    if (!_GetValue(option, value))
        return false;
    on = value != 0;
    return true;
}

bool cPXSocket::_SetValue(Uint32 option, Sint32 value)
{
    if (PXSocketSetOption(mHandle, option, value))
        return true;
    _RecordError();
    return false;
}

bool cPXSocket::_GetValue(Uint32 option, Sint32& value)
{
    if (PXSocketGetOption(mHandle, option, &value))
        return true;
    _RecordError();
    return false;
}
