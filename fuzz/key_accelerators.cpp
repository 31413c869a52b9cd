// Reads arbitrary bytes as key accelerator text, twice into one table: the second reading adds
// nothing, as every key value it finds is there already. The whole text is read as one key
// description too.
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    tPXKeyAcceleratorTable table;
    PXParseKeyAccelerators(text, size, table);
    const tPXKeyAcceleratorTable first = table;
    PXParseKeyAccelerators(text, size, table);
    if (table.size() != first.size())
        std::abort();
    Uint32 key = 0;
    PXParseKeyDescription(text, size, key);
    return 0;
}
