/*
 * Hands out shared, counted driver textures and keeps unused ones for recycling. A request turns
 * its description into a shape, takes a waiting record of that shape or makes driver textures for
 * a new one, uploads the pixels and adds the caller's reference to the manager's own. When the
 * last user lets go, cVYRTexture::Release calls ReturnForReuse, which queues the record in mReuse,
 * and _Trim destroys the oldest ones over the budget. mByHandle holds the live records, mByKey
 * those that still have a key, waiting ones included; the byte and count totals must move with
 * each change of state.
 */
#include "render/textures/cVYRTextureManager.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/driver/KWPixelHelpers.h"
#include "gfx/driver/cIKWGDriver.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/models/cIVYRTextureImage.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "util/cIKWString.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{

// Bits per pixel of the driver's internal formats, by format.
constexpr Uint32 kTexManagerFormatBits[] = {16, 24, 16, 16, 32, 4, 8, 8};

Uint32 _TexManagerPowerOfTwo(Uint32 size)
{
    // Above this the loop's shift would wrap to 0 and never end. Below it, 0 gives 1, 300 gives
    // 512 and 512 stays.
    if (size >= 0x80000000u)
        return 0x80000000u;
    Uint32 result = 1;
    while (result < size)
        result <<= 1;
    return result;
}

Uint64 _TexManagerKey(Uint32 group, Uint32 instance)
{
    return (Uint64{group} << 32) | instance;
}

} // namespace

// One set of driver textures and its bookkeeping. A record lives as long as its entry in
// mByHandle, and sits in mReuse only while awaitingReuse is true.
struct cVYRTextureManager::sRecord
{
    cVYRTexture* handle = nullptr;
    // The handle's names pointer refers to this vector's storage, so it must not grow once the
    // handle is made.
    std::vector<Uint32> names;
    bool inUse = false;
    bool hasKey = false;
    bool awaitingReuse = false;
    // Valid only while awaitingReuse is true; lets _LeaveReuse unlink the record without a search.
    std::list<sRecord*>::iterator reuseSlot;
    Uint32 group = 0;
    Uint32 instance = 0;
    sShape shape;
    // Size over the images and levels. The same figure is added to and taken from the totals, so
    // it must not change during the record's life.
    Uint64 bytes = 0;
    Uint32 bitsPerPixel = 0;
};

cVYRTextureManager::cVYRTextureManager()
    : cKWSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerPriority)
{
}

cVYRTextureManager::~cVYRTextureManager()
{
    ReleaseAll();
}

cIKWUnknown* cVYRTextureManager::Create()
{
    return static_cast<cIVYRTextureManager*>(new (std::nothrow) cVYRTextureManager);
}

bool cVYRTextureManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRTextureManagerIID || iid == kKWUnknownIID)
        *out = static_cast<cIVYRTextureManager*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kVYRTextureListenerIID)
        *out = static_cast<cIVYRTextureListener*>(this);
    else
        return cKWSystemService::QueryInterface(iid, out);
    AddRef();
    return true;
}

// Service life

bool cVYRTextureManager::Init()
{
    // A repeated call starts from an empty state and does not register for the message twice.
    Shutdown();
    if (!KWGetSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID,
                            mpResources))
        return false;
    if (!KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicDriverHostIID,
                            mpGraphicSystem))
        return false;
    mpDriver = mpGraphicSystem->GetDriver();
    if (!mpDriver)
        return false;
    // The message server is optional: without it the manager works but is not told to restore
    // textures.
    if (GetMessageServer(mpMessages))
        mpMessages->AddTarget(this, kPGLMessage_RestoreTextures);
    return true;
}

bool cVYRTextureManager::Shutdown()
{
    // Must run while mpDriver is still set, since _Destroy deletes the texture names through it.
    ReleaseAll();
    mpDriver.Reset();
    mpGraphicSystem.Reset();
    mpResources.Reset();
    if (mpMessages)
        mpMessages->RemoveTarget(this, kPGLMessage_RestoreTextures);
    mpMessages.Reset();
    return true;
}

bool cVYRTextureManager::SetDriver(cIKWGDriver* driver)
{
    if (driver == mpDriver.get())
        return false;
    // The names belong to the old driver, so they are deleted before it is replaced. Handles still
    // held by users stay valid but lose their names.
    ReleaseAll();
    mpDriver = driver;
    return true;
}

