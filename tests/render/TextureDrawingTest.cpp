#include "tests/gfx/OpenGLTestSupport.h"
#include "tests/render/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{

// A 64 x 64 OpenGL window with a pixel projection, a texture manager started over its driver,
// the resource manager and the message server.
class TextureDrawing : public OpenGLDriver
{
protected:
    void SetUp() override
    {
        OpenGLDriver::SetUp();
        graphics = new cTextureGraphicSystem;
        graphics->current = driver;
        Register(graphics);
        driver->Init();
        driver->SetDisplayMode(1, _ClientProcedure, true, 0);
        ASSERT_EQ(driver->GetError(), 0u);
        services.Start(frameWork);
    }
    void TearDown() override
    {
        services.Stop(frameWork);
        OpenGLDriver::TearDown();
    }

    // The texture's first image drawn over the whole window; the colour at its centre.
    Uint32 DrawnColor(cVYRTexture* texture)
    {
        driver->ClearColor(0, 0, 0, 1);
        driver->Clear(kKWGDriverClearColor);
        driver->BindTextureToUnit(texture->names[0], 0);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter,
                              kKWGDriverTextureValue_Nearest);
        driver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MagFilter,
                              kKWGDriverTextureValue_Nearest);
        driver->Enable(kKWGDriverCap_Texture);
        driver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Modulate);
        const sTexVertex quad[4] = {{0, 0, 0, 0xffffffff, 0, 0},
                                    {64, 0, 0, 0xffffffff, 1, 0},
                                    {64, 64, 0, 0xffffffff, 1, 1},
                                    {0, 64, 0, 0xffffffff, 0, 1}};
        driver->SetVertexArray(10, 0, quad);
        driver->DrawArrays(kKWGDriverPrimitive_Quads, 0, 4);
        driver->Disable(kKWGDriverCap_Texture);
        EXPECT_EQ(driver->GetError(), 0u);
        driver->SwapBuffers();
        cIKWGDriverScreenCapture* capture = nullptr;
        EXPECT_TRUE(KWQuery(driver.get(), kKWGDriverScreenCaptureIID, &capture));
        cKWRefPtr<cIKWBitmap> image;
        image.Attach(capture->CaptureScreen(0, 0, 64, 64, nullptr));
        capture->Release();
        return image ? image->GetPixel(32, 32) & 0xffffff : 0xdeadbeef;
    }

    cTextureGraphicSystem* graphics = nullptr;
    sTextureServices services;
    cKWRefPtr<cKWPersistResourceManager>& resources = services.resources;
    cKWRefPtr<cKWMessageServer>& messages = services.messages;
    cKWRefPtr<cIVYRTextureManager>& textures = services.textures;
};

// Levels of 4 x 4 halving down, each one flat colour (0xRRGGBB), as BGRA bytes.
struct sFlatLevels
{
    explicit sFlatLevels(const std::vector<Uint32>& colours)
    {
        Uint32 side = 4;
        for (Uint32 colour : colours)
        {
            levels.emplace_back(std::size_t{side} * side, colour | 0xff000000);
            side = side > 1 ? side / 2 : 1;
        }
        for (const std::vector<Uint32>& level : levels)
            table.push_back(level.data());
        desc.imageCount = 1;
        desc.levels = static_cast<Uint32>(colours.size());
        desc.width = 4;
        desc.height = 4;
        desc.rowLength = 4;
        desc.pixelFormat = kKWGDriverPixelFormat_BGRA;
        desc.pixelType = kKWGDriverType_UnsignedByte;
        desc.pixels = table.data();
    }

    std::vector<std::vector<Uint32>> levels;
    std::vector<const void*> table;
    cVYRTextureDesc desc;
};

} // namespace

TEST_F(TextureDrawing, ATextureDrawsTheLevelsItWasGiven)
{
    sFlatLevels image({0xff0000, 0x00ff00, 0x0000ff});
    cVYRTexture* texture = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&image.desc, &texture));
    EXPECT_EQ(DrawnColor(texture), 0xff0000u);
    texture->Release();

    // Skipping a level makes the second level the first.
    textures->SetMipmapSkip(1);
    ASSERT_TRUE(textures->CreateTexture(&image.desc, &texture));
    EXPECT_EQ(DrawnColor(texture), 0x00ff00u);
    texture->Release();
}

TEST_F(TextureDrawing, AReleasedTextureIsFilledAgainForTheNextRequest)
{
    sFlatLevels red({0xff0000, 0xff0000});
    sFlatLevels blue({0x0000ff, 0x0000ff});
    cVYRTexture* first = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&red.desc, &first));
    const Uint32 name = first->names[0];
    EXPECT_EQ(DrawnColor(first), 0xff0000u);
    first->Release();
    cVYRTexture* second = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&blue.desc, &second));
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->names[0], name);
    EXPECT_EQ(DrawnColor(second), 0x0000ffu);
    second->Release();
}

TEST_F(TextureDrawing, KeyedTexturesAreUploadedAgainAfterTheRestoreMessage)
{
    cKWRefPtr<cTestTextureImage> image(new cTestTextureImage);
    sFlatLevels green({0x00ff00, 0x00ff00, 0x00ff00});
    image->desc = green.desc;
    const cKWPersistResourceKey key{kVYRTextureResourceType, kVYRDefaultTextureGroup, 7};
    image->SetKey(key);
    ASSERT_TRUE(resources->AddResourceWithKey(key, image));
    cVYRTexture* texture = nullptr;
    ASSERT_TRUE(textures->GetTexture(7, &texture));
    EXPECT_EQ(DrawnColor(texture), 0x00ff00u);

    // The device lost the texture's contents.
    const std::vector<Uint32> black(16, 0xff000000);
    driver->UpdateTexture(texture->names[0], 0, 0, 0, 4, 4, kKWGDriverPixelFormat_BGRA,
                          kKWGDriverType_UnsignedByte, 4, black.data());
    EXPECT_EQ(DrawnColor(texture), 0x000000u);
    cKWRefPtr<cKWMessage> restore(new cKWMessage);
    restore->SetType(kPGLMessage_RestoreTextures);
    messages->Send(restore);
    EXPECT_EQ(DrawnColor(texture), 0x00ff00u);
    texture->Release();
}
