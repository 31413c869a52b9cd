#pragma once

// The program's TCP/IPv4 sockets over POSIX, with the failure codes and the start-up count of the
// Windows socket library that the socket classes report. Handles are descriptors; -1 is none.
// Addresses cross as the 16-byte IPv4 record (family, port and address in network order, padding).
// A failing call leaves its code for PXSocketLastError on the calling thread.

#include <cstdint>

using tPXSocketHandle = int;
constexpr tPXSocketHandle kPXNoSocket = -1;

// Failure codes beyond the errno table.
constexpr std::uint32_t kPXSocketErrorWouldBlock = 10035;
constexpr std::uint32_t kPXSocketErrorNotSocket = 10038;
constexpr std::uint32_t kPXSocketErrorNotConnected = 10057;
constexpr std::uint32_t kPXSocketErrorTimedOut = 10060;
constexpr std::uint32_t kPXSocketErrorVersionRefused = 10092;
constexpr std::uint32_t kPXSocketErrorNotStarted = 10093;

// Flags of PXSocketReceive and PXSocketSend.
constexpr std::uint32_t kPXSocketFlagOutOfBand = 1;
constexpr std::uint32_t kPXSocketFlagPeek = 2;

// Options of PXSocketSetOption and PXSocketGetOption. Times are milliseconds; the linger value
// holds the on-flag in bit 16 and the seconds in the low 16 bits.
enum ePXSocketOption : std::uint32_t
{
    kPXSocketOptionBroadcast,
    kPXSocketOptionDebug,
    kPXSocketOptionLinger,
    kPXSocketOptionDontRoute,
    kPXSocketOptionKeepAlive,
    kPXSocketOptionOutOfBandInline,
    kPXSocketOptionReceiveBuffer,
    kPXSocketOptionSendBuffer,
    kPXSocketOptionReuseAddress,
    kPXSocketOptionSendTimeout,
    kPXSocketOptionReceiveTimeout,
};

std::uint32_t PXSocketLastError();
void PXSocketSetLastError(std::uint32_t code);
// The failure code of an errno value; wouldBlockMeansTimeOut is true for a blocking socket, whose
// EAGAIN means its send or receive time-out ran out.
std::uint32_t PXSocketCodeOfErrno(int error, bool wouldBlockMeansTimeOut);

// Start-ups are counted; sockets can be made while the count is above 0. The version word holds
// the major version in its low byte and the minor in its high byte; granted gets the same form.
bool PXSocketStartup(std::uint16_t version, std::uint16_t* granted);
bool PXSocketCleanup();
// For tests: the highest major version the layer grants (2 unless set), as an older socket library
// refuses 2.0; 0 refuses every version.
void PXSocketLimitVersion(unsigned highestMajor);

tPXSocketHandle PXSocketOpen(int family, int type, int protocol);
bool PXSocketClose(tPXSocketHandle handle);
bool PXSocketShutdown(tPXSocketHandle handle, int how);
bool PXSocketBind(tPXSocketHandle handle, const void* address);
bool PXSocketListen(tPXSocketHandle handle, int backlog);
// The accepted handle, or kPXNoSocket; address (may be null) gets the peer.
tPXSocketHandle PXSocketAccept(tPXSocketHandle handle, void* address);
// A blocking socket with a time-out other than 0 and all ones waits for the connection at most
// that long; when it runs out the handle is closed (handleClosed set) and the code is the time-out.
// A non-blocking socket reports a pending connection as "would block".
bool PXSocketConnect(tPXSocketHandle handle, const void* address, std::uint32_t timeout,
                     bool* handleClosed);
// Bytes moved, 0 when the peer closed (receive), or -1 on failure.
long PXSocketReceive(tPXSocketHandle handle, void* buffer, std::uint32_t length,
                     std::uint32_t flags);
long PXSocketSend(tPXSocketHandle handle, const void* buffer, std::uint32_t length,
                  std::uint32_t flags);
bool PXSocketGetName(tPXSocketHandle handle, void* address);
bool PXSocketGetPeerName(tPXSocketHandle handle, void* address);
bool PXSocketSetOption(tPXSocketHandle handle, std::uint32_t option, std::int32_t value);
bool PXSocketGetOption(tPXSocketHandle handle, std::uint32_t option, std::int32_t* value);
bool PXSocketSetNonBlocking(tPXSocketHandle handle, bool nonBlocking);
bool PXSocketIsNonBlocking(tPXSocketHandle handle);
// Bit 0 readable, bit 1 writable, after waiting for what the mask asks (bit 0 read, bit 1 write)
// at most the milliseconds (all ones: no limit); -1 on failure.
int PXSocketWait(tPXSocketHandle handle, std::uint32_t mask, std::uint32_t timeout);
bool PXSocketBytesAvailable(tPXSocketHandle handle, std::uint32_t* count);

// The dotted text's address in network order, or all ones.
std::uint32_t PXSocketInetAddr(const char* text);
// The first IPv4 address of the host in network order; false when the name has none.
bool PXSocketLookupHost(const char* name, std::uint32_t* address);
using PXSocketHostLookup = bool (*)(const char* name, std::uint32_t* address, void* context);
// For tests: a look-up that replaces the system's; null restores it.
void PXSocketSetHostLookup(PXSocketHostLookup lookup, void* context);
