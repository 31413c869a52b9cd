/*
 * Lets tests drive a texture manager and then check what it asked of the driver. The fixture
 * registers a graphics system that hands out the recording driver, then starts the resource
 * manager, the message server and the texture manager, in that order. A test puts images into the
 * resource cache with AddImage, uses the manager, and reads the driver's lists of created,
 * uploaded and deleted textures. The services are stopped before the base fixture tears down.
 */
#pragma once

// A driver that records its texture calls, a graphics system that answers it as the current
// driver, texture image resources held in memory, and a fixture that starts a texture manager
// over them in a framework of its own.

#include "tests/gfx/GraphicSystemStandIn.h"

#include "framework/cKWMessage.h"
#include "framework/cKWMessageServer.h"
#include "gfx/opengl/cKWGDriverOpenGL.h"
#include "render/models/cIVYRTextureImage.h"
#include "render/textures/cVYRTextureManager.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceManager.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// Only the texture calls are taken over: nothing here needs a context.
class cTextureRecordingDriver : public cKWGDriverOpenGL
{
public:
    struct sCreated
    {
        Uint32 name, internalFormat, width, height, levels;
    };
    struct sUpload
    {
        Uint32 name;
        Sint32 level, width, height;
        Uint32 pixelFormat, pixelType;
        Sint32 rowLength;
        // Only the address is kept, so it can be compared but must not be read through once the
        // caller's buffer may be gone.
        const void* pixels;
    };

    Uint32 CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height, Uint32 levels,
                         Uint32) override
    {
        // A failed call is not recorded, so the count stays at failAt and later calls fail too
        // until a test changes it. With failAt at 2, the first two calls return 100 and 101, and
        // the third returns 0 with an out of memory error pending.
        if (failAt == created.size())
        {
            error = kKWGDriverError_OutOfMemory;
            return 0;
        }
        created.push_back({nextName, internalFormat, width, height, levels});
        return nextName++;
    }
    void UpdateTexture(Uint32 texture, Sint32 level, Sint32, Sint32, Sint32 width, Sint32 height,
                       Uint32 pixelFormat, Uint32 pixelType, Sint32 rowLength,
                       const void* pixels) override
    {
        uploads.push_back(
            {texture, level, width, height, pixelFormat, pixelType, rowLength, pixels});
        if (copyBytes > 0)
        {
            // Reads copyBytes bytes whatever the size of the level, so a test must not ask for
            // more than its smallest upload holds.
            const auto* bytes = static_cast<const Uint8*>(pixels);
            copied.assign(bytes, bytes + copyBytes);
        }
    }
    void DeleteTextures(Sint32 n, const Uint32* textures) override
    {
        deleted.insert(textures, textures + n);
    }
    Uint32 GetError() override
    {
        // Reading the error clears it, as glGetError does, so a second call returns 0 unless
        // another creation has failed in between.
        const Uint32 pending = error;
        error = 0;
        return pending;
    }

    std::vector<sCreated> created;
    std::vector<sUpload> uploads;
    // A multiset, so that a name deleted twice counts twice.
    std::multiset<Uint32> deleted;
    Uint32 nextName = 100;
    std::size_t failAt = ~std::size_t{0};
    // The uploads keep a copy of that many bytes of their pixels, the last one in copied.
    std::size_t copyBytes = 0;
    std::vector<Uint8> copied;
    Uint32 error = 0;
};

class cTextureGraphicSystem : public cGraphicSystemWithHost
{
public:
    cIKWGDriver* GetDriver() override { return current; }
    cIKWGDriver* current = nullptr;
};

// A texture image resource whose description a test fills.
class cTestTextureImage : public cKWPersistResourceBase, public cIVYRTextureImage
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureImageIID)
            return cKWPersistResourceBase::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureImage*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWPersistResourceBase::AddRef(); }
    Uint32 Release() override { return cKWPersistResourceBase::Release(); }
    const cVYRTextureDesc* GetImageInfo() const override
    {
        ++infoRequests;
        return &desc;
    }

    cVYRTextureDesc desc;
    std::vector<const void*> levels;
    std::vector<Uint8> bytes;
    mutable int infoRequests = 0;
};

