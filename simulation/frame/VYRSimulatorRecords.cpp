#include "simulation/frame/VYRSimulatorRecords.h"

#include "framework/KWLog.h"
#include "framework/cIKWReadStream.h"
#include "resdb/VYRStreamHelpers.h"

bool VYRReadRecordCount(cIKWReadStream& stream, Uint32& count, Uint32 bytesEach, const char* caller)
{
    count = 0;
    if (!stream.ReadUint32(&count))
        return false;
    Uint64 left = 0;
    // A stream that does not know its length bounds the count as references are bounded.
    const bool fits = VYRGetBytesLeft(stream, left) ? static_cast<Uint64>(count) * bytesEach <= left
                                                    : count < kVYRMaxReferenceCount;
    if (!fits)
        KWLogError("Error: %s : Count beyond the record (%08x)\n", caller, count);
    return fits;
}
