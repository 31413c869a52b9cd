#pragma once

#include "util/PXTypes.h"

#include <cstddef>

// The software driver's bulk copy and fill: a streaming form (non-temporal stores) when the
// processor has the extended integer instructions, a plain form otherwise; both write the same
// bytes. SWFinishBulk orders the streaming stores before the frame is read again.
struct SWBulkRoutines
{
    void (*copyBytes)(void* dst, const void* src, std::size_t n);
    void (*fillDwords)(Uint32* dst, Uint32 value, std::size_t n);
};

const SWBulkRoutines& SWGetBulkRoutines();
const SWBulkRoutines& SWGetPlainBulkRoutines();
const SWBulkRoutines& SWGetStreamingBulkRoutines();
void SWFinishBulk();
