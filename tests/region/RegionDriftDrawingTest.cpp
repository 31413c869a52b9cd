// The drift layer's sprites on the screen: the real texture manager over the resource manager
// hands the layer its four pictures, and the layer draws them through the software driver of a
// started graphics system; the presented frame is read back.

#include "framework/cKWCOMDirector.h"
#include "gfx/software/cKWGDriverSoftware.h"
#include "region/screen/cVYRWinRegionDrift.h"
#include "render/models/cIVYRTextureImage.h"
#include "render/textures/cVYRTextureManager.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/gfx/GraphicDriverStandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// A picture of the layer's as a texture image resource in memory: white, opaque in its top-left
// quarter and clear elsewhere, so that the drawn quad shows which way up it lies.
class cDriftPicture : public cKWPersistResourceBase, public cIVYRTextureImage
{
public:
    // Opaque only in the top-left quarter, or, as a cloud, all over but for a clear border.
    explicit cDriftPicture(bool cloud = false)
    {
        const auto opaque = [cloud](Uint32 x, Uint32 y)
        {
            if (cloud)
                return x >= kBorder && y >= kBorder && x < kSide - kBorder && y < kSide - kBorder;
            return x < kSide / 2 && y < kSide / 2;
        };
        for (Uint32 y = 0; y < kSide; ++y)
            for (Uint32 x = 0; x < kSide; ++x)
                texels.push_back(opaque(x, y) ? 0xffffffffu : 0x00ffffffu);
        level = texels.data();
        desc.imageCount = 1;
        desc.levels = 1;
        desc.width = kSide;
        desc.height = kSide;
        desc.rowLength = kSide;
        desc.pixelFormat = kKWGDriverPixelFormat_BGRA;
        desc.pixelType = kKWGDriverType_UnsignedByte;
        desc.pixels = &level;
    }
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
    const cVYRTextureDesc* GetImageInfo() const override { return &desc; }

    static constexpr Uint32 kSide = 128;
    static constexpr Uint32 kBorder = 16;
    std::vector<Uint32> texels;
    const void* level = nullptr;
    cVYRTextureDesc desc;
};

constexpr Uint32 kDriftBackground = 0x204060;

// Whether the pixel is white laid over the background at the alpha: every channel the same
// share of the way to 255. The software driver's blend tables are coarser than a byte: the share
// found may lie up to a sixteenth below the alpha. Where other sprites may lie over it, their white
// only adds to it.
bool DriftWhiteAt(Uint32 pixel, Uint8 alpha, bool othersOver = false)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        const double below = (kDriftBackground >> shift) & 0xff;
        const double share = (((pixel >> shift) & 0xff) - below) / (255.0 - below) * 255.0;
        if (share < alpha - 17.0 || (share > alpha + 3.0 && !othersOver))
            return false;
    }
    return true;
}

// A graphics system on the software driver in a 640 x 480 window, the resource manager with
// the layer's pictures that the test puts in, and the texture manager over both.
class RegionDriftDrawing : public cGraphicSystemFixture
{
protected:
    void SetUp() override
    {
        cGraphicSystemFixture::SetUp();
        PXSetDisplaySource(&sizes);
        drivers.RegisterClass(kKWGDriverSoftwareID, cKWGDriverSoftware::Create);
        com.other = &drivers;
        cKWGraphicSystem::ResetStartSettings();
        system = new cScreenGraphicSystem;
        system->SetStartWindowed(true);
        system->SetDefaultMode(KWDisplayMode{640, 480, 32});
        char id[16];
        std::snprintf(id, sizeof id, "%08X", kKWGDriverSoftwareID);
        WriteConfig(std::string("[Graphics Drivers]\nOne=,") + id +
                    "\n[Current Graphics Driver]\nDriver=" + id + "\n");
        ASSERT_TRUE(StartSystem());
        ASSERT_TRUE(system->GetDriver());
        ASSERT_EQ(system->GetDriver()->GetDriverClassID(), kKWGDriverSoftwareID);
        ASSERT_TRUE(StartCanvas());
        resources = new cKWPersistResourceManager();
        ASSERT_TRUE(frameWork.AddSystemService(resources));
        cIVYRTextureManager* made = nullptr;
        ASSERT_TRUE(KWQuery(cVYRTextureManager::Create(), kVYRTextureManagerIID, &made));
        textures.Attach(made);
        manager = static_cast<cVYRTextureManager*>(made);
        ASSERT_TRUE(frameWork.AddSystemService(manager));
        ASSERT_TRUE(manager->Init());
    }
    void TearDown() override
    {
        if (drift)
            drift->Shutdown();
        drift.Reset();
        if (manager)
        {
            manager->Shutdown();
            frameWork.RemoveSystemService(manager);
        }
        textures.Reset();
        if (resources)
        {
            resources->Shutdown();
            frameWork.RemoveSystemService(resources);
        }
        StopAll();
        cGraphicSystemFixture::TearDown();
    }

