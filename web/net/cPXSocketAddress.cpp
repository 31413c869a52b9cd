#include "web/net/cPXSocketAddress.h"

#include "platform/PXSocketLayer.h"

#include <cstring>

cPXSocketAddress::cPXSocketAddress(Uint16 port, Uint32 address)
    : mFamily(2), mPort(port), mAddress(address)
{
}

void cPXSocketAddress::SetAddressFromText(const char* text)
{
    mAddress = PXParseAddress(text);
}

Uint8 cPXSocketAddress::GetAddressByte(Uint32 i) const
{
    Uint8 bytes[4];
    std::memcpy(bytes, &mAddress, sizeof(bytes));
    return i < 4 ? bytes[i] : 0;
}

Uint8 cPXSocketAddress::GetPortByte(Uint32 i) const
{
    Uint8 bytes[2];
    std::memcpy(bytes, &mPort, sizeof(bytes));
    return i < 2 ? bytes[i] : 0;
}

Uint32 PXParseAddress(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    // Converted in 64 bits and held at the largest 32-bit signed value, as the old conversion did,
    // so that a longer run of digits never wraps into some other address.
    Uint64 value = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p == '.')
            return PXSocketInetAddr(text);
        if (*p < '0' || *p > '9')
            return 0xFFFFFFFFu;
        value = value * 10 + static_cast<Uint64>(*p - '0');
        if (value > 0x7fffffff)
            value = 0x7fffffff;
    }
    const Uint32 host = static_cast<Uint32>(value);
    return ((host & 0xff) << 24) | ((host & 0xff00) << 8) | ((host >> 8) & 0xff00) | (host >> 24);
}

bool PXIsDottedAddress(const char* text)
{
    return text != nullptr && PXSocketInetAddr(text) != 0xFFFFFFFFu;
}