// Records

cVYRTextureManager::sShape cVYRTextureManager::_ShapeOf(const cVYRTextureDesc& desc) const
{
    sShape shape;
    shape.imageCount = desc.imageCount;
    const Uint32 levels = std::max<Uint32>(desc.levels, 1);
    // At least one level is left. A 300 x 200 description with 4 levels and a skip of 1 is rounded
    // to 512 x 256, then becomes 256 x 128 with 3 levels; a skip of 9 would be cut to 3.
    const Uint32 skip = mMipmapSkip < levels ? mMipmapSkip : levels - 1;
    shape.levels = levels - skip;
    shape.width = std::max<Uint32>(1, _TexManagerPowerOfTwo(desc.width) >> skip);
    shape.height = std::max<Uint32>(1, _TexManagerPowerOfTwo(desc.height) >> skip);
    Uint32* bits = shape.channelBits;
    GetFormatChannelBits(desc.pixelFormat, desc.pixelType, &bits[0], &bits[1], &bits[2], &bits[3]);
    const Uint32 alpha = bits[3];
    // Compressed data keeps its format whatever the texture depth; the other formats follow
    // mTextureDepth and the number of alpha bits.
    switch (desc.pixelFormat)
    {
        case kKWGDriverPixelFormat_DXT1:
        case kKWGDriverPixelFormat_DXT1Alpha:
            shape.internalFormat = kKWGDriverInternalFormat_DXT1;
            break;
        case kKWGDriverPixelFormat_DXT3:
            shape.internalFormat = kKWGDriverInternalFormat_DXT3;
            break;
        case kKWGDriverPixelFormat_DXT5:
            shape.internalFormat = kKWGDriverInternalFormat_DXT5;
            break;
        default:
            if (mTextureDepth >= 24)
                shape.internalFormat =
                    alpha != 0 ? kKWGDriverInternalFormat_RGBA8 : kKWGDriverInternalFormat_RGB8;
            else if (alpha == 0)
                shape.internalFormat = kKWGDriverInternalFormat_RGB5;
            else if (alpha == 1)
                shape.internalFormat = kKWGDriverInternalFormat_RGB5A1;
            else
                shape.internalFormat = kKWGDriverInternalFormat_RGBA4;
    }
    return shape;
}

cVYRTextureManager::sRecord* cVYRTextureManager::_TakeFromReuse(const sShape& shape)
{
    // The list is newest first, so this walks from the oldest and leaves recently returned
    // textures available to their keys for longer.
    for (auto it = mReuse.rbegin(); it != mReuse.rend(); ++it)
    {
        sRecord* record = *it;
        const sShape& kept = record->shape;
        if (kept.imageCount != shape.imageCount || kept.levels != shape.levels ||
            kept.width != shape.width || kept.height != shape.height ||
            kept.internalFormat != shape.internalFormat)
            continue;
        _LeaveReuse(record);
        // Channel bits are not compared above, so they must be taken over from the new shape.
        std::copy(std::begin(shape.channelBits), std::end(shape.channelBits),
                  record->shape.channelBits);
        // The pixels are about to be replaced, so a lookup by the old key must no longer find this
        // record.
        _Forget(record);
        return record;
    }
    return nullptr;
}