    void AddPicture(Uint32 instance, bool cloud = false)
    {
        cKWRefPtr<cDriftPicture> picture(new cDriftPicture(cloud));
        const cKWPersistResourceKey key{kVYRTextureResourceType, kVYRDefaultTextureGroup, instance};
        picture->SetKey(key);
        ASSERT_TRUE(resources->AddResourceWithKey(key, picture));
    }

    // A full-screen layer whose area seeds exactly one sprite, above and left of the screen
    // until the offset brings it into view; its clock reads the test's time.
    void StartLayer()
    {
        drift = new cVYRWinRegionDrift(nullptr, nullptr);
        drift->SetClock([this] { return now; });
        ASSERT_TRUE(drift->Init());
        drift->SetArea(0, 0, 640, 480);
        drift->SetSpriteArea(0.0f, 0.0f, 256.0f, 64.0f);
        ASSERT_EQ(drift->GetSprites().size(), 1u);
        drift->SetOffset(-300, -300);
    }

    // One frame of the layer over the cleared screen, presented and read back.
    cKWRefPtr<cIKWBitmap> DrawFrame()
    {
        cIKWGDriver* driver = system->GetDriver();
        system->Set2DRenderState();
        driver->ClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1.0f);
        driver->Clear(kKWGDriverClearColor);
        EXPECT_TRUE(drift->OnDraw());
        EXPECT_TRUE(system->Update());
        EXPECT_EQ(driver->GetError(), 0u);
        cKWRefPtr<cIKWBitmap> held;
        cIKWGDriverScreenCapture* capture = nullptr;
        if (!KWQuery(driver, kKWGDriverScreenCaptureIID, &capture))
            return held;
        if (cIKWBitmap* image = capture->CaptureScreen(0, 0, 640, 480, nullptr))
            held.Attach(image);
        capture->Release();
        return held;
    }

    cTwoSizeDisplay sizes;
    cKWCOMDirector drivers;
    cKWRefPtr<cKWPersistResourceManager> resources;
    cKWRefPtr<cIVYRTextureManager> textures;
    cVYRTextureManager* manager = nullptr;
    cKWRefPtr<cVYRWinRegionDrift> drift;
    Uint32 now = 1000;
};

} // namespace

