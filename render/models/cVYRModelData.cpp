#include "render/models/cVYRModelData.h"

#include "render/cIVYRTextureManager.h"
#include "render/models/cVYRModelAllocator.h"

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
    static_cast<cVYRMaterial&>(*this) = source;
}
