// What lies on the city's ground, drawn by the city renderer over an offscreen OpenGL window: a
// road piece that the view shows enters the draw list with its texture, and leaves it when it is
// hidden; the squares of a painted lot take their zone's colour.

#include "tests/render/RendererPixelsFixture.h"
#include "tests/render/RendererRig.h"
#include "tests/render/TextureTestSupport.h"

#include "city/cIVYROccupant.h"
#include "city/cVYRLotBaseTextureModel.h"
#include "networks/occupants/cVYRNetworkOccupant.h"
#include "render/renderer/cVYR3DRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr Uint32 kPiecePixelsGroup = 0x1abe787d;
constexpr Uint32 kPiecePixelsTexture = 0x00004b00;
constexpr Uint32 kPiecePixelsLotTexture = 0x00003000;

// A piece's texture: 4 x 4 pixels of one colour on every level.
struct sPieceImage
{
    explicit sPieceImage(Uint32 colour)
    {
        for (Uint32 side : {4u, 2u, 1u})
            levels.emplace_back(std::size_t{side} * side, colour | 0xff000000);
        for (const std::vector<Uint32>& level : levels)
            table.push_back(level.data());
        image->desc.imageCount = 1;
        image->desc.levels = 3;
        image->desc.width = 4;
        image->desc.height = 4;
        image->desc.rowLength = 4;
        image->desc.pixelFormat = kKWGDriverPixelFormat_BGRA;
        image->desc.pixelType = kKWGDriverType_UnsignedByte;
        image->desc.pixels = table.data();
    }

    std::vector<std::vector<Uint32>> levels;
    std::vector<const void*> table;
    cKWRefPtr<cTestTextureImage> image{new cTestTextureImage};
};

// The renderer over a 64 x 64 window, the texture manager over the same driver, and a row of
// road pieces across the city's centre, which the camera looks at.
class RoadAndLotPixels : public RendererPixels
{
protected:
    void SetUp() override
    {
        // The pieces find the texture manager among the system services.
        StartDriver(false);
        if (HasFatalFailure())
            return;
        const cKWPersistResourceKey key{kVYRTextureResourceType, kPiecePixelsGroup,
                                        kPiecePixelsTexture};
        road.image->SetKey(key);
        ASSERT_TRUE(services.resources->AddResourceWithKey(key, road.image));
        const cKWPersistResourceKey lotKey{kVYRTextureResourceType, kVYRLotTextureGroup,
                                           kPiecePixelsLotTexture};
        lot.image->SetKey(lotKey);
        ASSERT_TRUE(services.resources->AddResourceWithKey(lotKey, lot.image));
        rig.settings.SetBool(cIVYRRenderSettings::kRenderStaticView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kRenderDynamicView, true);
        rig.settings.SetBool(cIVYRRenderSettings::kUseScreenShake, false);
        rig.Start(driver.get(), 64, 64);
        if (HasFatalFailure())
            return;
        rig.render->SetFogEnabled(false);
        for (Sint32 x = 124; x < 132; ++x)
            for (Sint32 z = 126; z < 130; ++z)
            {
                cKWRefPtr<cVYRNetworkOccupant> piece(new cVYRNetworkOccupant());
                const Float32 x0 = 16.0f * x, z0 = 16.0f * z;
                const Float32 corners[4][3] = {
                    {x0, 0, z0}, {x0, 0, z0 + 16}, {x0 + 16, 0, z0 + 16}, {x0 + 16, 0, z0}};
                ASSERT_TRUE(piece->InitWithCorners(corners));
                piece->SetTexture(kPiecePixelsTexture, 0);
                pieces.push_back(piece);
            }
    }
    void TearDown() override
    {
        for (const cKWRefPtr<cVYRNetworkOccupant>& piece : pieces)
            static_cast<cIVYROccupant&>(*piece).ClearFlags(kVYROccupantFlagShown);
        pieces.clear();
        // The pieces' texture cache holds the textures of this test's manager.
        cVYRNetworkOccupant::ShutdownNetworkOccupantStatics();
        rig.Stop();
        RendererPixels::TearDown();
    }

