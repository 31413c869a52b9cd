#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kKWRecordCompressorIID = 0x8359908e;

// Compresses and expands the records of packed database files. A compressed record starts with
// its own size (32-bit little-endian), the signature 0x10FB and the 24-bit big-endian plain size;
// the code stream follows.
class cIKWRecordCompressor : public cIKWUnknown
{
public:
    // Writes a whole compressed record; the destination holds GetMaxCompressedSize(sourceSize)
    // bytes. The destination size becomes the record's size (0 on failure).
    virtual bool Compress(const void* source, Uint32 sourceSize, void* destination,
                          Uint32& destinationSize) const = 0;
    // Expands a record into a destination of at least GetUncompressedSize bytes; a record that
    // is malformed or does not produce exactly that many bytes fails with destination size 0.
    virtual bool Decompress(const void* record, Uint32 recordSize, void* destination,
                            Uint32& destinationSize) const = 0;
    virtual Uint32 GetMaxCompressedSize(Uint32 size) const = 0;
    virtual Uint32 GetCompressedSize(const void* record) const = 0;
    virtual Uint32 GetUncompressedSize(const void* record) const = 0;
    virtual void GetVersion(cIKWString& version) const = 0;
};
