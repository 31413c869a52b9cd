#pragma once

#include "util/PXTypes.h"

class cIKWDBSegment;
class cIKWDBTypedRecord;
class cIKWUnknown;
template <typename T>
class cKWRefPtr;

// What the record-stream reader and writer share: the database segment behind a save-file
// record stream, and opening and closing a versioned typed record on a segment.
cIKWDBSegment* KWSegmentOfRecordStream(cIKWUnknown* stream, Uint32 recordIID);
bool KWOpenVersionedRecord(cKWRefPtr<cIKWDBSegment>& segment, cIKWDBSegment* from,
                           cKWRefPtr<cIKWDBTypedRecord>& record, Uint32 type, Uint32 group,
                           Uint32 instance, Uint32 mode, Uint16& version);
void KWCloseVersionedRecord(cKWRefPtr<cIKWDBSegment>& segment,
                            cKWRefPtr<cIKWDBTypedRecord>& record);