    void Show(bool shown)
    {
        for (const cKWRefPtr<cVYRNetworkOccupant>& piece : pieces)
        {
            cIVYROccupant& occupant = *piece;
            shown ? occupant.SetFlags(kVYROccupantFlagShown)
                  : occupant.ClearFlags(kVYROccupantFlagShown);
        }
    }

    // One full frame; the window's pixels, row by row from the top.
    std::vector<Uint32> Frame() { return rig.Frame(driver.get(), 64, 64); }

    static bool Reddish(Uint32 pixel)
    {
        const Uint32 r = pixel >> 16 & 0xff, g = pixel >> 8 & 0xff, b = pixel & 0xff;
        return r >= 0x30 && g * 2 < r && b * 2 < r;
    }

    sPieceImage road{0xff0000};
    // The painted lots' texture: a white that the lot's colour tints.
    sPieceImage lot{0xffffff};
    std::vector<cKWRefPtr<cVYRNetworkOccupant>> pieces;
};

} // namespace

TEST_F(RoadAndLotPixels, AShownPieceIsDrawnWithItsTextureAndAHiddenOneIsNot)
{
    const std::vector<Uint32> empty = Frame();
    ASSERT_EQ(empty.size(), 64u * 64u);
    EXPECT_FALSE(Reddish(empty[32 * 64 + 32])) << std::hex << empty[32 * 64 + 32];

    Show(true);
    const std::vector<Uint32> shown = Frame();
    ASSERT_EQ(shown.size(), 64u * 64u);
    // The row runs through the centre, in the texture's colour as the scene's light leaves it;
    // the corners of the window stay clear of it.
    EXPECT_TRUE(Reddish(shown[32 * 64 + 32])) << std::hex << shown[32 * 64 + 32];
    for (Uint32 at : {0u, 63u, 63u * 64u, 64u * 64u - 1u})
        EXPECT_EQ(shown[at], empty[at]) << at;
    size_t covered = 0;
    for (Uint32 pixel : shown)
        covered += Reddish(pixel);
    EXPECT_GT(covered, 16u);
    EXPECT_LT(covered, 64u * 64u / 2);

    Show(false);
    EXPECT_EQ(Frame(), empty) << "a hidden piece leaves the draw list";
}

// An empty lot painted in the industrial zone's yellow: its squares, blended over the ground,
// show the colour and not the white of their texture.
TEST_F(RoadAndLotPixels, APaintedLotsSquaresShowItsZonesColour)
{
    const std::vector<Uint32> empty = Frame();
    std::vector<cKWRefPtr<cIVYRModelDrawable>> squares;
    for (Uint8 x = 126; x < 130; ++x)
        for (Uint8 z = 126; z < 130; ++z)
        {
            cVYRLotBaseTextureCell cell;
            cell.texture = kPiecePixelsLotTexture;
            cell.x = x;
            cell.z = z;
            cell.red = 0xe0;
            cell.green = 0xd0;
            cell.blue = 0x70;
            cell.opacity = 0xff;
            cell.blendMode = 3;
            cKWRefPtr<cVYRLotBaseTextureModel> model(new cVYRLotBaseTextureModel(cell));
            model->SetPassFlags(10);
            model->SetCell(0, cell);
            model->Update(true, false, nullptr);
            ASSERT_NE(model->GetTexture(), nullptr) << "the lot texture is found";
            cKWRefPtr<cIVYRModelDrawable> drawable;
            ASSERT_TRUE(model->QueryInterface(kVYRModelDrawableIID, drawable.AsPPVoid()));
            ASSERT_TRUE(rig.render->AddRenderObject(drawable));
            squares.push_back(drawable);
        }
    const std::vector<Uint32> painted = Frame();
    for (const cKWRefPtr<cIVYRModelDrawable>& square : squares)
        rig.render->RemoveRenderObject(square);
    ASSERT_EQ(painted.size(), 64u * 64u);
    const Uint32 centre = painted[32 * 64 + 32];
    const Uint32 r = centre >> 16 & 0xff, g = centre >> 8 & 0xff, b = centre & 0xff;
    EXPECT_GT(r, b + 25) << std::hex << centre;
    EXPECT_GT(g, b + 25) << std::hex << centre;
    for (Uint32 at : {0u, 63u, 63u * 64u, 64u * 64u - 1u})
        EXPECT_EQ(painted[at], empty[at]) << at;
}
