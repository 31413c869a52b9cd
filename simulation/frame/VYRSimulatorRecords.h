#pragma once

#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"

class cIKWReadStream;

// Reads a count of items of at least bytesEach bytes; false (and logged for the caller, named as
// "cVYRFoo::Read") when the stream fails or the record cannot hold that many, so that nothing is
// allocated for a count a damaged save makes up.
bool VYRReadRecordCount(cIKWReadStream& stream, Uint32& count, Uint32 bytesEach,
                        const char* caller);

// A saved list of occupant references, its count checked against the record as above. A
// reference that does not read fails the list, left empty: it may have consumed nothing, and
// the loop would otherwise run to the count.
bool VYRReadOccupantList(cIKWReadStream& stream, cVYROccupantRefList& list, const char* caller);
