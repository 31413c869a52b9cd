#pragma once

#include "platform/PXD3DLayer.h"
#include "util/cIKWUnknown.h"
#include "util/cKWRefCount.h"

#include <vector>

constexpr Uint32 kKWD3DVertexBatcherIID = 0x09cd86f9;

// The batch vertex: position, diffuse colour, two texture coordinate sets (format code 11).
constexpr Sint32 kKWD3DBatchVertexFormat = 11;
constexpr Uint32 kKWD3DBatchVertexSize = 32;
// Bytes of one vertex buffer.
constexpr Uint32 kKWD3DVertexBufferBytes = 65536;

// The driver side the batcher asks before it draws a locked slot.
class cIKWD3DStageApplier
{
public:
    virtual void ApplyChangedStages() = 0;

protected:
    virtual ~cIKWD3DStageApplier() = default;
};

// Locking and drawing vertex-buffer slots from outside the driver.
class cIKWD3DVertexBatcher : public cIKWUnknown
{
public:
    virtual Uint32 Reserved() = 0;
    virtual Uint32 GetSlotFormat(Uint32 slot) = 0;
    virtual Uint32 GetSlotCapacity(Uint32 slot) = 0;
    virtual void* LockSlot(Uint32 slot, Uint32 count) = 0;
    virtual void* ExtendLock(Uint32 slot, Uint32 count) = 0;
    virtual void UnlockSlot(Uint32 slot) = 0;
    // Interface primitive kinds.
    virtual void DrawSlot(Uint32 slot, Uint32 kind) = 0;
    virtual void DrawSlotIndexed(Uint32 slot, Uint32 kind, const Uint16* indices,
                                 Uint32 indexCount) = 0;
    virtual PXD3DResult RecreateBuffers() = 0;
};

struct cKWD3DQueuedDraw
{
    Uint32 type = 0;
    Uint32 start = 0;
    Uint32 vertexCount = 0;
    Uint16* indices = nullptr;
    Uint32 indexCount = 0;
};

struct cKWD3DVertexBufferSlot
{
    cPXD3DSystem* system = nullptr;
    cPXD3DVertexBuffer* buffer = nullptr;
    Uint32 capacity = 0;
    Uint32 vertexFormat = kKWD3DBatchVertexFormat;
    Uint32 caps = 0;
    Uint8* lockedMemory = nullptr;
    Uint32 writePosition = 0;
    Uint32 lockStart = 0;
    Uint32 stride = kKWD3DBatchVertexSize;
    bool discardAtNextLock = false;
    bool locked = false;
};

// Copies the driver's draws into one dynamic vertex buffer of batch vertices and merges
// consecutive list draws of one type, so a frame's many small draws reach the device as few
// large ones. Also hands out the 16-bit index space the driver writes its indices into.
// Vertices larger than a batch vertex are drawn straight from the caller's memory.
class cKWD3DVertexBatcher : public cIKWD3DVertexBatcher, public cPXRefCounted
{
public:
    // count vertices of vertexFormat, stride bytes apart, as batch vertices; fields the format
    // lacks are left as they were. False only when the memory could not be read or written.
    static bool CopyVertices(Sint32 vertexFormat, Sint32 stride, Uint32 count, const void* src,
                             void* dst);
    // The device's vertex-format bits of a driver vertex format.
    static Uint32 VertexFormatToFVF(Sint32 vertexFormat);

    cKWD3DVertexBatcher() = default;
    ~cKWD3DVertexBatcher() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    void Attach(cIKWD3DStageApplier* driver, cPXD3DSystem* system, cPXD3DDevice* device);
    void Detach();
    void ReleaseBuffers();
    void AddVertexBufferSlot(cIKWD3DStageApplier* driver, cPXD3DSystem* system,
                             cPXD3DDevice* device);
    Uint16* AllocIndices(Uint32 count);
    // primitiveType is the device's; indices index the caller's array from vertices and lie in
    // the index space.
    PXD3DResult Submit(Sint32 vertexFormat, Uint32 primitiveType, Uint32 stride, Uint32 first,
                       Uint32 vertexCount, const void* vertices, Uint32 indexCount,
                       Uint16* indices);
    PXD3DResult Flush();
    bool IsAttached() const { return mSystem != nullptr; }
    const std::vector<cKWD3DQueuedDraw>& GetQueue() const { return mQueue; }

    Uint32 Reserved() override;
    Uint32 GetSlotFormat(Uint32 slot) override;
    Uint32 GetSlotCapacity(Uint32 slot) override;
    void* LockSlot(Uint32 slot, Uint32 count) override;
    void* ExtendLock(Uint32 slot, Uint32 count) override;
    void UnlockSlot(Uint32 slot) override;
    void DrawSlot(Uint32 slot, Uint32 kind) override;
    void DrawSlotIndexed(Uint32 slot, Uint32 kind, const Uint16* indices,
                         Uint32 indexCount) override;
    PXD3DResult RecreateBuffers() override;

private:
    PXD3DResult _CreateBuffer(cKWD3DVertexBufferSlot& slot, Uint32 capacity);
    Uint8* _LockAppend(cKWD3DVertexBufferSlot& slot, Uint32 count, bool allowWrap);
    void _Unlock(cKWD3DVertexBufferSlot& slot);
    PXD3DResult _IssueQueue();
    PXD3DResult _DrawDirect(Sint32 vertexFormat, Uint32 type, Uint32 stride, Uint32 first,
                            Uint32 vertexCount, const void* vertices, Uint32 indexCount,
                            const Uint16* indices);
    PXD3DResult _CopyIntoLock(Sint32 vertexFormat, Uint32 stride, Uint32 first, Uint32 vertexCount,
                              const void* vertices, Uint8* lock);

    cIKWD3DStageApplier* mDriver = nullptr;
    cPXD3DSystem* mSystem = nullptr;
    cPXD3DDevice* mDevice = nullptr;
    std::vector<cKWD3DQueuedDraw> mQueue;
    std::vector<Uint16> mIndexSpace;
    Uint32 mIndicesUsed = 0;
    std::vector<cKWD3DVertexBufferSlot> mSlots;
};
