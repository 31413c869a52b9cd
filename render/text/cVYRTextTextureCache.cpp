/*
 * Serves textures of texts in two ways, both drawn by CreateTextTexture. Shared items sit in
 * mShared under text and font id with one counted hold of the cache, and go once that hold is the
 * last. Cached items are only measured at creation; their GetTexture asks the cache, which draws
 * on first use and lists the entry in mCache, oldest use first, for OnIdle to trim against
 * mBudget. Items hold the cache while the cache holds items, so Shutdown has to break that cycle,
 * and Init has to connect the framework's idle calls and the restore message.
 */
#include "render/text/cVYRTextTextureCache.h"

#include "framework/KWServiceLookups.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/platform/cIKWGraphicDriverHost.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "render/cIVYRTextureManager.h"
#include "render/textures/VYRImageTextures.h"
#include "ui/builder/cIKWWinBuilder.h"
#include "ui/fonts/cIKWFont.h"
#include "util/PXText.h"

#include <cmath>

namespace
{

constexpr Uint32 kTextCacheCheckInterval = 50;
constexpr Sint32 kTextCacheUtf8 = 8;

cIKWFont* TextCacheFont(Uint32 fontId)
{
    cIKWWinBuilder* builder = KWGetCachedWindowBuilder();
    return builder ? builder->GetFontStyle(fontId) : nullptr;
}

bool TextCacheDriverRunning()
{
    cKWRefPtr<cIKWGraphicDriverHost> host;
    return KWGetSystemService(kKWGraphicSystem_SystemServiceID, kKWGraphicDriverHostIID, host) &&
           host->GetDriver() != nullptr;
}

} // namespace

// Finds the smallest power of two that holds the pixels plus 2: 30 gives 32, 31 needs 33 and gives
// 64, and 0 gives 2. The sum is taken in 64 bits so that it cannot wrap.
Uint32 VYRTextTextureSide(Uint32 textPixels)
{
    const Uint64 wanted = Uint64{textPixels} + 2;
    Uint64 side = 1;
    while (side < wanted)
        side <<= 1;
    return static_cast<Uint32>(side);
}

// A count of 1 with mpCache set means that the last outside holder has let go, so _Forget deletes
// the item and nothing may touch it afterwards. While mpCache is null, before GetNamedTexture sets
// it or after Shutdown clears it, the item is deleted at 0.
Uint32 cVYRSharedTextTexture::Release()
{
    const Uint32 count = --mRefCount;
    if (count == 1 && mpCache)
    {
        // Only the cache's own hold is left.
        mpCache->_Forget(this);
        return 0;
    }
    if (count == 0)
        delete this;
    return count;
}

cVYRSharedTextTexture::~cVYRSharedTextTexture()
{
    if (mpTexture)
        mpTexture->Release();
    if (mpCache)
        mpCache->Release();
}

// An entry in mCache counts as a holder, so an item its users have dropped lives on with its
// texture until that entry is freed.
Uint32 cVYRCachedTextItem::Release()
{
    const Uint32 count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

// Defined here because the header only forward-declares the types its reference pointers have to
// release.
cVYRCachedTextItem::~cVYRCachedTextItem() = default;

cVYRTexture* cVYRCachedTextItem::GetTexture()
{
    return mpCache ? mpCache->GetCachedTexture(this) : nullptr;
}

cVYRTextTextureCache::cVYRTextTextureCache(Uint32 textureMemoryKilobytes)
    : cKWSystemService(kVYRTextTextureCacheServiceID, kVYRTextTextureCachePriority),
      mTextureMemoryKilobytes(textureMemoryKilobytes)
{
}

cVYRTextTextureCache::~cVYRTextTextureCache()
{
    for (sEntry& entry : mCache)
        _FreeEntry(entry);
    mCache.clear();
    for (auto& [key, item] : mShared)
    {
        // Cleared first: with mpCache set, Release could go through _Forget and erase from mShared
        // during this loop, and the item would release a cache that is already being destroyed.
        item->mpCache = nullptr;
        item->Release();
    }
}

bool cVYRTextTextureCache::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid != kVYRTextTextureCacheIID)
    {
        *out = nullptr;
        return false;
    }
    *out = static_cast<cIVYRTextTextureCache*>(this);
    AddRef();
    return true;
}

Uint32 cVYRTextTextureCache::AddRef()
{
    return cKWSystemService::AddRef();
}

Uint32 cVYRTextTextureCache::Release()
{
    return cKWSystemService::Release();
}

bool cVYRTextTextureCache::Init()
{
    if (mbStarted)
        return true;
    mbStarted = true;
    // The product is taken in 64 bits and capped to fit the signed budget: 4096 kilobytes give
    // 4194304 bytes, 2097152 or more give 0x7fffffff.
    if (mTextureMemoryKilobytes != 0)
        mBudget = static_cast<Sint32>(std::min<Uint64>(Uint64{mTextureMemoryKilobytes} * 1024,
                                                       0x7fffffff));
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        frameWork->AddSystemService(this);
        frameWork->AddIdleService(this);
    }
    if (GetMessageServer(mpMessages))
        mpMessages->AddTarget(this, kPGLMessage_RestoreTextures);
    return true;
}

