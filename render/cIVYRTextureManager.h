#pragma once

#include "util/cIKWUnknown.h"

class cIKWGDriver;
class cIKWString;
class cIVYRTextureManager;
class cKWPersistResourceKey;

constexpr Uint32 kVYRTextureManagerServiceID = 0x1ac0e11a;
constexpr Uint32 kVYRTextureManagerIID = 0xfac0e219;
constexpr Uint32 kVYRTextureManagerCID = 0x9ac0e23c;
constexpr Sint32 kVYRTextureManagerPriority = 1249000;
constexpr Uint32 kVYRTextureResourceType = 0x7ab50e44;
// The group of the textures asked for by instance alone.
constexpr Uint32 kVYRDefaultTextureGroup = 0x1abe787d;

// A texture handle that the texture manager hands out: the driver names of its images and a
// count. The manager keeps one reference of its own; when only that one is left the texture
// waits on the manager's reuse list. A handle whose manager let go of it (a driver change or
// shutdown) has no names and no owner, and lives until its last holder releases it.
struct cVYRTexture
{
    Uint32 AddRef();
    // Moves the texture to the reuse list when only the manager's reference is left; frees the
    // handle at 0.
    Uint32 Release();

    Uint32* names = nullptr;
    Uint32 nameCount = 0;
    cIVYRTextureManager* owner = nullptr;
    Uint32 refCount = 0;
};

// The input of every creation and upload. The pixels are imageCount x levels pointers, image
// major: image 0 level 0, image 0 level 1, ..., then image 1.
struct cVYRTextureDesc
{
    Uint32 imageCount = 0;
    Uint32 levels = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    // Carried only: uploads take packed rows of each level's width.
    Uint32 rowLength = 0;
    Uint32 pixelFormat = 0;
    Uint32 pixelType = 0;
    const void* const* pixels = nullptr;
};

// What the manager knows of one of its textures.
struct cVYRTextureInfo
{
    Uint32 group = 0;
    Uint32 instance = 0;
    Uint32 levels = 0;
    Uint32 width = 0;
    Uint32 height = 0;
    Uint8 redBits = 0;
    Uint8 blueBits = 0;
    Uint8 greenBits = 0;
    Uint8 alphaBits = 0;
    Uint8 bitsPerPixel = 0;
};

// The service through which every part of the game gets driver textures. Requests hand the
// caller one reference on the handle. Every operation but the keyed lookup has a default that
// does nothing, so that a stand-in need answer only what its callers ask.
class cIVYRTextureManager : public cIKWUnknown
{
public:
    // Releases every texture of the old driver; false when the driver is the current one.
    virtual bool SetDriver(cIKWGDriver*) = 0;
    // A texture for the description, reused or new, filled from it.
    virtual bool CreateTexture(const cVYRTextureDesc*, cVYRTexture**) = 0;
    // The texture resource of that instance in the default texture group.
    virtual bool GetTexture(Uint32, cVYRTexture**) = 0;
    // The cached texture of that key, or one loaded from the resource.
    virtual bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) = 0;
    virtual void UploadTexture(cVYRTexture*, const cVYRTextureDesc*) = 0;
    // Leaves out untouched for a texture the manager does not know.
    virtual void GetTextureInfo(cVYRTexture*, cVYRTextureInfo*) = 0;
    // The number of top levels later textures drop.
    virtual void SetMipmapSkip(Uint32) = 0;
    // Below 24 bits textures take 16-bit internal formats.
    virtual void SetTextureDepth(Uint32) = 0;
    virtual Uint32 GetTextureGroup() = 0;
    // A new group forgets the keys of the loaded textures.
    virtual void SetTextureGroup(Uint32) = 0;
    virtual Uint32 GetReuseBudget() = 0;
    virtual void SetReuseBudget(Uint32) = 0;
    // Destroys every texture awaiting reuse.
    virtual void FlushReuse() = 0;
    virtual void ReleaseAll() = 0;
    // One line of counts and megabytes.
    virtual void WriteStatistics(cIKWString&) = 0;
    // Called by cVYRTexture::Release when only the manager's reference is left.
    virtual void ReturnForReuse(cVYRTexture*) = 0;
};
