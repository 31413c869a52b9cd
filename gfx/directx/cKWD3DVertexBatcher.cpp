/*
 * Gathers small draws in slot 0's dynamic vertex buffer and issues them to the device later.
 * Submit converts vertices to the 32-byte batch layout, appends them, and extends the last queued
 * draw or queues a new one; _IssueQueue then draws the queue. Queued draws hold buffer positions
 * and raw pointers into mIndexSpace, so the buffer may wrap and the index space may move only once
 * the queue has been issued. Formats the layout cannot hold, and draws larger than the buffer, go
 * through _DrawDirect. Slots must be added before Attach, which creates the buffers of the slots
 * it finds.
 */
#include "gfx/directx/cKWD3DVertexBatcher.h"

#include "gfx/driver/KWVertexFormat.h"

#include <cstring>

namespace
{

// These are compared as whole values with what KWTranslateVertexFormat returns, so a format with
// any additional field matches none of them.
constexpr Uint32 kBatcherDescPosition = 0x80000001;
constexpr Uint32 kBatcherDescPositionColor = 0x80000101;
constexpr Uint32 kBatcherDescPositionTex1 = 0x80004001;
constexpr Uint32 kBatcherDescPositionTex2 = 0x80008001;
constexpr Uint32 kBatcherDescPositionColorTex1 = 0x80004101;
constexpr Uint32 kBatcherDescBatch = 0x80008101;
constexpr Uint32 kBatcherWhite = 0xffffffff;

// Interface primitive kinds as device types; quads and quad strips arrive as triangle lists.
constexpr Uint32 kBatcherPrimitive[8] = {kPXD3DTriangleList, kPXD3DTriangleStrip, kPXD3DTriangleFan,
                                         kPXD3DPointList,    kPXD3DLineList,      kPXD3DLineStrip,
                                         kPXD3DTriangleList, kPXD3DTriangleList};

// Only lists can be joined by appending vertices: each primitive in them stands alone. Appending
// one strip or fan to another would draw extra triangles between the two.
bool _BatcherMergeable(Uint32 type)
{
    return type == kPXD3DTriangleList || type == kPXD3DLineList || type == kPXD3DPointList;
}

// Whether the batch layout can hold vertices of the format: the ones with normals (lit models)
// cannot, and their draws go to the device as they are.
bool _BatcherHolds(Sint32 vertexFormat, Uint32 stride)
{
    // A stride that is not a multiple of four gives descriptor 0, which equals none of the
    // layouts, so such vertices are drawn directly.
    const Uint32 descriptor = stride % 4 ? 0 : KWTranslateVertexFormat(vertexFormat);
    return descriptor == kBatcherDescBatch || descriptor == kBatcherDescPosition ||
           descriptor == kBatcherDescPositionColor || descriptor == kBatcherDescPositionTex1 ||
           descriptor == kBatcherDescPositionTex2 || descriptor == kBatcherDescPositionColorTex1;
}

} // namespace

