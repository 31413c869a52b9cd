// Reads arbitrary bytes as a resident avatar's record, the street-level avatar's, its dispatch's
// and the avatar simulator's.
#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/cVYRMyPellAgentSimulator.h"
#include "advisors/avatars/cVYRMyStreetPell.h"
#include "advisors/avatars/dispatch/cVYRMyPellDispatch.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYRFuzzRecordRoundTrip<cVYRMyPellAgentSimulator>(data, size);
    VYRFuzzRecordRoundTrip<cVYRMyPellDispatch>(data, size);
    VYRFuzzRecordRoundTrip<cVYRMyStreetPell>(data, size);
    return VYRFuzzRecordRoundTrip<cVYRMyPell>(data, size);
}
