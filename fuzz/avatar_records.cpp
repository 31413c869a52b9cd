// Reads arbitrary bytes as a resident avatar's record and as its dispatch's.
#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRMyPellDispatch>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRMyPell>(data, size);
}