// The target layout is position at byte 0, colour at 12, first texture set at 16 and second at 24.
// Source fields are packed in the same order without gaps, which is why one memcpy covers position
// and colour (16 bytes) or position, colour and one set (24 bytes).
bool cKWD3DVertexBatcher::CopyVertices(Sint32 vertexFormat, Sint32 stride, Uint32 count,
                                       const void* src, void* dst)
{
    if (!count)
        return true;
    // No memory to read or write stands for the fault of a guarded copy.
    if (!src || !dst || stride < 0)
        return false;
    const Uint32 descriptor = stride % 4 ? 0 : KWTranslateVertexFormat(vertexFormat);
    const auto* from = static_cast<const Uint8*>(src);
    auto* to = static_cast<Uint8*>(dst);
    if (descriptor == kBatcherDescBatch)
    {
        if (stride == static_cast<Sint32>(kKWD3DBatchVertexSize))
            std::memcpy(to, from, static_cast<size_t>(count) * kKWD3DBatchVertexSize);
        return true;
    }
    if (descriptor != kBatcherDescPosition && descriptor != kBatcherDescPositionColor &&
        descriptor != kBatcherDescPositionTex1 && descriptor != kBatcherDescPositionTex2 &&
        descriptor != kBatcherDescPositionColorTex1)
        return true;
    // The source advances by the caller's stride and the target by 32 bytes, so interleaved data
    // that the format does not name is skipped.
    for (Uint32 i = 0; i < count; ++i, from += stride, to += kKWD3DBatchVertexSize)
    {
        switch (descriptor)
        {
            case kBatcherDescPositionColor:
                std::memcpy(to, from, 16);
                break;
            case kBatcherDescPositionColorTex1:
                std::memcpy(to, from, 24);
                break;
            // These formats carry no colour, so opaque white is written in its place. Their
            // texture coordinates start at source byte 12 but belong at target byte 16, hence the
            // separate copies.
            default:
                std::memcpy(to, from, 12);
                std::memcpy(to + 12, &kBatcherWhite, 4);
                if (descriptor == kBatcherDescPositionTex1)
                    std::memcpy(to + 16, from + 12, 8);
                else if (descriptor == kBatcherDescPositionTex2)
                    std::memcpy(to + 16, from + 12, 16);
                break;
        }
    }
    return true;
}

// Translates by counting elements, not by the descriptor. Coordinate sets are summed over the four
// texture element types, and two or more sets all give the two-set flag.
Uint32 cKWD3DVertexBatcher::VertexFormatToFVF(Sint32 vertexFormat)
{
    Uint32 fvf = 0;
    if (KWGetVertexElementCount(vertexFormat, kKWVertexElement_Position))
        fvf |= kPXD3DVertexXYZ;
    if (KWGetVertexElementCount(vertexFormat, kKWVertexElement_Normal))
        fvf |= kPXD3DVertexNormal;
    if (KWGetVertexElementCount(vertexFormat, kKWVertexElement_Color))
        fvf |= kPXD3DVertexDiffuse;
    Uint32 sets = 0;
    for (Uint32 type = kKWVertexElement_TexCoord1; type <= kKWVertexElement_TexCoord4; ++type)
        sets += KWGetVertexElementCount(vertexFormat, type);
    if (sets >= 2)
        fvf |= kPXD3DVertexTex2;
    else if (sets == 1)
        fvf |= kPXD3DVertexTex1;
    return fvf;
}

cKWD3DVertexBatcher::~cKWD3DVertexBatcher()
{
    ReleaseBuffers();
}

// An interface handed out carries a new reference that the caller must release. For an unknown id,
// *out is not written.
bool cKWD3DVertexBatcher::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWD3DVertexBatcherIID)
        return false;
    AddRef();
    *out = static_cast<cIKWD3DVertexBatcher*>(this);
    return true;
}

Uint32 cKWD3DVertexBatcher::AddRef()
{
    return cPXRefCounted::AddRef();
}

Uint32 cKWD3DVertexBatcher::Release()
{
    return cPXRefCounted::Release();
}

// The three pointers are borrowed: no reference is taken, so Detach has to run before their owner
// releases them. Buffers are created through each slot's own system pointer, stored when the slot
// was added.
void cKWD3DVertexBatcher::Attach(cIKWD3DStageApplier* driver, cPXD3DSystem* system,
                                 cPXD3DDevice* device)
{
    mDriver = driver;
    mSystem = system;
    mDevice = device;
    RecreateBuffers();
}

// Drops the queue and the buffers but keeps the slot records with their format and caps, so a
// later Attach can create the buffers anew. ReleaseBuffers removes the slots as well.
void cKWD3DVertexBatcher::Detach()
{
    if (!mSystem)
        return;
    mDriver = nullptr;
    mSystem = nullptr;
    mDevice = nullptr;
    mQueue.clear();
    for (cKWD3DVertexBufferSlot& slot : mSlots)
    {
        slot.capacity = 0;
        slot.lockedMemory = nullptr;
        slot.writePosition = 0;
        slot.discardAtNextLock = false;
        slot.locked = false;
        if (slot.buffer)
            slot.buffer->Release();
        slot.buffer = nullptr;
    }
}

