// Reads arbitrary bytes as a lot's record, and, when the lead byte's bit 6 is set, through the
// lot's property set, whose record is the lot's own: what reads through the set writes through
// it the record the lot writes.
#include "city/cVYRLot.h"
#include "fuzz/RecordFuzzing.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || !(data[0] & 0x40) || (data[0] & kFuzzThroughSaveFile))
        return VYRFuzzRecordRoundTrip<cVYRLot>(data, size);
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<cVYRLot> lot(new cVYRLot());
    cIKWPropertyHolder* properties = lot->GetPropertyHolder();
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!properties->Read(*in))
        return 0;
    cKWRefPtr<cPersistBytesWriteStream> out(new cPersistBytesWriteStream(leastFirst));
    if (!properties->Write(*out) || out->bytes != VYRFuzzWriteRecord(*lot, leastFirst))
        std::abort();
    return 0;
}
