#include "tests/render/TextureTestSupport.h"

#include "framework/KWSystemServices.h"
#include "gfx/platform/cIKWGraphicSystem.h"

#include <gtest/gtest.h>

namespace
{

using TextureManager = TextureManagerFixture;

// Releases a handle that a test got from the manager.
void _ReleaseTextureHandle(cVYRTexture*& texture)
{
    if (texture)
        texture->Release();
    texture = nullptr;
}

} // namespace

TEST_F(TextureManager, InitNeedsTheResourcesTheGraphicsSystemAndADriver)
{
    EXPECT_EQ(manager->GetDriver(), driver.get());
    graphics->current = nullptr;
    EXPECT_FALSE(manager->Init());
    graphics->current = driver;
    frameWork.RemoveSystemService(system);
    system = nullptr;
    EXPECT_FALSE(manager->Init());
    frameWork.RemoveSystemService(resources);
    EXPECT_FALSE(manager->Init());
}

TEST_F(TextureManager, SizesRoundUpToPowersOfTwoAndDropSkippedLevels)
{
    struct sCase
    {
        Uint32 width, height, levels, skip;
        Uint32 madeWidth, madeHeight, madeLevels, firstLevel;
        // Of level 0.
        Sint32 uploadWidth, uploadHeight;
    };
    const sCase cases[] = {
        // Only the description's own pixels are read: its rows are 100 wide.
        {100, 60, 1, 0, 128, 64, 1, 0, 100, 60},
        {256, 256, 4, 2, 64, 64, 2, 2, 64, 64},
        {256, 256, 4, 5, 32, 32, 1, 3, 32, 32},
        {1, 0, 1, 0, 1, 1, 1, 0, 1, 1},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.width);
        driver->created.clear();
        driver->uploads.clear();
        textures->SetMipmapSkip(c.skip);
        std::vector<const void*> table;
        std::vector<Uint8> bytes;
        const cVYRTextureDesc desc = TestImageDesc(c.width, c.height, c.levels, table, bytes);
        cVYRTexture* texture = nullptr;
        ASSERT_TRUE(textures->CreateTexture(&desc, &texture));
        ASSERT_EQ(driver->created.size(), 1u);
        EXPECT_EQ(driver->created[0].width, c.madeWidth);
        EXPECT_EQ(driver->created[0].height, c.madeHeight);
        EXPECT_EQ(driver->created[0].levels, c.madeLevels);
        ASSERT_EQ(driver->uploads.size(), c.madeLevels);
        for (Uint32 level = 0; level < c.madeLevels; ++level)
        {
            EXPECT_EQ(driver->uploads[level].pixels, table[c.firstLevel + level]);
            EXPECT_EQ(driver->uploads[level].width, c.uploadWidth >> level);
            EXPECT_EQ(driver->uploads[level].height, c.uploadHeight >> level);
            EXPECT_EQ(driver->uploads[level].rowLength, driver->uploads[level].width);
        }
        ASSERT_EQ(texture->nameCount, 1u);
        EXPECT_EQ(texture->names[0], driver->created[0].name);
        EXPECT_EQ(texture->refCount, 2u) << "the manager's and the caller's";
        textures->ReleaseAll();
        _ReleaseTextureHandle(texture);
    }
}