void cKWD3DVertexBatcher::ReleaseBuffers()
{
    Detach();
    mIndexSpace.clear();
    mIndicesUsed = 0;
    // Detach returns early when no system is attached, so buffers that still exist in that case
    // are released here.
    for (cKWD3DVertexBufferSlot& slot : mSlots)
        if (slot.buffer)
            slot.buffer->Release();
    mSlots.clear();
}

// Only records the slot; its buffer comes from RecreateBuffers. Without a device, with failing
// caps or without hardware transform and lighting, the buffer is placed in system memory.
void cKWD3DVertexBatcher::AddVertexBufferSlot(cIKWD3DStageApplier*, cPXD3DSystem* system,
                                              cPXD3DDevice* device)
{
    cKWD3DVertexBufferSlot slot;
    slot.system = system;
    sPXD3DDeviceCaps caps;
    const bool hardwareTnL = device && !PXD3DFailed(device->GetCaps(caps)) &&
                             (caps.deviceCaps & kPXD3DDeviceHWTransformAndLight);
    slot.caps = kPXD3DBufferWriteOnly | (hardwareTnL ? 0 : kPXD3DBufferSystemMemory);
    slot.stride = KWGetVertexFormatSize(kKWD3DBatchVertexFormat);
    mSlots.push_back(slot);
}

// Hands out consecutive ranges of one array. With a capacity of 100, 90 used and 20 wanted, the
// queue is issued first because its draws point into the old memory; the array then grows to 110
// and the new range starts at 0. Growth within the capacity moves nothing, so earlier pointers
// stay valid.
Uint16* cKWD3DVertexBatcher::AllocIndices(Uint32 count)
{
    if (static_cast<size_t>(mIndicesUsed) + count > mIndexSpace.size())
    {
        const Uint32 old = mIndicesUsed;
        // Growing past the capacity moves the indices handed out already.
        if (static_cast<size_t>(mIndicesUsed) + count > mIndexSpace.capacity())
        {
            _IssueQueue();
            mIndicesUsed = 0;
        }
        mIndexSpace.resize(static_cast<size_t>(old) + count);
    }
    Uint16* indices = mIndexSpace.data() + mIndicesUsed;
    mIndicesUsed += count;
    return indices;
}

PXD3DResult cKWD3DVertexBatcher::_CopyIntoLock(Sint32 vertexFormat, Uint32 stride, Uint32 first,
                                               Uint32 vertexCount, const void* vertices,
                                               Uint8* lock)
{
    // CopyVertices gets null when there is no vertex array, since an offset added to a null
    // pointer would no longer test as null.
    const auto* from = static_cast<const Uint8*>(vertices) + static_cast<size_t>(first) * stride;
    const bool copied = CopyVertices(vertexFormat, static_cast<Sint32>(stride), vertexCount,
                                     vertices ? from : nullptr, lock);
    // The lock is ended before the result is looked at, so a failed copy does not leave slot 0
    // locked and refusing later locks.
    _Unlock(mSlots[0]);
    if (!copied)
    {
        RecreateBuffers();
        return kPXD3DFail;
    }
    return kPXD3DOk;
}