cVYRTextureManager::sRecord* cVYRTextureManager::_NewRecord(const sShape& shape)
{
    if (!mpDriver)
        return nullptr;
    auto* record = new (std::nothrow) sRecord;
    if (!record)
        return nullptr;
    record->shape = shape;
    record->bitsPerPixel = kTexManagerFormatBits[shape.internalFormat];
    // Drops an error left by earlier calls, which would otherwise be taken for a failure of
    // CreateTexture.
    mpDriver->GetError();
    for (Uint32 i = 0; i < shape.imageCount; ++i)
    {
        const Uint32 name = mpDriver->CreateTexture(shape.internalFormat, shape.width, shape.height,
                                                    shape.levels, 2);
        if (mpDriver->GetError() != kKWGDriverError_None || name == 0)
        {
            // All images or none: the names made so far, this one included if it is non-zero, are
            // deleted before failing.
            if (name != 0)
                record->names.push_back(name);
            if (!record->names.empty())
                mpDriver->DeleteTextures(static_cast<Sint32>(record->names.size()),
                                         record->names.data());
            delete record;
            return nullptr;
        }
        record->names.push_back(name);
    }
    // 256 x 256 at 32 bits with 2 levels gives 65536 + 16384 = 81920 pixels, or 327680 bytes per
    // image. Stopping at level 32 keeps the shifts defined.
    Uint64 pixels = 0;
    for (Uint32 level = 0; level < shape.levels && level < 32; ++level)
        pixels += Uint64{shape.width >> level} * (shape.height >> level);
    record->bytes = pixels * record->bitsPerPixel * shape.imageCount / 8;

    record->handle = new (std::nothrow) cVYRTexture;
    if (!record->handle)
    {
        if (!record->names.empty())
            mpDriver->DeleteTextures(static_cast<Sint32>(record->names.size()),
                                     record->names.data());
        delete record;
        return nullptr;
    }
    record->handle->names = record->names.data();
    record->handle->nameCount = static_cast<Uint32>(record->names.size());
    record->handle->owner = this;
    // This is the manager's own reference. It keeps the handle alive without users, and a Release
    // that brings the count back to 1 is what triggers ReturnForReuse.
    record->handle->AddRef();
    mByHandle.emplace(record->handle, record);
    ++mCountInUse;
    mBytesInUse += record->bytes;
    return record;
}

cVYRTextureManager::sRecord* cVYRTextureManager::_RecordFor(const cVYRTextureDesc& desc)
{
    const sShape shape = _ShapeOf(desc);
    if (sRecord* reused = _TakeFromReuse(shape))
        return reused;
    return _NewRecord(shape);
}

cVYRTextureManager::sRecord* cVYRTextureManager::_Find(cVYRTexture* texture) const
{
    const auto found = mByHandle.find(texture);
    return found == mByHandle.end() ? nullptr : found->second;
}

void cVYRTextureManager::_Forget(sRecord* record)
{
    if (!record->hasKey)
        return;
    // The lookup needs the old group and instance, so it comes before they are cleared. The entry
    // goes only if it points to this very record.
    const auto found = mByKey.find(_TexManagerKey(record->group, record->instance));
    if (found != mByKey.end() && found->second == record)
        mByKey.erase(found);
    record->hasKey = false;
    record->group = 0;
    record->instance = 0;
}

// Moves a waiting record back to in use, totals included. A record that is not waiting is left
// alone, so callers need not check.
void cVYRTextureManager::_LeaveReuse(sRecord* record)
{
    if (!record->awaitingReuse)
        return;
    mReuse.erase(record->reuseSlot);
    record->awaitingReuse = false;
    --mCountAwaiting;
    mBytesAwaiting -= std::min(mBytesAwaiting, record->bytes);
    ++mCountInUse;
    mBytesInUse += record->bytes;
}

// Callers take the record out of mReuse and correct the totals themselves, as neither is done
// here.
void cVYRTextureManager::_Destroy(sRecord* record)
{
    _Forget(record);
    mByHandle.erase(record->handle);
    if (mpDriver && !record->names.empty())
        mpDriver->DeleteTextures(static_cast<Sint32>(record->names.size()), record->names.data());
    cVYRTexture* handle = record->handle;
    if (handle->refCount > 1)
    {
        // Users still hold the handle: it stays valid without names until they let it go.
        handle->names = nullptr;
        handle->nameCount = 0;
        // Without an owner, Release no longer calls the manager and deletes the handle at 0. A
        // count of 3 drops to 2 here, one for each remaining user.
        handle->owner = nullptr;
        --handle->refCount;
    }
    else
        delete handle;
    delete record;
}

void cVYRTextureManager::_Trim(Uint64 budget)
{
    while (mBytesAwaiting > budget && !mReuse.empty())
    {
        sRecord* oldest = mReuse.back();
        mReuse.pop_back();
        oldest->awaitingReuse = false;
        --mCountAwaiting;
        mBytesAwaiting -= std::min(mBytesAwaiting, oldest->bytes);
        _Destroy(oldest);
    }
}

// Requests

