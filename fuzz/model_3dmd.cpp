// Reads arbitrary bytes as a model file, as given and under every accepted version. A model that
// reads must build each frame's draw list, and every primitive of it must stay inside its
// buffers: each element it names is touched.
#include "tests/render/ModelTestSupport.h"

#include <cstdlib>

namespace
{

// Each input goes through one shared rig up to seven times, first unchanged and then once per
// version pair patched into bytes 16 to 19. A failed read ends just that pass, while a model that
// reads has its mesh count checked and its first frames, four at most, built and walked. A broken
// rule aborts, which the fuzzer reports as a crash. The sink is volatile so that the vertex loads
// are not optimised away.
volatile Uint32 gModelSink;

void _TouchDrawList(const cVYRModelDrawList& list)
{
    for (const cVYRModelPart& part : list.parts)
    {
        if (!part.vertices || !part.primitives)
            std::abort();
        const cVYRVertexBuffer& vertices = *part.vertices;
        if (vertices.data.size() != std::size_t{vertices.stride} * vertices.count)
            std::abort();
        // The 64-bit sum cannot wrap: first 0xFFFFFFFF with count 2 ends at 0x100000001, where 32
        // bits would give 1 and skip the loop.
        for (const cVYRPrimitive& p : part.primitives->primitives)
            for (Uint64 i = p.first; i < Uint64{p.first} + p.count; ++i)
            {
                const Uint32 vertex = part.indices ? part.indices->indices.at(i) : Uint32(i);
                if (vertex >= vertices.count)
                    std::abort();
                // With stride 0 the data is empty, so even vertex 0 has no byte to load.
                if (vertices.stride > 0)
                    gModelSink = vertices.data[std::size_t{vertex} * vertices.stride];
            }
    }
}

void _ReadModel(cModelReadRig& rig, const std::vector<Uint8>& bytes)
{
    bool read = false;
    const cKWRefPtr<cVYRModelResource> model = rig.Read(bytes, read);
    if (!read)
        return;
    Float32 box[6];
    model->GetBoundingBox(box);
    const cVYRModelAnimInfo& info = *model->GetAnimInfo();
    if (info.meshCount != info.meshes.size())
        std::abort();
    cVYRModelDrawList list;
    for (Uint32 frame = 0; frame < info.frameCount && frame < 4; ++frame)
    {
        if (!model->BuildFrame(frame, list))
            std::abort();
        _TouchDrawList(list);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    cModelReadRig rig;
    rig.textures->byId[0x07f94200] = 1;
    std::vector<Uint8> bytes(data, data + size);
    _ReadModel(rig, bytes);
    if (size < 20)
        return 0;
    static const Uint16 kVersions[][2] = {{0, 7}, {1, 0}, {1, 1}, {1, 2}, {1, 4}, {1, 5}};
    for (const auto& version : kVersions)
    {
        // Two 16-bit numbers, low byte first: {1, 5} becomes 01 00 05 00.
        bytes[16] = static_cast<Uint8>(version[0]);
        bytes[17] = 0;
        bytes[18] = static_cast<Uint8>(version[1]);
        bytes[19] = 0;
        _ReadModel(rig, bytes);
    }
    return 0;
}
