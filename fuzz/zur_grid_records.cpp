// Reads arbitrary bytes as the record of a city grid of every element type.
#include "city/cVYRZurGrid.h"
#include "fuzz/RecordFuzzing.h"

// The same bytes are tried as ten separate records, one for each integer width, signed and
// unsigned, and for both float widths. A new element type needs its own line here. Only the last
// call's result is returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRZurGridUint8>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridSint8>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridUint16>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridSint16>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridUint32>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridSint32>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridUint64>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridSint64>(data, size);
    VYRFuzzRecordRoundTrip<cVYRZurGridFloat32>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRZurGridFloat64>(data, size);
}
