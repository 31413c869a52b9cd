#pragma once

#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

class cIKWReadStream;

// Whether a stored count of items, each at least size bytes, fits in what the record still
// holds; a refusal is logged as the reader's, naming what was counted. A count of 0 always
// fits, any other fails on a stream that cannot tell.
bool VYRAutomataCountFits(cIKWReadStream& stream, Uint32 count, Uint32 size, const char* reader,
                          const char* what);

// Reads count object references in the interface and appends each that resolves; false when
// one cannot be read.
template <typename T, typename tList>
bool VYRAutomataReadRefs(cIKWReadStream& stream, Uint32 iid, Uint32 count, tList& into)
{
    for (Uint32 i = 0; i < count; ++i)
    {
        cKWRefPtr<T> object;
        if (!VYRReadObjectRef(stream, iid, object.AsPPVoid(), false))
            return false;
        if (object)
            into.push_back(object);
    }
    return true;
}
