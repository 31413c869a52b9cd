/*
 * Measures what is left of a record and allocates pixel memory, with null instead of an exception
 * on failure.
 */
#include "resdb/KWImageBytes.h"

#include "resdb/cIKWDBTypedRecord.h"

#include <new>

Uint32 KWGetRemainingBytes(cIKWDBTypedRecord& record)
{
    const Uint32 size = record.GetSize(), position = record.GetPosition();
    // A position past the end gives 0, not a wrapped difference.
    return position < size ? size - position : 0;
}

std::unique_ptr<Uint8[]> KWNewPixelBlock(Uint64 size)
{
    return std::unique_ptr<Uint8[]>(new (std::nothrow) Uint8[size ? size : 1]);
}

std::unique_ptr<Uint8[]> KWNewZeroedPixelBlock(Uint64 size)
{
    return std::unique_ptr<Uint8[]>(new (std::nothrow) Uint8[size ? size : 1]());
}
