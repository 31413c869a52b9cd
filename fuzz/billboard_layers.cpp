// Reads arbitrary bytes as a billboard layer and as a billboard description. A layer that reads
// holds exactly its header and the cells it counts; a description that reads names a layer for
// every level.
#include "tests/resdb/ResDBTestSupport.h"

#include "render/models/cVYRBillboardResources.h"

#include <cstdlib>

namespace
{

// Makes an empty resource through the factory, keys it and has the factory fill it from an
// in-memory record. False means the bytes were refused, which is a normal outcome; failing to make
// the resource at all aborts.
bool _ReadBillboardResource(cIKWPersistResourceFactory& factory, Uint32 type, const cBytes& bytes,
                            cKWRefPtr<cIKWPersistResource>& out)
{
    void* made = nullptr;
    if (!factory.CreateInstance(type, kKWPersistResourceIID, &made))
        std::abort();
    out.Attach(static_cast<cIKWPersistResource*>(made));
    const cKWPersistResourceKey key(type, 1, 0x4000);
    out->SetKey(key);
    const cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true, bytes));
    return factory.ReadResourceData(out, record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const cKWRefPtr<cIKWPersistResourceFactory> factory(
        static_cast<cIKWPersistResourceFactory*>(cVYRBillboardResourceFactory::Create()));
    const cBytes bytes(data, data + size);
    cKWRefPtr<cIKWPersistResource> resource;
    if (_ReadBillboardResource(*factory, kVYRBillboardLayerType, bytes, resource))
    {
        auto& layer = dynamic_cast<cVYRBillboardLayerResource&>(*resource);
        const Uint8* block = layer.GetData();
        // The block is the input less four bytes. The 32-byte minimum must hold before the count
        // at offsets 28 to 31 is read.
        if (!block || layer.GetDataSize() != size - 4 || layer.GetDataSize() < 32)
            std::abort();
        const Uint32 cells = Uint32{block[28]} | Uint32{block[29]} << 8 |
                             Uint32{block[30]} << 16 | Uint32{block[31]} << 24;
        // Two cells need 2 * 8 + 32 = 48 bytes, so an input of 52. The product is taken in 64 bits
        // because a count of 0x20000000 would wrap to 0 in 32 and pass with a bare header.
        if (Uint64{cells} * 8 + 32 != layer.GetDataSize())
            std::abort();
    }
    // The same bytes are tried again whether or not they read as a layer.
    if (_ReadBillboardResource(*factory, kVYRBillboardDescriptionType, bytes, resource))
    {
        const auto& description = dynamic_cast<cVYRBillboardDescription&>(*resource);
        for (const Uint32 id : description.GetDescription()->levelIds)
            if (id == 0)
                std::abort();
    }
    return 0;
}