// On success the vertices have been copied, so the caller may change its array afterwards. The
// indices are rewritten in place and stay referenced by the queue until it is issued.
PXD3DResult cKWD3DVertexBatcher::Submit(Sint32 vertexFormat, Uint32 primitiveType, Uint32 stride,
                                        Uint32 first, Uint32 vertexCount, const void* vertices,
                                        Uint32 indexCount, Uint16* indices)
{
    if (!mSystem || mSlots.empty())
        return kPXD3DFail;
    if (KWGetVertexFormatSize(vertexFormat) > kKWD3DBatchVertexSize ||
        !_BatcherHolds(vertexFormat, stride))
        return _DrawDirect(vertexFormat, primitiveType, stride, first, vertexCount, vertices,
                           indexCount, indices);
    cKWD3DVertexBufferSlot& slot = mSlots[0];
    if (!mQueue.empty())
    {
        // Wrapping is forbidden here because it would discard vertices that queued draws still
        // need. A null lock leads to the path below, which issues the queue first.
        if (Uint8* lock = _LockAppend(slot, vertexCount, false))
        {
            const PXD3DResult copied =
                _CopyIntoLock(vertexFormat, stride, first, vertexCount, vertices, lock);
            if (PXD3DFailed(copied))
                return copied;
            cKWD3DQueuedDraw& last = mQueue.back();
            const bool bothIndexed = last.indices && indices;
            const bool neitherIndexed = !last.indices && !indices;
            if (last.type == primitiveType && _BatcherMergeable(primitiveType) &&
                (bothIndexed || neitherIndexed))
            {
                // An index counts from the caller's array, while the merged draw counts from
                // last.start. With last.start 100, lockStart 140 and first 10, shift is 30: index
                // 12 becomes 42, which is buffer vertex 142, the third one copied. Only the index
                // count grows, so the merged draw reads the new indices directly behind its old
                // ones.
                const Uint32 shift = slot.lockStart - last.start - first;
                for (Uint32 i = 0; indices && i < indexCount; ++i)
                    indices[i] = static_cast<Uint16>(indices[i] + shift);
                last.indexCount += indices ? indexCount : 0;
                last.vertexCount += vertexCount;
                return kPXD3DOk;
            }
            // An unmerged draw starts at its own lockStart, where vertex first was copied, so its
            // indices only lose first.
            for (Uint32 i = 0; indices && first && i < indexCount; ++i)
                indices[i] = static_cast<Uint16>(indices[i] - first);
            mQueue.push_back({primitiveType, slot.lockStart, vertexCount, indices, indexCount});
            return kPXD3DOk;
        }
    }
    _IssueQueue();
    Uint8* lock = _LockAppend(slot, vertexCount, true);
    // A draw larger than the whole buffer is drawn from the caller's memory, not dropped.
    if (!lock)
        return _DrawDirect(vertexFormat, primitiveType, stride, first, vertexCount, vertices,
                           indexCount, indices);
    const PXD3DResult copied =
        _CopyIntoLock(vertexFormat, stride, first, vertexCount, vertices, lock);
    if (PXD3DFailed(copied))
        return copied;
    for (Uint32 i = 0; indices && first && i < indexCount; ++i)
        indices[i] = static_cast<Uint16>(indices[i] - first);
    mQueue.push_back({primitiveType, slot.lockStart, vertexCount, indices, indexCount});
    return kPXD3DOk;
}

// Only here does the index space start over from its front, after the queue that pointed into it
// has been issued.
PXD3DResult cKWD3DVertexBatcher::Flush()
{
    const PXD3DResult result = _IssueQueue();
    mIndicesUsed = 0;
    return result;
}

// Leaves mIndicesUsed alone: Submit calls this while holding indices of a draw it has yet to
// queue, and a reset would let the next AllocIndices overwrite them. The result returned is that
// of the last draw.
PXD3DResult cKWD3DVertexBatcher::_IssueQueue()
{
    if (mQueue.empty())
        return kPXD3DOk;
    if (!mSystem || !mDevice || mSlots.empty())
        return kPXD3DFail;
    PXD3DResult result = kPXD3DOk;
    cPXD3DVertexBuffer* buffer = mSlots[0].buffer;
    for (const cKWD3DQueuedDraw& draw : mQueue)
        result =
            draw.indices
                ? mDevice->DrawIndexedPrimitiveVB(draw.type, buffer, draw.start, draw.vertexCount,
                                                  draw.indices, draw.indexCount)
                : mDevice->DrawPrimitiveVB(draw.type, buffer, draw.start, draw.vertexCount);
    mQueue.clear();
    return result;
}

