// Reads arbitrary bytes as the automata script system's record: only its version, which must
// be the one it writes.
#include "automata/script/cVYRAutomataScriptSystem.h"
#include "fuzz/RecordFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return VYRFuzzRecordRoundTrip<cVYRAutomataScriptSystem>(data, size);
}
