#pragma once

// Reads arbitrary bytes as the record of a fresh object of type T. A record that reads must write
// a record that reads back to the same bytes. The first byte picks the byte order.
#include "tests/resdb/PersistObjects.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

template <typename T>
std::vector<Uint8> VYRFuzzWriteRecord(T& object, bool leastFirst)
{
    cKWRefPtr<cPersistBytesWriteStream> stream(new cPersistBytesWriteStream(leastFirst));
    if (!object.Write(*stream))
        std::abort();
    return stream->bytes;
}

template <typename T>
int VYRFuzzRecordRoundTrip(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool leastFirst = data[0] & 1;
    cKWRefPtr<T> object(new T());
    cKWRefPtr<cPersistBytesReadStream> in(
        new cPersistBytesReadStream(std::vector<Uint8>(data + 1, data + size), leastFirst));
    if (!object->Read(*in))
        return 0;
    const std::vector<Uint8> written = VYRFuzzWriteRecord(*object, leastFirst);
    cKWRefPtr<T> again(new T());
    cKWRefPtr<cPersistBytesReadStream> back(new cPersistBytesReadStream(written, leastFirst));
    if (!again->Read(*back) || back->position != written.size() ||
        VYRFuzzWriteRecord(*again, leastFirst) != written)
        std::abort();
    return 0;
}
