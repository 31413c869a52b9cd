#pragma once

#include "framework/cIKWMessageTarget.h"
#include "framework/cKWSystemService.h"
#include "util/cKWRefPtr.h"

#include <list>
#include <map>
#include <string>
#include <vector>

class cIKWFont;
class cIKWMessageServer;
class cVYRTextTextureCache;
struct cVYRTexture;

constexpr Uint32 kVYRTextTextureCacheServiceID = 0xabeb5e37;
constexpr Sint32 kVYRTextTextureCachePriority = -2000000;
constexpr Uint32 kVYRTextTextureCacheIID = 0x0b54c519;

// A text and the window builder's font id it is drawn with.
struct cVYRTextKey
{
    std::string text;
    Uint32 fontId = 0;
};

// A text texture shared by everyone who asks for the same text and font. Its texture outlives a
// lost device: the cache draws it again.
class cVYRSharedTextTexture
{
public:
    Uint32 AddRef() { return ++mRefCount; }
    // When only the cache's own hold is left, the cache lets go of the texture.
    Uint32 Release();

    Uint16 GetTextureWidth() const { return mTextureSize[0]; }
    Uint16 GetTextureHeight() const { return mTextureSize[1]; }
    Uint16 GetTextWidth() const { return mTextSize[0]; }
    Uint16 GetTextHeight() const { return mTextSize[1]; }
    // Left, top, right, bottom in texture coordinates.
    const Float32* GetTextureRect() const { return mRect; }
    cVYRTexture* GetTexture() const { return mpTexture; }

private:
    friend class cVYRTextTextureCache;
    ~cVYRSharedTextTexture();

    Uint32 mRefCount = 0;
    cVYRTextKey mKey;
    Uint16 mTextureSize[2] = {};
    Uint16 mTextSize[2] = {};
    Float32 mRect[4] = {};
    cVYRTexture* mpTexture = nullptr;
    cVYRTextTextureCache* mpCache = nullptr;
};

// A text whose texture the cache makes on first use and may drop again when memory is short or
// the device is lost; it is made again at the next use.
class cVYRCachedTextItem
{
public:
    Uint32 AddRef() { return ++mRefCount; }
    Uint32 Release();

    Uint16 GetTextureWidth() const { return mTextureSize[0]; }
    Uint16 GetTextureHeight() const { return mTextureSize[1]; }
    // Null when no texture could be made; the handle belongs to the cache.
    cVYRTexture* GetTexture();

private:
    friend class cVYRTextTextureCache;
    ~cVYRCachedTextItem();

    Uint32 mRefCount = 0;
    Uint16 mTextureSize[2] = {};
    cKWRefPtr<cVYRTextTextureCache> mpCache;
    std::string mText;
    cKWRefPtr<cIKWFont> mpFont;
};

class cIVYRTextTextureCache : public cIKWUnknown
{
public:
    // The shared texture of the key with a reference for the caller; false without the font or
    // when no texture can be made.
    virtual bool GetNamedTexture(const cVYRTextKey& key, cVYRSharedTextTexture** out) = 0;
    // One shared texture per UTF-8 character of the text, in the key's font; characters whose
    // texture cannot be had are left out. Each item carries a reference for the caller.
    virtual void GetNamedTextures(const cVYRTextKey& key, const std::string& text,
                                  std::vector<cVYRSharedTextTexture*>& out) = 0;
    // Always true; the font may be missing.
    virtual bool CreateCachedItem(Uint32 fontId, const std::string& text,
                                  cVYRCachedTextItem** out) = 0;
};

// Turns texts into driver textures: shared ones for as long as someone holds them, drawn again
// after a lost device, and cached ones under a memory budget, least recently used first out.
class cVYRTextTextureCache final : public cIVYRTextTextureCache,
                                   public cKWSystemService,
                                   public cIKWMessageTarget
{
public:
    static constexpr Sint32 kDefaultBudget = 0x100000;

    // Kilobytes of texture memory from the graphics settings; 0 keeps the default budget.
    explicit cVYRTextTextureCache(Uint32 textureMemoryKilobytes = 0);

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool GetNamedTexture(const cVYRTextKey& key, cVYRSharedTextTexture** out) override;
    void GetNamedTextures(const cVYRTextKey& key, const std::string& text,
                          std::vector<cVYRSharedTextTexture*>& out) override;
    bool CreateCachedItem(Uint32 fontId, const std::string& text,
                          cVYRCachedTextItem** out) override;

    // Adds the service to the framework and its per-frame list and listens for lost textures;
    // once only.
    bool Init() override;
    bool Shutdown() override;
    // Evicts cached textures, at most once per 50 of the value.
    bool OnIdle(Uint32 value) override;
    bool DoMessage(cIKWMessage* message) override;

    cVYRTexture* GetCachedTexture(cVYRCachedTextItem* item);

    Sint32 GetBudget() const { return mBudget; }
    Sint32 GetUsed() const { return mUsed; }
    Uint32 GetEntryCount() const { return mEntryCount; }
    size_t GetSharedCount() const { return mShared.size(); }

private:
    struct sKeyOrder
    {
        bool operator()(const cVYRTextKey& a, const cVYRTextKey& b) const
        {
            const int order = a.text.compare(b.text);
            return order != 0 ? order < 0 : a.fontId < b.fontId;
        }
    };
    struct sEntry
    {
        cVYRTexture* texture = nullptr;
        cVYRCachedTextItem* item = nullptr;
        Sint32 size = 0;
        Uint8 used = 0;
    };
    friend class cVYRSharedTextTexture;

    ~cVYRTextTextureCache() override;
    void _RestoreTextures();
    void _FreeEntry(sEntry& entry);
    void _Forget(cVYRSharedTextTexture* item);

    bool mbStarted = false;
    std::map<cVYRTextKey, cVYRSharedTextTexture*, sKeyOrder> mShared;
    std::list<sEntry> mCache;
    Sint32 mBudget = kDefaultBudget;
    Uint32 mLastCheck = 0;
    Sint32 mUsed = 0;
    Uint32 mEntryCount = 0;
    Uint32 mTextureMemoryKilobytes = 0;
    cKWRefPtr<cIKWMessageServer> mpMessages;
};

// The side of a cached text's texture: the next power of two of the text's pixels and a border.
Uint32 VYRTextTextureSide(Uint32 textPixels);