bool cVYRTextTextureCache::Shutdown()
{
    // The cached items hold the cache: their entries go now, while the driver still runs.
    for (sEntry& entry : mCache)
        _FreeEntry(entry);
    mCache.clear();
    if (!mbStarted)
        return true;
    // The items keep no hold on the cache from here on; those still held live on their own.
    auto shared = std::move(mShared);
    mShared.clear();
    for (auto& [key, item] : shared)
    {
        if (item->mpCache)
        {
            // Gives back the hold GetNamedTexture took for this item; with mpCache null, the
            // item's destructor does not give it back a second time.
            item->mpCache = nullptr;
            Release();
        }
        if (--item->mRefCount == 0)
            delete item;
    }
    if (mpMessages)
        mpMessages->RemoveTarget(this, kPGLMessage_RestoreTextures);
    mpMessages.Reset();
    mbStarted = false;
    return true;
}

bool cVYRTextTextureCache::GetNamedTexture(const cVYRTextKey& key, cVYRSharedTextTexture** out)
{
    if (!out)
        return false;
    *out = nullptr;
    const auto found = mShared.find(key);
    if (found != mShared.end())
    {
        found->second->AddRef();
        *out = found->second;
        return true;
    }
    cIKWFont* font = TextCacheFont(key.fontId);
    if (!font)
        return false;
    const cKWRefPtr<cIKWFont> heldFont(font);
    auto* item = new cVYRSharedTextTexture();
    // This reference becomes the cache's hold. As mpCache stays null until the drawing has
    // succeeded, the Release on failure deletes the item with any texture it got and does not
    // reach _Forget.
    item->AddRef();
    Sint32 size[2] = {};
    Float32 rect[4] = {};
    if (!CreateTextTexture(key.text.c_str(), &item->mpTexture, font, size, rect, true) ||
        !item->mpTexture || size[0] <= 0 || size[1] <= 0)
    {
        item->Release();
        return false;
    }
    // The drawing answers right, bottom, left and top in pixels.
    const Float32 left = rect[2];
    const Float32 top = rect[3];
    const Float32 right = rect[0];
    const Float32 bottom = rect[1];
    const Float32 width = static_cast<Float32>(size[0]);
    const Float32 height = static_cast<Float32>(size[1]);
    item->mKey = key;
    item->mTextureSize[0] = static_cast<Uint16>(size[0]);
    item->mTextureSize[1] = static_cast<Uint16>(size[1]);
    item->mTextSize[0] = static_cast<Uint16>(std::trunc(right - left));
    item->mTextSize[1] = static_cast<Uint16>(std::trunc(bottom - top));
    // Pixels become fractions of the texture. A text of 20 by 12 in a 32 by 16 texture starts at
    // (7, 1) and ends at (27, 13), which gives 0.21875, 0.0625, 0.84375 and 0.8125.
    item->mRect[0] = left / width;
    item->mRect[1] = top / height;
    item->mRect[2] = right / width;
    item->mRect[3] = bottom / height;
    item->mpCache = this;
    AddRef();
    mShared.emplace(key, item);
    // The second reference is the caller's; when the count falls from 2 back to 1, the item ends.
    item->AddRef();
    *out = item;
    return true;
}

void cVYRTextTextureCache::GetNamedTextures(const cVYRTextKey& key, const std::string& text,
                                            std::vector<cVYRSharedTextTexture*>& out)
{
    out.clear();
    const auto* bytes = reinterpret_cast<const Uint8*>(text.data());
    const Uint32 total = static_cast<Uint32>(text.size());
    Uint32 at = 0;
    while (at < total)
    {
        const Uint32 length = PXCharByteLength(bytes + at, total - at, kTextCacheUtf8);
        // Without this stop a length of 0 would leave the position unchanged and the loop would
        // not end.
        if (length == 0)
            break;
        cVYRSharedTextTexture* item = nullptr;
        // A character that occurs twice yields the same item twice, each with its own reference. A
        // skipped one shifts the rest, so an index in out need not match a character's position.
        if (GetNamedTexture({text.substr(at, length), key.fontId}, &item))
            out.push_back(item);
        at += length;
    }
}

