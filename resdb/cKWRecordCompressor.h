#pragma once

#include "resdb/cIKWRecordCompressor.h"
#include "util/cKWRefCount.h"

#include <cstddef>

constexpr Uint32 kKWRecordCompressorClassID = 0x035990a3;

// The resource database's record compressor: a byte-oriented LZ77 coding whose greedy search
// picks, at each position, the match that saves the most bytes over its code. Each call works
// on tables of its own, so one object may serve several threads.
class cKWRecordCompressor : public cIKWRecordCompressor, public cKWRefCount
{
public:
    // The largest plain size the 24-bit size field of a record can state.
    static constexpr Uint32 kMaxUncompressedSize = 0xFFFFFF;

    // cIKWUnknown
    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cIKWRecordCompressor
    bool Compress(const void* source, Uint32 sourceSize, void* destination,
                  Uint32& destinationSize) const override;
    bool Decompress(const void* record, Uint32 recordSize, void* destination,
                    Uint32& destinationSize) const override;
    Uint32 GetMaxCompressedSize(Uint32 size) const override;
    Uint32 GetCompressedSize(const void* record) const override;
    Uint32 GetUncompressedSize(const void* record) const override;
    void GetVersion(cIKWString& version) const override;

    // Compress into a block of a known capacity: fails rather than write past it. Sources over
    // kMaxUncompressedSize fail, since the record could not state their size.
    bool Compress(const void* source, Uint32 sourceSize, void* destination, Uint32 capacity,
                  Uint32& destinationSize) const;

    // Fast mode enters only the first position of each match into the search tables.
    void SetFastMode(bool fast) { mbFastMode = fast; }
    bool IsFastMode() const { return mbFastMode; }

    // A known signature, the whole header present and a stated record size within 16 MiB.
    bool IsValidRecord(const void* record, Uint32 recordSize) const;

private:
    bool mbFastMode = false;
};

// Runs a bare code stream (what follows a record's header) into exactly size bytes at
// destination, bounded by the codeSize bytes of codes: a copy reaching before the start, output
// beyond size and codes ending before the end code fail, with nothing written past size. On
// success consumed, when given, receives the code bytes read, the end code's literals included.
bool KWDecodeRecordCodes(const void* codes, size_t codeSize, void* destination, Uint32 size,
                         size_t* consumed = nullptr);

// Compresses a memory block. A null destination gets a block from PXAlloc that the caller
// releases with PXFree; otherwise destinationSize is the capacity of the caller's block. On
// success destinationSize is the record's size. Sources of 40,000,000 bytes or more are copied
// plain.
bool KWCompressRecord(const void* source, Uint32 sourceSize, void*& destination,
                      Uint32& destinationSize);

// The plain size the record states; false when the record is not valid or its stored stream
// cannot expand to that size.
bool KWGetDecompressedSize(const void* record, Uint32 recordSize, Uint32& size);

// Expands a compressed record. A null destination gets a block from PXAlloc of the plain
// size; otherwise destinationSize is the capacity of the caller's block, and one smaller than
// the plain size fails without a byte written. On success destinationSize is the plain size.
bool KWDecompressRecord(const void* record, Uint32 recordSize, void*& destination,
                        Uint32& destinationSize);