// A sprite is a 128 x 128 quad of its picture at its place less the offset, the picture the
// right way up, white at the sprite's alpha over what was on the screen; a frame moves it by its
// velocity for the frame's time, at most 200 ms of it.
TEST_F(RegionDriftDrawing, ASpriteShowsItsPictureAtItsAlphaAndDriftsByTheFrameTime)
{
    for (Uint32 i = 0; i < kVYRDriftTextureCount; ++i)
        AddPicture(kVYRDriftFirstTexture + i);
    // A newcomer may come in on any frame (a small chance, from a seed off the clock) and could
    // overlap the probes: such a first frame is drawn again on a fresh layer.
    sVYRDriftSprite start;
    cKWRefPtr<cIKWBitmap> frame;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (drift)
        {
            drift->Shutdown();
            drift.Reset();
        }
        StartLayer();
        ASSERT_TRUE(drift->AllTexturesPresent());
        drift->SetDriftDirection(3.0f, 4.0f);
        drift->SetSpriteArea(0.0f, 0.0f, 256.0f, 64.0f);
        start = drift->GetSprites().at(0);
        ASSERT_GE(start.alpha, 32);
        ASSERT_LT(start.alpha, 64);
        frame = DrawFrame();
        ASSERT_TRUE(frame);
        if (drift->GetSprites().size() == 1u)
            break;
    }
    ASSERT_EQ(drift->GetSprites().size(), 1u) << "a sprite came in on every first frame";
    EXPECT_EQ(drift->GetSprites()[0].x, start.x) << "the first frame only starts the clock";
    const Sint32 left = static_cast<Sint32>(std::floor(start.x)) + 300;
    const Sint32 top = static_cast<Sint32>(std::floor(start.y)) + 300;
    const struct
    {
        Sint32 dx, dy;
        bool lit;
        const char* where;
    } probes[] = {{8, 8, true, "near the top-left corner"},
                  {32, 32, true, "in the opaque quarter"},
                  {56, 20, true, "at the quarter's right end"},
                  {96, 32, false, "in the clear right half"},
                  {32, 96, false, "in the clear bottom half"},
                  {-12, 32, false, "left of the quad"},
                  {32, -12, false, "above the quad"}};
    for (const auto& p : probes)
    {
        const Uint32 pixel = frame->GetPixel(static_cast<Uint32>(left + p.dx),
                                             static_cast<Uint32>(top + p.dy)) &
                             0xffffff;
        EXPECT_TRUE(p.lit ? DriftWhiteAt(pixel, start.alpha)
                          : ChannelsNear(pixel, kDriftBackground, 3))
            << p.where << ": " << std::hex << pixel << " at alpha " << std::dec << int(start.alpha);
    }
    EXPECT_TRUE(ChannelsNear(frame->GetPixel(600, 20) & 0xffffff, kDriftBackground, 3));

    const struct
    {
        Uint32 elapsed;
        Float32 seconds;
    } steps[] = {{100, 0.1f}, {5000, 0.2f}, {200, 0.2f}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.elapsed);
        const sVYRDriftSprite before = drift->GetSprites().at(0);
        now += step.elapsed;
        ASSERT_TRUE(DrawFrame());
        const sVYRDriftSprite& after = drift->GetSprites().at(0);
        EXPECT_NEAR(after.x, before.x + before.vx * step.seconds, 1e-3);
        EXPECT_NEAR(after.y, before.y + before.vy * step.seconds, 1e-3);
    }
    EXPECT_NEAR(start.vy / start.vx, 4.0f / 3.0f, 1e-4) << "along the drift direction";
}

// A sprite whose left edge reached the area's right edge is taken away on the next frame
// instead of drawn; every other one stays, and new ones come in at the left only.
TEST_F(RegionDriftDrawing, ASpritePastTheRightEdgeIsTakenAway)
{
    for (Uint32 i = 0; i < kVYRDriftTextureCount; ++i)
        AddPicture(kVYRDriftFirstTexture + i);
    StartLayer();
    Uint32 removed = 0;
    for (int frame = 0; frame < 500 && removed == 0; ++frame)
    {
        const std::vector<sVYRDriftSprite> before = drift->GetSprites();
        Uint32 past = 0;
        for (const sVYRDriftSprite& sprite : before)
            past += sprite.x >= 256.0f;
        now += 200;
        ASSERT_TRUE(drift->OnDraw());
        const std::vector<sVYRDriftSprite>& after = drift->GetSprites();
        ASSERT_GE(after.size() + past, before.size());
        ASSERT_LE(after.size() + past, before.size() + 1) << "one new sprite a frame at most";
        for (size_t i = before.size() - past; i < after.size(); ++i)
            EXPECT_LT(after[i].x, -120.0f) << "a new sprite starts left of the area";
        removed += past;
    }
    EXPECT_EQ(removed, 1u) << "the one sprite drifted out within 500 frames of 200 ms";
}

