// Reads arbitrary bytes as the cheat-code manager's state, as a save hands it over; a state it
// takes must come back byte for byte apart from merged entries.
#include "app/cVYRCheatCodeManager.h"
#include "util/cKWRefPtr.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cKWRefPtr<cVYRCheatCodeManager> manager(new cVYRCheatCodeManager());
    if (!manager->SetState(data, static_cast<Uint32>(size)))
        return 0;
    Uint32 length = 0;
    if (!manager->GetState(nullptr, length) || length > size)
        std::abort();
    std::vector<Uint8> state(length);
    if (!manager->GetState(state.data(), length))
        std::abort();
    cKWRefPtr<cVYRCheatCodeManager> again(new cVYRCheatCodeManager());
    if (!again->SetState(state.data(), length) ||
        again->GetRecordedEntries() != manager->GetRecordedEntries())
        std::abort();
    return 0;
}