// For an indexed draw with first 10 and vertexCount 5, the array is passed from its start with 15
// vertices, so the indices need no change. A stride other than the packed size selects the strided
// device calls.
PXD3DResult cKWD3DVertexBatcher::_DrawDirect(Sint32 vertexFormat, Uint32 type, Uint32 stride,
                                             Uint32 first, Uint32 vertexCount, const void* vertices,
                                             Uint32 indexCount, const Uint16* indices)
{
    const Uint32 fvf = VertexFormatToFVF(vertexFormat);
    const Uint32 size = KWGetVertexFormatSize(vertexFormat);
    // Indices count from the array's start, plain draws from the first vertex.
    const auto* base = static_cast<const Uint8*>(vertices);
    const void* from = indices ? vertices : base + static_cast<size_t>(first) * stride;
    const Uint32 count = indices ? first + vertexCount : vertexCount;
    if (stride == size)
        return indices ? mDevice->DrawIndexedPrimitive(type, fvf, from, count, indices, indexCount)
                       : mDevice->DrawPrimitive(type, fvf, from, count);
    return indices ? mDevice->DrawIndexedPrimitiveStrided(type, fvf, from, stride, count, indices,
                                                          indexCount)
                   : mDevice->DrawPrimitiveStrided(type, fvf, from, stride, count);
}

// Replaces the slot's buffer; a capacity of 0 only releases it. After a failure the buffer is
// null, which _LockAppend refuses.
PXD3DResult cKWD3DVertexBatcher::_CreateBuffer(cKWD3DVertexBufferSlot& slot, Uint32 capacity)
{
    slot.capacity = capacity;
    slot.writePosition = 0;
    slot.lockedMemory = nullptr;
    slot.discardAtNextLock = false;
    if (slot.buffer)
        slot.buffer->Release();
    slot.buffer = nullptr;
    if (!capacity)
        return kPXD3DOk;
    if (!slot.system || PXD3DFailed(slot.system->TestCooperativeLevel()))
        return kPXD3DFail;
    sPXD3DVertexBufferDesc desc;
    desc.caps = slot.caps;
    desc.vertexFormat = VertexFormatToFVF(static_cast<Sint32>(slot.vertexFormat));
    desc.vertexCount = capacity;
    const PXD3DResult result = slot.system->CreateVertexBuffer(desc, &slot.buffer);
    if (PXD3DFailed(result))
        slot.capacity = 0;
    return result;
}

// Returns memory for count vertices behind the last ones, or null. With 2048 vertices of capacity
// and 2000 written, a request for 100 fails without allowWrap; with it, the old contents are
// discarded and writing restarts at 0.
Uint8* cKWD3DVertexBatcher::_LockAppend(cKWD3DVertexBufferSlot& slot, Uint32 count, bool allowWrap)
{
    if (slot.locked || !slot.buffer || count > slot.capacity)
        return nullptr;
    if (slot.writePosition + count > slot.capacity)
    {
        if (!allowWrap)
            return nullptr;
        slot.discardAtNextLock = true;
        slot.writePosition = 0;
    }
    // NoOverwrite promises the device that vertices already written stay untouched, so it can go
    // on drawing from them. Discard gives up the contents, which the wrap above requires.
    Uint32 flags = kPXD3DLockWait | kPXD3DLockWriteOnly;
    if (slot.discardAtNextLock)
    {
        flags |= kPXD3DLockDiscard;
        slot.discardAtNextLock = false;
    }
    else
        flags |= kPXD3DLockNoOverwrite;
    void* memory = nullptr;
    PXD3DResult result = slot.buffer->Lock(flags, &memory);
    if (result == kPXD3DSurfaceLost)
    {
        // A re-created buffer starts empty, so the lock starts at its front.
        if (PXD3DFailed(_CreateBuffer(slot, slot.capacity)) || count > slot.capacity)
            return nullptr;
        result = slot.buffer->Lock(flags, &memory);
    }
    if (PXD3DFailed(result))
        return nullptr;
    if (!memory)
    {
        slot.buffer->Unlock();
        return nullptr;
    }
    slot.lockedMemory = static_cast<Uint8*>(memory);
    slot.lockStart = slot.writePosition;
    slot.writePosition += count;
    slot.locked = true;
    return slot.lockedMemory + static_cast<size_t>(slot.stride) * slot.lockStart;
}

