#pragma once

#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"
#include "web/net/cPXSocketAddress.h"
#include "web/net/cPXSocketError.h"

class cIKWMessage;
class cIKWMessageTarget;

// Messages of socket events: the base plus the event's bit. Word 1 holds the socket, word 2 is 1
// when the event came with an error.
constexpr Uint32 kPXSocketMessageBase = 0xab2045c2;
constexpr Uint32 kPXSocketMessageRead = 0xab2045c3;
constexpr Uint32 kPXSocketMessageWrite = 0xab2045c4;
constexpr Uint32 kPXSocketMessageOutOfBand = 0xab2045c6;
constexpr Uint32 kPXSocketMessageAccept = 0xab2045ca;
constexpr Uint32 kPXSocketMessageConnect = 0xab2045d2;
constexpr Uint32 kPXSocketMessageClose = 0xab2045e2;

// Event bits of the asynchronous selection.
constexpr Uint32 kPXSocketEventRead = 1;
constexpr Uint32 kPXSocketEventWrite = 2;
constexpr Uint32 kPXSocketEventOutOfBand = 4;
constexpr Uint32 kPXSocketEventAccept = 8;
constexpr Uint32 kPXSocketEventConnect = 16;
constexpr Uint32 kPXSocketEventClose = 32;

constexpr Uint32 kPXSocketWaitForever = 0xFFFFFFFFu;

// A socket handle with its creation parameters, addresses, options and waits. Not counted: its
// owner keeps it as a member or on the stack. Failures stay in the error record.
class cPXSocket
{
public:
    using tHandle = int;
    static constexpr tHandle kNoHandle = -1;

    cPXSocket();
    virtual ~cPXSocket();
    cPXSocket(const cPXSocket&) = delete;
    cPXSocket& operator=(const cPXSocket&) = delete;

    virtual bool IsValid() const;
    virtual tHandle GetHandle() const;
    virtual bool Close();
    virtual bool Shutdown(Sint32 how);
    virtual bool Create();
    virtual bool Bind();
    virtual bool Bind(const cPXSocketAddress& address);
    virtual bool SetParameters(Sint32 family, Sint32 type, Sint32 protocol);
    virtual void SetHandleNotOwned(bool notOwned);
    virtual bool GetSockName(cPXSocketAddress& out, const tHandle* handle);
    virtual bool GetLocalName(cPXSocketAddress& out);
    virtual bool SetLocalAddress(const cPXSocketAddress& address);
    virtual bool GetPeerNameOf(cPXSocketAddress& out, const tHandle* handle);
    virtual bool GetPeerName(cPXSocketAddress& out);
    virtual bool SetPeerAddress(const cPXSocketAddress& address);
    virtual cIKWMessageTarget* GetListener() const;
    virtual bool SetListener(cIKWMessageTarget* listener);
    virtual bool EnableClientEvents();
    virtual bool EnableAcceptEvents();
    virtual bool EnableAsyncEvents(Uint32 mask);
    virtual bool DisableAsyncEvents();
    virtual void SetUserData(Uint32 word);
    virtual Uint32 GetUserData() const;
    virtual Uint32 GetErrorIndex() const;
    virtual bool BytesAvailable(Uint32& count, Uint32 timeout);
    virtual bool WaitReadable(Uint32 timeout);
    virtual bool WaitWritable(Uint32 timeout);
    // Bit 0 readable, bit 1 writable; -4 when the wait itself failed.
    virtual Sint32 Wait(Uint32 mask, Uint32 timeout);

    virtual bool GetBroadcast(bool& on);
    virtual bool GetDebug(bool& on);
    virtual bool GetLinger(bool& on, Uint16& seconds);
    virtual bool GetRouting(bool& on);
    virtual bool GetKeepAlive(bool& on);
    virtual bool GetOutOfBandInline(bool& on);
    virtual bool GetReceiveBufferSize(Sint32& bytes);
    virtual bool GetSendBufferSize(Sint32& bytes);
    virtual bool GetReuseAddress(bool& on);
    virtual bool GetDebugFlag(bool& on);
    virtual bool GetSendTimeout(Sint32& milliseconds);
    virtual bool GetReceiveTimeout(Sint32& milliseconds);
    virtual bool SetBroadcast(bool on);
    virtual bool SetDebug(bool on);
    virtual bool SetLinger(bool on, Uint16 seconds);
    virtual bool SetRouting(bool on);
    virtual bool SetKeepAlive(bool on);
    virtual bool SetOutOfBandInline(bool on);
    virtual bool SetReceiveBufferSize(Sint32 bytes);
    virtual bool SetSendBufferSize(Sint32 bytes);
    virtual bool SetReuseAddress(bool on);
    virtual bool SetDebugFlag(bool on);
    virtual bool SetSendTimeout(Sint32 milliseconds);
    virtual bool SetReceiveTimeout(Sint32 milliseconds);

    // Turns an event of the handle into its message for this socket and then the listener.
    virtual bool OnSocketEvent(tHandle handle, Uint32 event, Uint32 error);
    virtual bool OnSocketMessage(cIKWMessage* message);
    virtual bool CreateNotifyWindow();
    virtual bool DestroyNotifyWindow();

    // A handle the owner got elsewhere; the socket owns it unless told otherwise.
    void SetHandle(tHandle handle) { mHandle = handle; }
    const cPXSocketError& GetError() const { return mError; }
    const cPXSocketAddress& GetLocalAddress() const { return mLocalAddress; }
    const cPXSocketAddress& GetPeerAddress() const { return mPeerAddress; }
    bool IsBound() const { return mbBound; }
    Uint32 GetEventMask() const { return mEventMask; }
    bool HasNotifyWindow() const { return mbNotifyWindow; }

protected:
    // Stores the layer's last failure.
    void _RecordError();
    bool _SetFlag(Uint32 option, bool on);
    bool _GetFlag(Uint32 option, bool& on);
    bool _SetValue(Uint32 option, Sint32 value);
    bool _GetValue(Uint32 option, Sint32& value);
    // Enables the events again after the call that re-enables them in the socket library.
    void _Rearm(Uint32 events);
    void _ForgetWatch();

    Uint32 mUserData = 0;
    tHandle mHandle = kNoHandle;
    bool mbBound = false;
    cPXSocketAddress mLocalAddress;
    cPXSocketAddress mPeerAddress;
    Sint32 mFamily = 2;
    Sint32 mType = 1;
    Sint32 mProtocol = 0;
    cPXSocketError mError;
    bool mbHandleNotOwned = false;
    cKWRefPtr<cIKWMessageTarget> mListener;
    Uint32 mEventMask = 0;
    // The notification "window": whether it exists, and the watcher's registration of the
    // handle while events are enabled.
    bool mbNotifyWindow = false;
    Uint64 mWatchId = 0;
};
