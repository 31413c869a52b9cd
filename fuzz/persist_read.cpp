// Reads arbitrary bytes as a serialised resource of test nodes. The reader must stay inside the
// record, allocate no more than it holds and bound its nesting; whatever graph it builds must
// write again.
#include "fuzz/PersistFuzzing.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Uint8 flags = data[0];
    const cBytes record(data + 1, data + size);
    cPersistNodeCOM com;
    KWSetCOM(&com);
    cKWRefPtr<cPersistNode> resource = new cPersistNode;
    cKWRefPtr<cIKWReadStream> stream;
    if (flags & kFuzzSizelessStream)
    {
        stream = new cPersistBytesReadStream(record, flags & kFuzzLeastFirst);
    }
    else
    {
        cKWRefPtr<cTestRecord> typed =
            new cTestRecord({}, nullptr, flags & kFuzzLeastFirst, record);
        void* raw = nullptr;
        if (typed->QueryInterface(kKWReadStreamIID, &raw))
            stream.Attach(static_cast<cIKWReadStream*>(raw));
    }
    cKWRefPtr<cIKWPersistReadRecord> reader = new cKWPersistReadRecord;
    reader->ReadResource(resource, stream);

    cKWRefPtr<cPersistBytesWriteStream> out = new cPersistBytesWriteStream(true);
    cKWRefPtr<cIKWPersistWriteRecord> writer = new cKWPersistWriteRecord;
    writer->WriteResource(resource, out);
    resource->Unlink();
    com.Forget();
    KWSetCOM(nullptr);
    return 0;
}
