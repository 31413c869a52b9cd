#include "gfx/directx/KWD3DIdentifierText.h"

#include "platform/PXD3DLayer.h"

#include <cstdio>

void KWD3DAppendIdentifierText(const sPXD3DIdentifier& id, std::string& text)
{
    char line[160];
    text += id.driver + "\n";
    // The platform keeps no version resources in driver files, so a version the display does
    // not report stays 0.0.0.0.
    std::snprintf(line, sizeof(line),
                  "%u.%u.%u.%u, GUID: %X-%X-%X-%02X%02X-%02X%02X%02X%02X%02X%02X\n",
                  id.versionHigh >> 16, id.versionHigh & 0xffff, id.versionLow >> 16,
                  id.versionLow & 0xffff, id.guid1, id.guid2, id.guid3, id.guid4[0], id.guid4[1],
                  id.guid4[2], id.guid4[3], id.guid4[4], id.guid4[5], id.guid4[6], id.guid4[7]);
    text += line;
    text += id.description + "\n";
    std::snprintf(line, sizeof(line), "Vendor: %04x, Device: %04x, Board: %04x, Chipset: %04x\n",
                  id.vendorId, id.deviceId, id.subSystemId, id.revision);
    text += line;
}