bool cVYRTextureManager::CreateTexture(const cVYRTextureDesc* desc, cVYRTexture** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (!desc)
        return false;
    sRecord* record = _RecordFor(*desc);
    if (!record)
        return false;
    record->inUse = true;
    UploadTexture(record->handle, desc);
    record->handle->AddRef();
    *out = record->handle;
    return true;
}

bool cVYRTextureManager::GetTexture(Uint32 instance, cVYRTexture** out)
{
    const cKWPersistResourceKey key(kVYRTextureResourceType, kVYRDefaultTextureGroup, instance);
    return GetTextureByKey(&key, out);
}

bool cVYRTextureManager::GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (!key)
        return false;
    // Only group and instance identify a texture here; the key's type matters just for
    // GetResource.
    const auto found = mByKey.find(_TexManagerKey(key->group, key->instance));
    if (found != mByKey.end())
    {
        sRecord* record = found->second;
        // A texture still waiting for reuse is revived with its pixels intact, so nothing is
        // loaded or uploaded.
        _LeaveReuse(record);
        record->inUse = true;
        record->handle->AddRef();
        *out = record->handle;
        return true;
    }
    cKWRefPtr<cIVYRTextureImage> image;
    if (!mpResources ||
        !mpResources->GetResource(*key, kVYRTextureImageIID, image.AsPPVoid(), 0, 0))
        return false;
    const cVYRTextureDesc* desc = image->GetImageInfo();
    if (!desc)
        return false;
    sRecord* record = _RecordFor(*desc);
    if (!record)
        return false;
    record->inUse = true;
    // The key is set after _RecordFor, which clears the old key of a record it recycles.
    record->hasKey = true;
    record->group = key->group;
    record->instance = key->instance;
    mByKey[_TexManagerKey(key->group, key->instance)] = record;
    UploadTexture(record->handle, desc);
    record->handle->AddRef();
    *out = record->handle;
    return true;
}

void cVYRTextureManager::UploadTexture(cVYRTexture* texture, const cVYRTextureDesc* desc)
{
    sRecord* record = _Find(texture);
    if (!record || !desc || !desc->pixels || !mpDriver)
        return;
    const sShape& shape = record->shape;
    // A skipped mipmap leaves the record fewer levels than the description: start lower down.
    const Uint32 first = desc->levels > shape.levels ? desc->levels - shape.levels : 0;
    const Uint32 levels = std::min(shape.levels, desc->levels);
    const Uint32 images =
        std::min<Uint32>(desc->imageCount, static_cast<Uint32>(record->names.size()));
    for (Uint32 i = 0; i < images; ++i)
        for (Uint32 level = 0; level < levels && level < 32; ++level)
        {
            // The pointers list the levels of image 0, then those of image 1. For the 300 x 200
            // example in _ShapeOf, first is 1: the texture's level 0 takes the description's level
            // 1, 150 x 100 pixels in a 256 x 128 level.
            const void* pixels = desc->pixels[i * desc->levels + first + level];
            if (!pixels)
                continue;
            // Levels never shrink below one pixel, as the driver made them, and a description
            // smaller than its rounded-up texture fills only its own corner: its rows are no
            // longer than its width.
            const Uint32 shift = std::min<Uint32>(first + level, 31);
            const Sint32 width =
                static_cast<Sint32>(std::min(std::max<Uint32>(1, shape.width >> level),
                                             std::max<Uint32>(1, desc->width >> shift)));
            const Sint32 height =
                static_cast<Sint32>(std::min(std::max<Uint32>(1, shape.height >> level),
                                             std::max<Uint32>(1, desc->height >> shift)));
            mpDriver->UpdateTexture(record->names[i], static_cast<Sint32>(level), 0, 0, width,
                                    height, desc->pixelFormat, desc->pixelType, width, pixels);
        }
}

void cVYRTextureManager::GetTextureInfo(cVYRTexture* texture, cVYRTextureInfo* out)
{
    const sRecord* record = _Find(texture);
    if (!record || !out)
        return;
    out->group = record->group;
    out->instance = record->instance;
    out->levels = record->shape.levels;
    out->width = record->shape.width;
    out->height = record->shape.height;
    out->redBits = static_cast<Uint8>(record->shape.channelBits[0]);
    out->blueBits = static_cast<Uint8>(record->shape.channelBits[1]);
    out->greenBits = static_cast<Uint8>(record->shape.channelBits[2]);
    out->alphaBits = static_cast<Uint8>(record->shape.channelBits[3]);
    out->bitsPerPixel = static_cast<Uint8>(record->bitsPerPixel);
}

