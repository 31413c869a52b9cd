#pragma once

#include "util/PXTypes.h"

class cIKWReadStream;

// Reads a count of items of at least bytesEach bytes; false (and logged for the caller, named as
// "cVYRFoo::Read") when the stream fails or the record cannot hold that many, so that nothing is
// allocated for a count a damaged save makes up.
bool VYRReadRecordCount(cIKWReadStream& stream, Uint32& count, Uint32 bytesEach,
                        const char* caller);
