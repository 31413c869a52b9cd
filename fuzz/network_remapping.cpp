// Reads arbitrary bytes as the network rules text and runs every lookup over the tables built
// from it: unreadable entries must only be left out.
#include "networks/cVYRNetworkRemappingTables.h"

#include "util/cPXIniFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cPXIniFile rules;
    rules.SetText(cPXString(std::string(reinterpret_cast<const char*>(data), size)));
    cVYRNetworkRemappingTables tables;
    tables.Load(rules);
    for (const Uint32 id : {0u, 0x5123u, 0xffffffffu})
    {
        Uint8 orientation = 0x81;
        tables.RemapTextureId(id, orientation);
        for (const Uint32 types : {0u, 0x4u, 0x304u, 0x1fffu})
            for (const Uint32 edgeKey : {0u, 0x42u})
                tables.RemapShadowId(id, orientation, types, edgeKey);
        tables.RemapUKPathId(id);
    }
    return 0;
}
