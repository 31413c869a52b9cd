// Feeds arbitrary bytes to the exemplar reader as the body of a text record. The reader must
// stay inside the record, and whatever it accepts must survive both forms.
#include "fuzz/ExemplarFuzzing.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cBytes record(kFuzzTextHead, kFuzzTextHead + 10);
    record.insert(record.end(), data, data + size);
    if (cKWRefPtr<cKWExemplar> exemplar = FuzzRead(record))
        FuzzRoundTrips(exemplar);
    return 0;
}