void cVYRTextureManager::SetTextureGroup(Uint32 group)
{
    if (group == mTextureGroup)
        return;
    // The textures stay with their users but lose their keys: later requests load them again, and
    // DoMessage no longer restores the old ones.
    for (auto& [key, record] : mByKey)
    {
        record->hasKey = false;
        record->group = 0;
        record->instance = 0;
    }
    mByKey.clear();
    mTextureGroup = group;
}

// Reuse

void cVYRTextureManager::SetReuseBudget(Uint32 bytes)
{
    mReuseBudget = bytes;
    _Trim(mReuseBudget);
}

void cVYRTextureManager::FlushReuse()
{
    _Trim(0);
}

// Called by cVYRTexture::Release when only the manager's reference is left. The key is kept, so
// GetTextureByKey can still find the texture while it waits.
void cVYRTextureManager::ReturnForReuse(cVYRTexture* texture)
{
    sRecord* record = _Find(texture);
    if (!record || record->awaitingReuse)
        return;
    mBytesInUse -= std::min(mBytesInUse, record->bytes);
    if (mCountInUse > 0)
        --mCountInUse;
    mBytesAwaiting += record->bytes;
    ++mCountAwaiting;
    record->inUse = false;
    mReuse.push_front(record);
    record->reuseSlot = mReuse.begin();
    record->awaitingReuse = true;
    // With a budget of 2000000, 1900000 bytes waiting and 327680 returned make 2227680, so the
    // oldest go until the total fits. A texture larger than the whole budget is itself destroyed
    // here, handle included.
    _Trim(mReuseBudget);
}

void cVYRTextureManager::ReleaseAll()
{
    for (sRecord* record : mReuse)
        record->awaitingReuse = false;
    mReuse.clear();
    mByKey.clear();
    // _Destroy erases from mByHandle, so the loop must walk a copy.
    const auto records = mByHandle;
    for (const auto& [handle, record] : records)
    {
        record->hasKey = false;
        _Destroy(record);
    }
    mByHandle.clear();
    mBytesInUse = 0;
    mCountInUse = 0;
    mBytesAwaiting = 0;
    mCountAwaiting = 0;
}

void cVYRTextureManager::WriteStatistics(cIKWString& out)
{
    // Converts bytes to units of 1048576: 327680 prints as 0.3.
    constexpr double kMegabyte = 1.0 / 1048576.0;
    out.Sprintf("Textures: %d (%1.1f MB) in use, %d (%1.1f MB) awaiting reuse, %d (%1.1f MB) "
                "total\n",
                static_cast<int>(mCountInUse), static_cast<double>(mBytesInUse) * kMegabyte,
                static_cast<int>(mCountAwaiting), static_cast<double>(mBytesAwaiting) * kMegabyte,
                static_cast<int>(mCountInUse + mCountAwaiting),
                static_cast<double>(mBytesInUse + mBytesAwaiting) * kMegabyte);
}

// Device loss

bool cVYRTextureManager::DoMessage(cIKWMessage* message)
{
    if (!message || message->GetType() != kPGLMessage_RestoreTextures)
        return false;
    if (!mpResources)
        return true;
    // Collected first, so that mByKey is not being walked while resources load. Waiting textures
    // are included, since they can be revived without an upload; those from CreateTexture have no
    // key and are not refilled here.
    std::vector<sRecord*> keyed;
    for (const auto& [key, record] : mByKey)
        keyed.push_back(record);
    for (sRecord* record : keyed)
    {
        const cKWPersistResourceKey key(kVYRTextureResourceType, record->group, record->instance);
        cKWRefPtr<cIVYRTextureImage> image;
        if (!mpResources->GetResource(key, kVYRTextureImageIID, image.AsPPVoid(), 0, 0))
            continue;
        if (const cVYRTextureDesc* desc = image->GetImageInfo())
            UploadTexture(record->handle, desc);
    }
    return true;
}
