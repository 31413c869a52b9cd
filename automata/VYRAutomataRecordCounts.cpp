/*
 * Refuses a stored count that is too large for the bytes left in its record.
 */
#include "automata/VYRAutomataRecordCounts.h"

#include "framework/KWLog.h"
#include "resdb/VYRStreamHelpers.h"

bool VYRAutomataCountFits(cIKWReadStream& stream, Uint32 count, Uint32 size, const char* reader,
                          const char* what)
{
    Uint64 left = 0;
    // Dividing avoids an overflowing product: with 20 bytes left and size 8, 2 items fit and 3 do
    // not. A size of 0 is not allowed.
    if (count == 0 || (VYRGetBytesLeft(stream, left) && count <= left / size))
        return true;
    KWLogError("Error: %s : More %s than the record holds (%08x)\n", reader, what, count);
    return false;
}