// Without all four pictures the layer draws nothing and its sprites stay where they are: one the
// data lacks, or all four once the texture manager has let go of them (their driver names gone
// with the driver's textures).
TEST_F(RegionDriftDrawing, WithoutItsFourPicturesTheLayerLeavesTheScreenAndTheSpritesAlone)
{
    const struct
    {
        const char* name;
        Uint32 pictures;
        bool released;
    } cases[] = {{"the fourth picture missing", kVYRDriftTextureCount - 1, false},
                 {"the manager let go of them", kVYRDriftTextureCount, true}};
    Uint32 added = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (; added < c.pictures; ++added)
            AddPicture(kVYRDriftFirstTexture + added);
        StartLayer();
        if (c.released)
        {
            ASSERT_TRUE(drift->AllTexturesPresent());
            manager->ReleaseAll();
        }
        EXPECT_FALSE(drift->AllTexturesPresent());
        const sVYRDriftSprite start = drift->GetSprites().at(0);
        for (int frame = 0; frame < 3; ++frame)
        {
            now += 150;
            const cKWRefPtr<cIKWBitmap> image = DrawFrame();
            ASSERT_TRUE(image);
            // Where the quad's opaque quarter would be.
            const Sint32 x = static_cast<Sint32>(std::floor(start.x)) + 332;
            const Sint32 y = static_cast<Sint32>(std::floor(start.y)) + 332;
            const Uint32 pixel =
                image->GetPixel(static_cast<Uint32>(x), static_cast<Uint32>(y)) & 0xffffff;
            EXPECT_TRUE(ChannelsNear(pixel, kDriftBackground, 3)) << std::hex << pixel;
        }
        ASSERT_EQ(drift->GetSprites().size(), 1u);
        EXPECT_EQ(drift->GetSprites()[0].x, start.x);
        EXPECT_EQ(drift->GetSprites()[0].y, start.y);
        drift->Shutdown();
        drift.Reset();
    }
}

// A sprite over the screen's left or right edge shows the whole of its part on the screen,
// wherever between two pixels it stands: the triangles the clipper cuts at the edge sample the
// picture where they lie, their steps along the rows keeping their signs.
TEST_F(RegionDriftDrawing, ASpriteOverTheScreensEdgeShowsAllOfItsPartOnTheScreen)
{
    for (Uint32 i = 0; i < kVYRDriftTextureCount; ++i)
        AddPicture(kVYRDriftFirstTexture + i, true);
    StartLayer();
    drift->SetDriftDirection(1.0f, 0.61f);
    // Where the sprite's left edge stands on the screen in the first frame; each frame puts it
    // four pixels and some fraction further.
    for (const Sint32 start : {-115, 520})
        for (int frame = 0; frame < 24; ++frame)
        {
            const Sint32 left = start + 4 * frame;
            SCOPED_TRACE(testing::Message() << "the sprite's left edge at " << left);
            now += 137;
            const sVYRDriftSprite sprite = drift->GetSprites().at(0);
            drift->SetOffset(static_cast<Sint32>(std::floor(sprite.x)) - left,
                             static_cast<Sint32>(std::floor(sprite.y)) - 200);
            const cKWRefPtr<cIKWBitmap> image = DrawFrame();
            ASSERT_TRUE(image);
            // A frame may bring in a new sprite (by a chance the clock seeds), after the first:
            // the first keeps its place in the list, and another, drawn over it where they
            // overlap, only adds its white.
            ASSERT_GE(drift->GetSprites().size(), 1u);
            const bool othersOver = drift->GetSprites().size() > 1;
            // The cloud's opaque middle, two pixels in from its clear border, where the screen
            // shows it.
            Uint32 missing = 0;
            for (Sint32 row = 218; row < 310; ++row)
                for (Sint32 column = std::max(0, left + 18); column < std::min(640, left + 110);
                     ++column)
                    if (!DriftWhiteAt(
                            image->GetPixel(static_cast<Uint32>(column), static_cast<Uint32>(row)) &
                                0xffffff,
                            sprite.alpha, othersOver) &&
                        ++missing <= 4)
                        ADD_FAILURE() << "the sprite is missing at " << column << "," << row;
            EXPECT_EQ(missing, 0u);
        }
}