bool cVYRTextTextureCache::CreateCachedItem(Uint32 fontId, const std::string& text,
                                            cVYRCachedTextItem** out)
{
    if (!out)
        return false;
    auto* item = new cVYRCachedTextItem();
    item->AddRef();
    item->mpCache = this;
    item->mText = text;
    item->mpFont = TextCacheFont(fontId);
    Uint32 width = 0;
    Uint32 height = 0;
    if (item->mpFont)
    {
        const Uint32 length = static_cast<Uint32>(text.size());
        width = item->mpFont->GetTextWidth(text.data(), length);
        height = item->mpFont->GetCellHeight(0, length);
    }
    // The same +2 and rounding as in CreateTextTexture, since GetCachedTexture works out the
    // memory from these sides.
    item->mTextureSize[0] = static_cast<Uint16>(VYRTextTextureSide(width));
    item->mTextureSize[1] = static_cast<Uint16>(VYRTextTextureSide(height));
    *out = item;
    return true;
}

cVYRTexture* cVYRTextTextureCache::GetCachedTexture(cVYRCachedTextItem* item)
{
    if (!item)
        return nullptr;
    for (auto it = mCache.begin(); it != mCache.end(); ++it)
    {
        if (it->item != item)
            continue;
        it->used = 1;
        // Keeps the list in order of last use, which the eviction in OnIdle relies on; splice
        // moves the node without copying the entry.
        mCache.splice(mCache.end(), mCache, it);
        return mCache.back().texture;
    }
    // Four bytes per pixel, so 64 by 32 counts as 8192. The entry keeps the amount so that
    // _FreeEntry takes off exactly what was added.
    const Sint32 size =
        Sint32{item->mTextureSize[0]} * Sint32{item->mTextureSize[1]} * 4;
    cVYRTexture* texture = nullptr;
    if (!CreateTextTexture(item->mText.c_str(), &texture, item->mpFont.get(), nullptr, nullptr,
                           false) ||
        !texture)
        return nullptr;
    item->AddRef();
    mUsed += size;
    mCache.push_back({texture, item, size, 1});
    ++mEntryCount;
    return texture;
}

bool cVYRTextTextureCache::OnIdle(Uint32 value)
{
    // A value that went backwards restarts the wait; otherwise the unsigned difference would wrap
    // to a huge number. After a check at 1000, 1050 is still too early and 1051 runs the next.
    if (value < mLastCheck)
        mLastCheck = value;
    if (value - mLastCheck <= kTextCacheCheckInterval)
        return true;
    mLastCheck = value;
    if (mUsed <= mBudget)
        return true;
    // More than 10% over budget, one pass frees only about a tenth of the budget: with a budget of
    // 1000000 and 1500000 used, it aims for 1400000. Closer to the budget, it aims for the budget
    // itself.
    Float64 target = mBudget;
    if (mBudget > 0 && static_cast<Float64>(mUsed) / mBudget > 1.1)
        target = mUsed - 0.1 * mBudget;
    for (auto it = mCache.begin(); it != mCache.end() && mUsed > target;)
    {
        if (it->used == 0)
        {
            _FreeEntry(*it);
            it = mCache.erase(it);
            continue;
        }
        // Used since the last pass: it stays for one more.
        it->used = 0;
        ++it;
    }
    return true;
}

bool cVYRTextTextureCache::DoMessage(cIKWMessage* message)
{
    if (message && message->GetType() == kPGLMessage_RestoreTextures)
        _RestoreTextures();
    return true;
}

void cVYRTextTextureCache::_RestoreTextures()
{
    for (sEntry& entry : mCache)
        _FreeEntry(entry);
    mCache.clear();
    mUsed = 0;
    mEntryCount = 0;
    if (!TextCacheDriverRunning())
        return;
    // Holders keep the same item and only its texture is swapped, so a pointer got earlier from
    // GetTexture must be fetched again. Sizes and rectangle stay those of the first drawing.
    for (auto& [key, item] : mShared)
    {
        cIKWFont* font = TextCacheFont(key.fontId);
        if (item->mpTexture)
            item->mpTexture->Release();
        item->mpTexture = nullptr;
        // A font that went away leaves the text without a texture until the next restore.
        if (font)
            CreateTextTexture(key.text.c_str(), &item->mpTexture, font, nullptr, nullptr, true);
    }
}

void cVYRTextTextureCache::_FreeEntry(sEntry& entry)
{
    if (entry.texture)
        entry.texture->Release();
    entry.texture = nullptr;
    // This may delete the item and with it a hold on the cache, so something else must hold the
    // cache meanwhile.
    if (entry.item)
        entry.item->Release();
    entry.item = nullptr;
    mUsed -= entry.size;
    if (mEntryCount > 0)
        --mEntryCount;
}

void cVYRTextTextureCache::_Forget(cVYRSharedTextTexture* item)
{
    // Looked up while the item and its key still exist; the pointer comparison spares a different
    // item stored under an equal key.
    const auto found = mShared.find(item->mKey);
    if (found != mShared.end() && found->second == item)
        mShared.erase(found);
    item->mRefCount = 0;
    // The item's hold on the cache goes last: it may be the cache's last reference.
    delete item;
}