TEST_F(TextureManager, InternalFormatsFollowTheAlphaAndTheDepth)
{
    struct sCase
    {
        Uint32 pixelFormat, pixelType, depth, internalFormat, bitsPerPixel;
    };
    const sCase cases[] = {
        {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 32,
         kKWGDriverInternalFormat_RGBA8, 32},
        {kKWGDriverPixelFormat_BGR, kKWGDriverType_UnsignedByte, 32, kKWGDriverInternalFormat_RGB8,
         24},
        {kKWGDriverPixelFormat_BGR, kKWGDriverType_UnsignedByte, 16, kKWGDriverInternalFormat_RGB5,
         16},
        {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedShort1555Rev, 16,
         kKWGDriverInternalFormat_RGB5A1, 16},
        {kKWGDriverPixelFormat_BGRA, kKWGDriverType_UnsignedByte, 16,
         kKWGDriverInternalFormat_RGBA4, 16},
        {kKWGDriverPixelFormat_DXT1Alpha, 0, 32, kKWGDriverInternalFormat_DXT1, 4},
        {kKWGDriverPixelFormat_DXT3, 0, 16, kKWGDriverInternalFormat_DXT3, 8},
        {kKWGDriverPixelFormat_DXT5, 0, 32, kKWGDriverInternalFormat_DXT5, 8},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.internalFormat);
        textures->SetTextureDepth(c.depth);
        std::vector<const void*> table;
        std::vector<Uint8> bytes;
        cVYRTextureDesc desc = TestImageDesc(16, 16, 1, table, bytes);
        desc.pixelFormat = c.pixelFormat;
        desc.pixelType = c.pixelType;
        cVYRTexture* texture = nullptr;
        ASSERT_TRUE(textures->CreateTexture(&desc, &texture));
        EXPECT_EQ(driver->created.back().internalFormat, c.internalFormat);
        cVYRTextureInfo info;
        textures->GetTextureInfo(texture, &info);
        EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(info.width, 16u);
        _ReleaseTextureHandle(texture);
        textures->FlushReuse();
    }
}

TEST_F(TextureManager, TheLastUserReferenceMakesTheTextureReusable)
{
    std::vector<const void*> table;
    std::vector<Uint8> bytes;
    const cVYRTextureDesc desc = TestImageDesc(64, 64, 1, table, bytes);
    cVYRTexture* first = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&desc, &first));
    first->AddRef();
    EXPECT_EQ(first->Release(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(Statistics(), "Textures: 0 (0.0 MB) in use, 1 (0.0 MB) awaiting reuse, 1 (0.0 MB) "
                            "total\n");

    cVYRTexture* second = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&desc, &second));
    EXPECT_EQ(second, first);
    EXPECT_EQ(driver->created.size(), 1u);
    EXPECT_EQ(driver->uploads.size(), 2u) << "the reused texture is filled again";

    // Another shape is not served by a waiting texture.
    _ReleaseTextureHandle(second);
    const cVYRTextureDesc wider = TestImageDesc(128, 64, 1, table, bytes);
    cVYRTexture* third = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&wider, &third));
    EXPECT_NE(third, first);
    EXPECT_EQ(driver->created.size(), 2u);
    _ReleaseTextureHandle(third);
}

TEST_F(TextureManager, TheBudgetDestroysTheOldestWaitingTexturesFirst)
{
    std::vector<const void*> table;
    std::vector<Uint8> bytes;
    // 256 x 256 x 4 bytes: 262,144 bytes each.
    cVYRTexture* made[8] = {};
    for (Uint32 i = 0; i < 8; ++i)
    {
        const cVYRTextureDesc desc = TestImageDesc(256, 256 + i, 1, table, bytes);
        ASSERT_TRUE(textures->CreateTexture(&desc, &made[i]));
    }
    EXPECT_EQ(textures->GetReuseBudget(), 2000000u);
    const Uint32 firstName = made[0]->names[0];
    for (cVYRTexture*& texture : made)
        _ReleaseTextureHandle(texture);
    // The first is 256 x 256, the others round up to 256 x 512: only the newest three fit.
    EXPECT_EQ(driver->deleted.size(), 5u);
    EXPECT_EQ(driver->deleted.count(firstName), 1u);
    EXPECT_EQ(Statistics(), "Textures: 0 (0.0 MB) in use, 3 (1.5 MB) awaiting reuse, 3 (1.5 MB) "
                            "total\n");

    textures->SetReuseBudget(600000);
    EXPECT_EQ(driver->deleted.size(), 7u);
    textures->FlushReuse();
    EXPECT_EQ(driver->deleted.size(), 8u);
    EXPECT_EQ(textures->GetReuseBudget(), 600000u);

    textures->SetReuseBudget(0);
    const cVYRTextureDesc desc = TestImageDesc(8, 8, 1, table, bytes);
    cVYRTexture* texture = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&desc, &texture));
    _ReleaseTextureHandle(texture);
    EXPECT_EQ(driver->deleted.size(), 9u) << "a budget of 0 keeps nothing";
}

