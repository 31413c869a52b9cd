#include "simulation/frame/VYRSimulatorRecords.h"

#include "city/cIVYROccupant.h"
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

bool VYRReadOccupantList(cIKWReadStream& stream, cVYROccupantRefList& list, const char* caller)
{
    // An object reference is a 32-bit index into the record's table.
    constexpr Uint32 kReferenceBytes = 4;
    list.clear();
    Uint32 count = 0;
    if (!VYRReadRecordCount(stream, count, kReferenceBytes, caller))
        return false;
    for (Uint32 i = 0; i < count; ++i)
    {
        void* raw = nullptr;
        if (!VYRReadObjectRef(stream, kVYROccupantIID, &raw, false))
        {
            list.clear();
            return false;
        }
        list.emplace_back().Attach(static_cast<cIVYROccupant*>(raw));
    }
    return !stream.IsFailed();
}
