#pragma once

#include "util/PXTypes.h"

// The IPv4 socket address exactly as the system's record lays it out: family, port and address in
// network order, then eight bytes of padding.
class cPXSocketAddress
{
public:
    cPXSocketAddress() = default;
    // The port is in network order already.
    cPXSocketAddress(Uint16 port, Uint32 address);

    void SetAddress(Uint32 address) { mAddress = address; }
    Uint32 GetAddress() const { return mAddress; }
    void SetAddressFromText(const char* text);
    Uint16 GetPort() const { return mPort; }
    void SetPort(Uint16 port) { mPort = port; }
    Uint16 GetFamily() const { return mFamily; }
    // The i-th byte in memory (network) order; 0 past the end.
    Uint8 GetAddressByte(Uint32 i) const;
    Uint8 GetPortByte(Uint32 i) const;

private:
    Uint16 mFamily = 0;
    Uint16 mPort = 0;
    Uint32 mAddress = 0;
    [[maybe_unused]] Uint8 mPadding[8] = {};
};

static_assert(sizeof(cPXSocketAddress) == 16, "the system reads the address record as it stands");

// The network-order address of a dotted or all-digit text; all ones when it holds anything else
// before a '.'; 0 for an empty text.
Uint32 PXParseAddress(const char* text);
bool PXIsDottedAddress(const char* text);
