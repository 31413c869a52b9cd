/*
 * Turns Winsock error numbers into a small index and a readable text, both drawn from one constant
 * table. SetError stores a code together with its index, while Format looks the text up again from
 * the stored code, so the object keeps no text. The two free lookups share one search, and each
 * supplies its own answer for a code that the table does not hold.
 */
#include "web/net/cPXSocketError.h"

#include "util/cPXString.h"

namespace
{

struct sSocketErrorEntry
{
    Uint32 code;
    // Starts at 2 in the table, because 1 is the answer for an unlisted code.
    Uint32 index;
    const char* text;
};

// The search reads the rows from top to bottom and does not rely on sorted codes: 10101 stands
// before 10091. The index is written out in each row rather than taken from its position, so a new
// row can go anywhere as long as its code and index are not used yet.
constexpr sSocketErrorEntry kSocketErrors[] = {
    {10004, 2, "(WSAEINTR): Interrupted system call"},
    {10009, 3, "(WSAEBADF): Bad file number"},
    {10013, 4, "(WSAEACCES): Permission denied"},
    {10014, 5, "(WSAEFAULT): Invalid parameter passed, or address is bad."},
    {10022, 6, "(WSAEINVAL): Invalid parameter passed"},
    {10024, 7, "(WSAEMFILE): Too many open files"},
    {10035, 8, "(WSAEWOULDBLOCK): Operation would block"},
    {10036, 9, "(WSAEINPROGRESS): Operation is now in progress"},
    {10037, 10, "(WSAEALREADY): Operation is already in progress"},
    {10038, 11, "(WSAENOTSOCK): Socket operation on non-socket"},
    {10039, 12, "(WSAEDESTADDRREQ): Destination address required"},
    {10040, 13, "(WSAEMSGSIZE): Message is too long"},
    {10041, 14, "(WSAEPROTOTYPE): The protocol is of the wrong type for the socket"},
    {10042, 15, "(WSAENOPROTOOPT): The requested protocol is not available"},
    {10043, 16, "(WSAEPROTONOSUPPORT): The requested protocol is not supported"},
    {10044, 17, "(WSAESOCKTNOSUPPORT): The specified socket type is not supported"},
    {10045, 18, "(WSAEOPNOTSUPP): The specified operation is not supported"},
    {10046, 19, "(WSAEPFNOSUPPORT): The specified protocol family is not supported"},
    {10047, 20, "(WSAEAFNOSUPPORT): The specified address family is not supported"},
    {10048, 21, "(WSAEADDRINUSE): The specified address is already in use"},
    {10049, 22, "(WSAEADDRNOTAVAIL): The requested address is unassignable"},
    {10050, 23, "(WSAENETDOWN): The network appears to be down"},
    {10051, 24, "(WSAENETUNREACH): The network is unreachable"},
    {10052, 25, "(WSAENETRESET): The network dropped the connection on reset"},
    {10053, 26, "(WSAECONNABORTED): Software caused a connection abort"},
    {10054, 27, "(WSAECONNRESET): Connection was reset by peer"},
    {10055, 28, "(WSAENOBUFS): Out of buffer space"},
    {10056, 29, "(WSAEISCONN): Socket is already connected"},
    {10057, 30, "(WSAENOTCONN): Socket is not presently connected"},
    {10058, 31, "(WSAESHUTDOWN): Can't send data because socket is shut down"},
    {10059, 32, "(WSAETOOMANYREFS): Too many references, unable to splice"},
    {10060, 33, "(WSAETIMEDOUT): The connection timed out"},
    {10061, 34, "(WSAECONNREFUSED): The connection was refused"},
    {10062, 35, "(WSAELOOP): Too many symbolic link levels"},
    {10063, 36, "(WSAENAMETOOLONG): File name is too long"},
    {10064, 37, "(WSAEHOSTDOWN): The host appears to be down"},
    {10065, 38, "(WSAEHOSTUNREACH): The host is unreachable"},
    {10066, 39, "(WSAENOTEMPTY): The directory is not empty"},
    {10067, 40, "(WSAEPROCLIM): There are too many processes"},
    {10068, 41, "(WSAEUSERS): There are too many users"},
    {10069, 42, "(WSAEDQUOT): The disk quota is exceeded"},
    {10070, 43, "(WSAESTALE): Bad NFS file handle"},
    {10071, 44, "(WSAEREMOTE): There are too many levels of remote in the path"},
    {10101, 45, "(WSAEDISCO): Disconnect"},
    {10091, 46, "(WSASYSNOTREADY): Network sub-system is not ready or unusable"},
    {10092, 47, "(WSAVERNOTSUPPORTED): The requested version is not supported"},
    {10093, 48, "(WSANOTINITIALISED): Socket system is not initialized"},
    {11001, 49, "(WSAHOST_NOT_FOUND): The host was not found"},
    {11002, 50, "(WSATRY_AGAIN): Non-authoritative host not found"},
    {11003, 51, "(WSANO_RECOVERY): Non-recoverable error"},
    {11004, 52, "(WSANO_DATA): No information of the requested type was available"},
};

// Returns a pointer into the constant table, valid for the whole run, or null when no row has the
// code; both callers test for null.
const sSocketErrorEntry* _FindSocketError(Uint32 code)
{
    for (const sSocketErrorEntry& entry : kSocketErrors)
    {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

} // namespace

// Code and index are set together so that they describe the same error: 10054 gives index 27, and
// 0, which has no row, gives index 1.
void cPXSocketError::SetError(Uint32 code)
{
    mCode = code;
    mIndex = PXSocketErrorIndex(code);
}

void cPXSocketError::Format(cPXString& out) const
{
    // The cast matches %d, which takes an int. PXSocketErrorText does not return null, so %s has a
    // string to read even for an unlisted code.
    out.Sprintf("Winsock error %d %s", static_cast<int>(mCode), PXSocketErrorText(mCode));
}

Uint32 PXSocketErrorIndex(Uint32 code)
{
    const sSocketErrorEntry* entry = _FindSocketError(code);
    return entry ? entry->index : 1;
}

const char* PXSocketErrorText(Uint32 code)
{
    const sSocketErrorEntry* entry = _FindSocketError(code);
    // Either result is a string literal, so the caller has nothing to free.
    return entry ? entry->text : "(?]: Unknown error or no error";
}