// A description of one image of 32-bit pixels with its levels, all pointing into one buffer.
inline cVYRTextureDesc TestImageDesc(Uint32 width, Uint32 height, Uint32 levels,
                                     std::vector<const void*>& table, std::vector<Uint8>& bytes,
                                     Uint32 images = 1)
{
    // Twice the size of the base level has room for a chain of halved levels: a 4 x 4 image gets 4
    // * 4 * 4 * 2 + 4 = 132 bytes. The buffer is sized before addresses are taken, because assign
    // may move it.
    bytes.assign(std::size_t{width} * height * 4 * 2 + 4, 0);
    table.clear();
    // The addresses are one byte apart, not spaced like real levels, but they differ, so an upload
    // can be matched to its level. With 3 levels, image 1 starts at offset 3.
    for (Uint32 image = 0; image < images; ++image)
        for (Uint32 level = 0; level < levels; ++level)
            table.push_back(bytes.data() + image * levels + level);
    cVYRTextureDesc desc;
    desc.imageCount = images;
    desc.levels = levels;
    desc.width = width;
    desc.height = height;
    desc.rowLength = width;
    desc.pixelFormat = kKWGDriverPixelFormat_BGRA;
    desc.pixelType = kKWGDriverType_UnsignedByte;
    // Points into the caller's table, so table and bytes must outlive the description and keep
    // their size.
    desc.pixels = table.data();
    return desc;
}

// The resource manager, the message server and a texture manager started over them in a
// framework whose graphics system is registered already.
struct sTextureServices
{
    void Start(cKWFrameWork& frameWork)
    {
        // A failed assertion only returns from Start and leaves the later pointers null, so Stop
        // tests manager and resources before it calls them.
        resources = new cKWPersistResourceManager();
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        messages = new cKWMessageServer();
        ASSERT_TRUE(frameWork.AddSystemService(messages));
        cIVYRTextureManager* made = nullptr;
        ASSERT_TRUE(KWQuery(cVYRTextureManager::Create(), kVYRTextureManagerIID, &made));
        textures.Attach(made);
        manager = static_cast<cVYRTextureManager*>(made);
        ASSERT_TRUE(manager->Init());
    }
    void Stop(cKWFrameWork& frameWork)
    {
        // The manager goes first, while the services it was started over are still there. Those
        // are then removed in the reverse order of their adding.
        if (manager)
            manager->Shutdown();
        textures.Reset();
        if (resources)
            resources->Shutdown();
        frameWork.RemoveSystemService(messages);
        frameWork.RemoveSystemService(resources);
    }

    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cKWMessageServer> messages;
    cKWRefPtr<cIVYRTextureManager> textures;
    cVYRTextureManager* manager = nullptr;
};

class TextureManagerFixture : public cGraphicSystemTest
{
protected:
    void SetUp() override
    {
        cGraphicSystemTest::SetUp();
        driver = new cTextureRecordingDriver;
        graphics = new cTextureGraphicSystem;
        graphics->current = driver;
        Register(graphics);
        services.Start(frameWork);
    }
    void TearDown() override
    {
        services.Stop(frameWork);
        cGraphicSystemTest::TearDown();
    }

    // Puts a texture image of the key into the resource manager's cache.
    cTestTextureImage* AddImage(Uint32 group, Uint32 instance, Uint32 width, Uint32 height,
                                Uint32 levels)
    {
        // The local reference ends with the call, so the returned pointer is good only while
        // something else, such as the resource cache, holds the image.
        cKWRefPtr<cTestTextureImage> image(new cTestTextureImage);
        image->desc = TestImageDesc(width, height, levels, image->levels, image->bytes);
        const cKWPersistResourceKey key{kVYRTextureResourceType, group, instance};
        image->SetKey(key);
        EXPECT_TRUE(resources->AddResourceWithKey(key, image));
        return image.get();
    }

    std::string Statistics()
    {
        cPXString text;
        textures->WriteStatistics(text);
        return text.c_str();
    }

    cKWRefPtr<cTextureRecordingDriver> driver;
    cTextureGraphicSystem* graphics = nullptr;
    sTextureServices services;
    // References to the pointers, not copies: they are bound while the pointers are still null and
    // show what Start puts there later.
    cKWRefPtr<cKWPersistResourceManager>& resources = services.resources;
    cKWRefPtr<cKWMessageServer>& messages = services.messages;
    cKWRefPtr<cIVYRTextureManager>& textures = services.textures;
    cVYRTextureManager*& manager = services.manager;
};
