#pragma once

#include "util/PXTypes.h"

#include <string>
#include <vector>

using cBytes = std::vector<Uint8>;

// Deterministic sample inputs of the kinds records hold.
cBytes MakeText(size_t size, Uint32 seed);
cBytes MakeBinary(size_t size, Uint32 seed);
cBytes MakeImage(size_t size, Uint32 seed);
cBytes MakeNoise(size_t size, Uint32 seed);
// Runs of one byte of varying lengths.
cBytes MakeRuns(size_t size, Uint32 seed);
// Random bytes from a tiny alphabet: many short repeats, deep search trees.
cBytes MakeTwoSymbols(size_t size, Uint32 seed);
// A block that recurs at distances beyond every code's near range.
cBytes MakeFarRepeats(size_t size, Uint32 seed);
// Runs of a byte with recurring lengths and followers between stretches of noise.
cBytes MakeRunsInNoise(size_t size, Uint32 seed);
// Objects as a save file holds them: fixed layouts of ids, small numbers, zero padding and
// names, so that repeats carry short runs inside them.
cBytes MakeSaveLike(size_t size, Uint32 seed);

struct cSampleKind
{
    const char* name;
    cBytes (*make)(size_t size, Uint32 seed);
};
extern const cSampleKind kSampleKinds[9];

// The record format's greedy hash-chain search written as plainly as it is defined, with its own
// tables and hash, as the measure of what the compressor must write.
cBytes ReferenceCompress(const cBytes& input, bool fast);

// The record format's code stream decoded one byte at a time, checking every bound: the plain
// bytes of a record with a known signature, or false where the record is damaged.
bool ReferenceExpand(const cBytes& record, cBytes& plain);