TEST_F(TextureManager, KeyedTexturesAreLoadedOnceAndCountedOnce)
{
    cTestTextureImage* image = AddImage(kVYRDefaultTextureGroup, 7, 32, 32, 2);
    cVYRTexture* first = nullptr;
    cVYRTexture* second = nullptr;
    ASSERT_TRUE(textures->GetTexture(7, &first));
    ASSERT_TRUE(textures->GetTexture(7, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 3u);
    EXPECT_EQ(image->infoRequests, 1);
    EXPECT_EQ(driver->created.size(), 1u);
    EXPECT_EQ(Statistics(), "Textures: 1 (0.0 MB) in use, 0 (0.0 MB) awaiting reuse, 1 (0.0 MB) "
                            "total\n");
    cVYRTextureInfo info;
    textures->GetTextureInfo(first, &info);
    EXPECT_EQ(info.group, kVYRDefaultTextureGroup);
    EXPECT_EQ(info.instance, 7u);
    EXPECT_EQ(info.levels, 2u);

    // A waiting keyed texture comes back by its key.
    _ReleaseTextureHandle(first);
    _ReleaseTextureHandle(second);
    ASSERT_TRUE(textures->GetTexture(7, &first));
    EXPECT_EQ(first->refCount, 2u);
    EXPECT_EQ(image->infoRequests, 1);
    EXPECT_EQ(Statistics(), "Textures: 1 (0.0 MB) in use, 0 (0.0 MB) awaiting reuse, 1 (0.0 MB) "
                            "total\n");
    _ReleaseTextureHandle(first);

    cVYRTexture* missing = reinterpret_cast<cVYRTexture*>(1);
    EXPECT_FALSE(textures->GetTexture(8, &missing));
    EXPECT_EQ(missing, nullptr);
}

TEST_F(TextureManager, ANewGroupForgetsTheKeysButKeepsTheTextures)
{
    cTestTextureImage* image = AddImage(kVYRDefaultTextureGroup, 7, 16, 16, 1);
    cVYRTexture* first = nullptr;
    ASSERT_TRUE(textures->GetTexture(7, &first));
    textures->SetTextureGroup(kVYRDefaultTextureGroup);
    cVYRTexture* again = nullptr;
    ASSERT_TRUE(textures->GetTexture(7, &again));
    EXPECT_EQ(again, first) << "the same group changes nothing";
    _ReleaseTextureHandle(again);

    textures->SetTextureGroup(0x1234);
    EXPECT_EQ(textures->GetTextureGroup(), 0x1234u);
    cVYRTextureInfo info;
    textures->GetTextureInfo(first, &info);
    EXPECT_EQ(info.instance, 0u);
    ASSERT_TRUE(textures->GetTexture(7, &again));
    EXPECT_NE(again, first);
    EXPECT_EQ(image->infoRequests, 2);
    _ReleaseTextureHandle(again);
    _ReleaseTextureHandle(first);
}

TEST_F(TextureManager, ReusingAKeyedTextureForAnotherRequestForgetsItsKey)
{
    cTestTextureImage* image = AddImage(kVYRDefaultTextureGroup, 7, 16, 16, 1);
    cVYRTexture* keyed = nullptr;
    ASSERT_TRUE(textures->GetTexture(7, &keyed));
    _ReleaseTextureHandle(keyed);
    cVYRTexture* plain = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&image->desc, &plain));
    ASSERT_TRUE(textures->GetTexture(7, &keyed));
    EXPECT_NE(keyed, plain);
    EXPECT_EQ(image->infoRequests, 2);
    _ReleaseTextureHandle(keyed);
    _ReleaseTextureHandle(plain);
}

TEST_F(TextureManager, FailedDriverCreationDeletesTheNamesMadeSoFar)
{
    std::vector<const void*> table;
    std::vector<Uint8> bytes;
    const cVYRTextureDesc desc = TestImageDesc(8, 8, 1, table, bytes, 3);
    driver->failAt = 2;
    cVYRTexture* texture = reinterpret_cast<cVYRTexture*>(1);
    EXPECT_FALSE(textures->CreateTexture(&desc, &texture));
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(driver->deleted, (std::multiset<Uint32>{100, 101}));
    EXPECT_EQ(Statistics(), "Textures: 0 (0.0 MB) in use, 0 (0.0 MB) awaiting reuse, 0 (0.0 MB) "
                            "total\n");

    driver->failAt = ~std::size_t{0};
    ASSERT_TRUE(textures->CreateTexture(&desc, &texture));
    EXPECT_EQ(texture->nameCount, 3u);
    EXPECT_EQ(driver->uploads.size(), 3u);
    _ReleaseTextureHandle(texture);
}

