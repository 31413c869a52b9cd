#pragma once

#include "framework/cIKWReadStream.h"
#include "resdb/VYRStreamHelpers.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <vector>

// Reads a count of items of at least bytesEach bytes; false (and logged for the caller, named as
// "cVYRFoo::Read") when the stream fails or the record cannot hold that many, so that nothing is
// allocated for a count a damaged save makes up.
bool VYRReadRecordCount(cIKWReadStream& stream, Uint32& count, Uint32 bytesEach,
                        const char* caller);

// A saved list of occupant references, its count checked against the record as above. A
// reference that does not read fails the list, left empty: it may have consumed nothing, and
// the loop would otherwise run to the count.
bool VYRReadOccupantList(cIKWReadStream& stream, cVYROccupantRefList& list, const char* caller);

// A saved reference to an object of the interface, empty when it names none; false when the
// reference does not read.
template <typename T>
bool VYRReadRef(cIKWReadStream& stream, Uint32 iid, cKWRefPtr<T>& ref)
{
    void* raw = nullptr;
    const bool read = VYRReadObjectRef(stream, iid, &raw, false);
    ref.Attach(static_cast<T*>(raw));
    return read;
}

// The count saved references that follow, keeping those that name an object; false when one
// does not read.
template <typename T>
bool VYRReadNamedRefs(cIKWReadStream& stream, Uint32 iid, Uint32 count,
                      std::vector<cKWRefPtr<T>>& out)
{
    out.clear();
    for (Uint32 i = 0; i < count && !stream.IsFailed(); ++i)
    {
        cKWRefPtr<T> ref;
        if (!VYRReadRef(stream, iid, ref))
            return false;
        if (ref)
            out.push_back(std::move(ref));
    }
    return true;
}
