/*
 * Places vertex buffers, index buffers and primitive lists in blocks of the model allocator and
 * destroys them there on the last release. It also grows a vertex buffer's box from its raw bytes,
 * and copies materials so that each copy holds its own texture references.
 */
#include "render/models/cVYRModelData.h"

#include "render/cIVYRTextureManager.h"
#include "render/models/cVYRModelAllocator.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// The records live in the model allocator's blocks.
template <typename T>
T* _ModelDataCreate()
{
    void* block = VYRModelAlloc(sizeof(T));
    return block ? new (block) T : nullptr;
}

template <typename T>
Uint16 _ModelDataRelease(T* record)
{
    if (record->refCount > 1)
        return --record->refCount;
    // Placement new needs an explicit destructor call; without it the storage of the record's
    // vectors would leak.
    record->~T();
    VYRModelFree(record, sizeof(T));
    return 0;
}

} // namespace

cVYRVertexBuffer* cVYRVertexBuffer::Create()
{
    return _ModelDataCreate<cVYRVertexBuffer>();
}

Uint16 cVYRVertexBuffer::Release()
{
    return _ModelDataRelease(this);
}

void cVYRVertexBuffer::ComputeBounds()
{
    // A position is the first 12 bytes of a vertex, and the data caps the count: 10 vertices of
    // stride 20 in 100 bytes give 5 usable ones.
    const size_t usable = stride >= 12 ? std::min<size_t>(count, data.size() / stride) : 0;
    size_t v = 0;
    const auto position = [this](size_t vertex, Float32 (&p)[3])
    { std::memcpy(p, data.data() + vertex * stride, sizeof p); };
    if (!HasBounds() && usable > 0)
    {
        position(0, boxMin);
        std::copy(std::begin(boxMin), std::end(boxMin), boxMax);
        v = 1;
    }
    for (; v < usable; ++v)
    {
        Float32 p[3];
        position(v, p);
        for (int k = 0; k < 3; ++k)
        {
            boxMin[k] = std::min(boxMin[k], p[k]);
            boxMax[k] = std::max(boxMax[k], p[k]);
        }
    }
}

cVYRIndexBuffer* cVYRIndexBuffer::Create()
{
    return _ModelDataCreate<cVYRIndexBuffer>();
}

Uint16 cVYRIndexBuffer::Release()
{
    return _ModelDataRelease(this);
}

cVYRPrimitiveList* cVYRPrimitiveList::Create()
{
    return _ModelDataCreate<cVYRPrimitiveList>();
}

Uint16 cVYRPrimitiveList::Release()
{
    return _ModelDataRelease(this);
}

void cVYRMaterialCopy::Assign(const cVYRMaterial& source)
{
    if (&source == this)
        return;
    for (const cVYRMaterialStage& stage : source.stages)
        if (stage.texture)
            stage.texture->AddRef();
    ReleaseTextures();
    // This copies bare texture pointers, which the references taken above now cover.
    static_cast<cVYRMaterial&>(*this) = source;
}