// A failing unlock means the contents cannot be relied on, so the buffer is created again, empty.
void cKWD3DVertexBatcher::_Unlock(cKWD3DVertexBufferSlot& slot)
{
    if (slot.buffer && PXD3DFailed(slot.buffer->Unlock()))
        _CreateBuffer(slot, slot.capacity);
    slot.locked = false;
    slot.lockedMemory = nullptr;
}

Uint32 cKWD3DVertexBatcher::Reserved()
{
    return 0;
}

Uint32 cKWD3DVertexBatcher::GetSlotFormat(Uint32 slot)
{
    return slot < mSlots.size() ? mSlots[slot].vertexFormat : 0;
}

Uint32 cKWD3DVertexBatcher::GetSlotCapacity(Uint32 slot)
{
    return slot < mSlots.size() ? mSlots[slot].capacity : 0;
}

void* cKWD3DVertexBatcher::LockSlot(Uint32 slot, Uint32 count)
{
    if (!mSystem || slot >= mSlots.size())
        return nullptr;
    // Slot 0 also holds the queued draws' vertices, and the lock below may wrap and discard them,
    // so they are drawn first.
    if (slot == 0)
        Flush();
    return _LockAppend(mSlots[slot], count, true);
}

// Extends a lock that is still open. lockedMemory is the buffer's front, so the new part lies
// directly behind the vertices reserved so far, and DrawSlot draws both parts as one range.
void* cKWD3DVertexBatcher::ExtendLock(Uint32 slot, Uint32 count)
{
    if (!mSystem || slot >= mSlots.size())
        return nullptr;
    cKWD3DVertexBufferSlot& s = mSlots[slot];
    if (!s.locked || s.writePosition + count > s.capacity)
        return nullptr;
    Uint8* memory = s.lockedMemory + static_cast<size_t>(s.stride) * s.writePosition;
    s.writePosition += count;
    return memory;
}

void cKWD3DVertexBatcher::UnlockSlot(Uint32 slot)
{
    if (mSystem && slot < mSlots.size())
        _Unlock(mSlots[slot]);
}

void cKWD3DVertexBatcher::DrawSlot(Uint32 slot, Uint32 kind)
{
    DrawSlotIndexed(slot, kind, nullptr, 0);
}

void cKWD3DVertexBatcher::DrawSlotIndexed(Uint32 slot, Uint32 kind, const Uint16* indices,
                                          Uint32 indexCount)
{
    if (!mSystem || !mDevice || slot >= mSlots.size() || kind >= 8)
        return;
    // Brings the texture stages up to date first, as this draw bypasses the driver's own draw
    // calls.
    if (mDriver)
        mDriver->ApplyChangedStages();
    const cKWD3DVertexBufferSlot& s = mSlots[slot];
    // The range runs from the last lock's start to the write position, so it includes what
    // ExtendLock added. Indices are relative to lockStart.
    const Uint32 count = s.writePosition - s.lockStart;
    if (indices)
        mDevice->DrawIndexedPrimitiveVB(kBatcherPrimitive[kind], s.buffer, s.lockStart, count,
                                        indices, indexCount);
    else
        mDevice->DrawPrimitiveVB(kBatcherPrimitive[kind], s.buffer, s.lockStart, count);
}

// Goes on after a failure so the other slots still get buffers, and returns the last failure. A
// 65536-byte buffer with a 32-byte stride holds 2048 vertices.
PXD3DResult cKWD3DVertexBatcher::RecreateBuffers()
{
    PXD3DResult result = kPXD3DOk;
    for (cKWD3DVertexBufferSlot& slot : mSlots)
    {
        const PXD3DResult created = _CreateBuffer(slot, kKWD3DVertexBufferBytes / slot.stride);
        if (PXD3DFailed(created))
            result = created;
    }
    return result;
}
