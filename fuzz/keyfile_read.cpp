// Loads arbitrary bytes as a key file in either byte order. A load must stay inside the record,
// refuse counts it cannot hold and leave nothing behind when it fails.
#include "fuzz/PersistFuzzing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    cKWRefPtr<cTestRecord> record =
        new cTestRecord({}, nullptr, data[0] & kFuzzLeastFirst, cBytes(data + 1, data + size));
    cKWRefPtr<cKWKeyFile> keyFile = new cKWKeyFile;
    if (!keyFile->Load(record) && keyFile->GetMagic() != 0)
        std::abort();
    cPXString text;
    keyFile->GetString({17, 7, 2}, text, 0);
    return 0;
}
