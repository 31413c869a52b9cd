#pragma once

#include "tests/resdb/PersistObjects.h"

#include <cstdlib>
#include <vector>

// The object's record in the byte order asked for; a record that does not write is a fault.
template <typename T>
std::vector<Uint8> VYRFuzzWriteRecord(T& object, bool leastFirst)
{
    cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(leastFirst));
    if (!object.Write(*stream))
        std::abort();
    return stream->bytes;
}