TEST_F(TextureManager, ADriverChangeReleasesEveryTextureButHeldHandlesStayValid)
{
    std::vector<const void*> table;
    std::vector<Uint8> bytes;
    const cVYRTextureDesc desc = TestImageDesc(8, 8, 1, table, bytes);
    cVYRTexture* held = nullptr;
    cVYRTexture* waiting = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&desc, &held));
    ASSERT_TRUE(textures->CreateTexture(&desc, &waiting));
    _ReleaseTextureHandle(waiting);
    EXPECT_FALSE(textures->SetDriver(driver));

    cKWRefPtr<cTextureRecordingDriver> other(new cTextureRecordingDriver);
    EXPECT_TRUE(textures->SetDriver(other));
    EXPECT_EQ(driver->deleted.size(), 2u);
    EXPECT_EQ(held->names, nullptr);
    EXPECT_EQ(held->nameCount, 0u);
    EXPECT_EQ(held->refCount, 1u);
    EXPECT_EQ(Statistics(), "Textures: 0 (0.0 MB) in use, 0 (0.0 MB) awaiting reuse, 0 (0.0 MB) "
                            "total\n");
    cVYRTextureInfo info;
    info.width = 77;
    textures->GetTextureInfo(held, &info);
    EXPECT_EQ(info.width, 77u) << "an unknown texture leaves the info alone";
    EXPECT_EQ(held->Release(), 0u);

    ASSERT_TRUE(textures->CreateTexture(&desc, &held));
    EXPECT_EQ(other->created.size(), 1u);
    _ReleaseTextureHandle(held);
}

TEST_F(TextureManager, TheRestoreMessageUploadsOnlyTheKeyedTexturesAgain)
{
    cTestTextureImage* image = AddImage(kVYRDefaultTextureGroup, 7, 16, 16, 2);
    cVYRTexture* keyed = nullptr;
    cVYRTexture* plain = nullptr;
    ASSERT_TRUE(textures->GetTexture(7, &keyed));
    std::vector<const void*> table;
    std::vector<Uint8> bytes;
    const cVYRTextureDesc desc = TestImageDesc(32, 32, 1, table, bytes);
    ASSERT_TRUE(textures->CreateTexture(&desc, &plain));
    driver->uploads.clear();

    cKWRefPtr<cKWMessage> other(new cKWMessage);
    other->SetType(0x1234);
    messages->Send(other);
    EXPECT_TRUE(driver->uploads.empty());
    cKWRefPtr<cKWMessage> restore(new cKWMessage);
    restore->SetType(kPGLMessage_RestoreTextures);
    messages->Send(restore);
    ASSERT_EQ(driver->uploads.size(), 2u);
    EXPECT_EQ(driver->uploads[0].name, keyed->names[0]);
    EXPECT_EQ(driver->uploads[1].pixels, image->levels[1]);
    EXPECT_EQ(image->infoRequests, 2);

    manager->Shutdown();
    messages->Send(restore);
    EXPECT_EQ(driver->uploads.size(), 2u) << "shut down, the manager no longer listens";
    _ReleaseTextureHandle(keyed);
    _ReleaseTextureHandle(plain);
}

TEST_F(TextureManager, TheManagerIsReachedAsAServiceInItsInterfaces)
{
    ASSERT_TRUE(frameWork.AddSystemService(manager));
    cKWRefPtr<cIVYRTextureManager> found;
    ASSERT_TRUE(KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, found));
    EXPECT_EQ(found.get(), textures.get());
    void* part = nullptr;
    ASSERT_TRUE(textures->QueryInterface(kVYRTextureListenerIID, &part));
    static_cast<cIVYRTextureListener*>(part)->Notify(3);
    static_cast<cIVYRTextureListener*>(part)->Release();
    ASSERT_TRUE(textures->QueryInterface(kKWUnknownIID, &part));
    EXPECT_EQ(part, static_cast<void*>(textures.get()));
    textures->Release();
    EXPECT_EQ(manager->GetServicePriority(), 1249000);
    frameWork.RemoveSystemService(manager);
}
