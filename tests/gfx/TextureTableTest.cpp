/*
 * Tests the table that keeps the DirectX textures by name: how it picks a surface format for each
 * internal format, uploads and decompresses pixels, refuses bad rectangles and sizes, and carries
 * its records over a lost device. The helpers describe an imaginary card's formats, with or
 * without the DXT ones, and the fixture hands them to the table together with a device. Results
 * are checked by locking a texture's surface and reading its bytes back. Names and their settings
 * live longer than surfaces, and several tests rest on that difference.
 */
#include "DirectXTestSupport.h"

#include "gfx/directx/cKWD3DTextureTable.h"
#include "gfx/driver/cIKWGDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

cKWD3DTextureFormat _TableFormat(Uint32 id, Uint32 bits, Uint32 a, Uint32 r, Uint32 g, Uint32 b)
{
    cKWD3DTextureFormat f;
    f.formatId = id;
    f.bitsPerPixel = bits;
    f.alphaMask = a;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    f.pixelFlags = kPXD3DPixelRGB | (a ? kPXD3DPixelAlphaPixels : 0);
    // Counting the bits of the joined masks gives the colour depth as long as the masks do not
    // overlap: 0xf800, 0x7e0 and 0x1f give 16.
    f.colorBits = static_cast<Uint32>(__builtin_popcount(r | g | b));
    f.alphaBits = static_cast<Uint32>(__builtin_popcount(a));
    return f;
}

cKWD3DTextureFormat _TableDXT(char digit)
{
    cKWD3DTextureFormat f;
    // The digit '1' gives 9 and '5' gives 13. These have to agree with the kKWD3DFormat_DXT ids,
    // which the format test compares with.
    f.formatId = static_cast<Uint32>(8 + (digit - '0'));
    f.pixelFlags = kPXD3DPixelFourCC;
    f.fourCC = PXD3DFourCC('D', 'X', 'T', digit);
    return f;
}

// The formats of a common card, in its order.
std::vector<cKWD3DTextureFormat> _TableCardFormats(bool dxt)
{
    std::vector<cKWD3DTextureFormat> formats = {
        _TableFormat(kKWD3DFormat_R5G6B5, 16, 0, 0xf800, 0x7e0, 0x1f),
        _TableFormat(kKWD3DFormat_X1R5G5B5, 16, 0, 0x7c00, 0x3e0, 0x1f),
        _TableFormat(kKWD3DFormat_A1R5G5B5, 16, 0x8000, 0x7c00, 0x3e0, 0x1f),
        _TableFormat(kKWD3DFormat_A4R4G4B4, 16, 0xf000, 0xf00, 0xf0, 0xf),
        _TableFormat(kKWD3DFormat_R8G8B8, 24, 0, 0xff0000, 0xff00, 0xff),
        _TableFormat(kKWD3DFormat_X8R8G8B8, 32, 0, 0xff0000, 0xff00, 0xff),
        _TableFormat(kKWD3DFormat_A8R8G8B8, 32, 0xff000000, 0xff0000, 0xff00, 0xff),
    };
    // The compressed formats follow the plain ones, so the first seven entries are the same for
    // both kinds of card.
    if (dxt)
        for (char digit = '1'; digit <= '5'; ++digit)
            formats.push_back(_TableDXT(digit));
    return formats;
}

// A texture table on a device of the layer.
class DirectXTextureTable : public DirectXOnADevice
{
protected:
    void TearDown() override
    {
        // The table drops its surfaces while the device they were made on still exists; the base
        // class takes that down next.
        table.Reset();
        DirectXOnADevice::TearDown();
    }

    void Attach(bool dxt) { table.SetDevice(system, device, _TableCardFormats(dxt)); }

    // Bytes of a level of a texture.
    std::vector<Uint8> Level(Uint32 name, Uint32 level = 0)
    {
        cPXD3DSurface* surface = table.GetRecord(name)->surface;
        // The record lends its surface. Taking a reference here lets the walk below release
        // whatever surface it stands on in the same way, whether that is the top level or an
        // attached one.
        surface->AddRef();
        for (Uint32 i = 0; i < level; ++i)
        {
            // The level asked for must exist: past the end of the chain there is no next surface
            // to step to.
            cPXD3DSurface* next = nullptr;
            surface->GetAttachedSurface(kPXD3DSurfaceMipmap, &next);
            surface->Release();
            surface = next;
        }
        sPXD3DLockedRect lock;
        EXPECT_EQ(surface->Lock(lock, kPXD3DLockWait), kPXD3DOk);
        // Compressed surfaces report their whole size. For others it is pitch times height, which
        // includes any padding at the end of the rows.
        const size_t size = lock.linearSize
                                ? lock.linearSize
                                : static_cast<size_t>(lock.pitch) * surface->GetHeight();
        // Copied before Unlock, after which the locked pointer must no longer be used.
        std::vector<Uint8> bytes(static_cast<Uint8*>(lock.bits),
                                 static_cast<Uint8*>(lock.bits) + size);
        surface->Unlock();
        surface->Release();
        return bytes;
    }

    cKWD3DTextureTable table;
};

} // namespace

TEST(DirectXTextureFormats, ChoosesTheClosestFormatForEachInternalFormat)
{
    cKWD3DTextureFormat chosen[8];
    cKWD3DTextureTable::ChooseFormats(_TableCardFormats(false), chosen);
    // The last three entries are the DXT formats. Without compressed support they fall back to
    // 16-bit formats with alpha, one bit of it for DXT1 and four for DXT3 and DXT5.
    const Uint32 expected[8] = {kKWD3DFormat_R5G6B5,   kKWD3DFormat_R8G8B8,   kKWD3DFormat_A4R4G4B4,
                                kKWD3DFormat_A1R5G5B5, kKWD3DFormat_A8R8G8B8, kKWD3DFormat_A1R5G5B5,
                                kKWD3DFormat_A4R4G4B4, kKWD3DFormat_A4R4G4B4};
    for (Uint32 i = 0; i < 8; ++i)
        EXPECT_EQ(chosen[i].formatId, expected[i]) << i;

    cKWD3DTextureTable::ChooseFormats(_TableCardFormats(true), chosen);
    EXPECT_EQ(chosen[5].formatId, kKWD3DFormat_DXT1);
    EXPECT_EQ(chosen[6].formatId, kKWD3DFormat_DXT3);
    EXPECT_EQ(chosen[7].formatId, kKWD3DFormat_DXT5);

    // Without an exact format the nearest larger one serves; with none at all, nothing.
    cKWD3DTextureTable::ChooseFormats(
        {_TableFormat(kKWD3DFormat_A8R8G8B8, 32, 0xff000000, 0xff0000, 0xff00, 0xff)}, chosen);
    // A format with alpha is accepted for an internal format that has none when the card offers
    // nothing else.
    EXPECT_EQ(chosen[0].formatId, kKWD3DFormat_A8R8G8B8);
    cKWD3DTextureTable::ChooseFormats({}, chosen);
    // A depth of 0 bits marks an entry for which no format was found, so callers have to look at
    // it before making a surface.
    EXPECT_EQ(chosen[4].bitsPerPixel, 0u);
}

TEST_F(DirectXTextureTable, StartsWithAWhiteTextureZero)
{
    Attach(false);
    ASSERT_TRUE(table.HasSurface(0));
    EXPECT_EQ(Level(0), (std::vector<Uint8>{0xff, 0xff, 0xff, 0xff}));
    // Name 0 is taken by the white texture, so the names handed out begin at 1.
    EXPECT_EQ(table.AllocateName(), 1u);
}

TEST_F(DirectXTextureTable, DecompressesDXTWithoutCompressedFormats)
{
    Attach(false);
    const Uint32 dxt1 = table.AllocateName();
    ASSERT_TRUE(table.CreateTexture(dxt1, 0, kKWGDriverInternalFormat_DXT1, 4, 4, 1));
    // One DXT1 block: both end colours are 0xf800, pure red, low byte first, and all indices are
    // 0, so the 16 pixels are red.
    const Uint8 red[8] = {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0};
    ASSERT_TRUE(table.UpdateTexture(dxt1, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_DXT1,
                                    kKWGDriverType_UnsignedByte, 0, red));
    const std::vector<Uint8> pixels = Level(dxt1);
    // 4 x 4 pixels of two bytes. In A1R5G5B5 opaque red is 0x8000 | 0x7c00 = 0xfc00, stored as
    // 0x00, 0xfc.
    ASSERT_EQ(pixels.size(), 32u);
    EXPECT_EQ(pixels[0], 0x00);
    EXPECT_EQ(pixels[1], 0xfc);

    const Uint32 dxt3 = table.AllocateName();
    ASSERT_TRUE(table.CreateTexture(dxt3, 0, kKWGDriverInternalFormat_DXT3, 4, 4, 1));
    std::vector<Uint8> block(16, 0xff);
    EXPECT_TRUE(table.UpdateTexture(dxt3, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_DXT3,
                                    kKWGDriverType_UnsignedByte, 0, block.data()));
    const Uint32 dxt5 = table.AllocateName();
    ASSERT_TRUE(table.CreateTexture(dxt5, 0, kKWGDriverInternalFormat_DXT5, 4, 4, 1));
    // The same 16 bytes that were accepted as DXT3 are refused as DXT5: without compressed
    // surfaces the table unpacks the first two kinds but not this one.
    EXPECT_FALSE(table.UpdateTexture(dxt5, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_DXT5,
                                     kKWGDriverType_UnsignedByte, 0, block.data()));
}

TEST_F(DirectXTextureTable, CopiesCompressedLevelsOnlyWhole)
{
    Attach(true);
    const Uint32 name = table.AllocateName();
    ASSERT_TRUE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_DXT1, 8, 4, 1));
    // An 8 x 4 DXT1 level is two blocks of 8 bytes. The values 1 to 16 all differ, so a block
    // copied to the wrong place would show.
    std::vector<Uint8> blocks(16);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<Uint8>(i + 1);
    const std::vector<Uint8> before = Level(name);
    // At (4, 0), or a part at (0, 0): success, nothing copied.
    EXPECT_TRUE(table.UpdateTexture(name, 0, 4, 0, 4, 4, kKWGDriverPixelFormat_DXT1,
                                    kKWGDriverType_UnsignedByte, 0, blocks.data()));
    EXPECT_TRUE(table.UpdateTexture(name, 0, 0, 0, 4, 4, kKWGDriverPixelFormat_DXT1,
                                    kKWGDriverType_UnsignedByte, 0, blocks.data()));
    EXPECT_EQ(Level(name), before);
    EXPECT_TRUE(table.UpdateTexture(name, 0, 0, 0, 8, 4, kKWGDriverPixelFormat_DXT1,
                                    kKWGDriverType_UnsignedByte, 0, blocks.data()));
    EXPECT_EQ(Level(name), blocks);
}

TEST_F(DirectXTextureTable, RefusesRectanglesOutsideTheLevel)
{
    Attach(false);
    const Uint32 name = table.AllocateName();
    ASSERT_TRUE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_RGBA8, 4, 4, 3));
    const std::vector<Uint8> pixels(4 * 4 * 4, 0x7f);
    // An update may end on the level's edge but not pass it: x 3 with width 1 ends at 4 and is
    // accepted, x 1 with width 4 ends at 5 and is not. Level 1 is 2 x 2 and level 2 is 1 x 1;
    // level 3 lies past the chain of three.
    struct
    {
        Sint32 level, x, y, w, h;
        bool accepted;
    } cases[] = {
        {0, 0, 0, 4, 4, true},  {0, 3, 3, 1, 1, true},   {0, 1, 0, 4, 1, false},
        {0, 0, 2, 1, 3, false}, {0, -1, 0, 1, 1, false}, {0, 0, 0, -2, 1, false},
        {1, 0, 0, 2, 2, true},  {1, 0, 0, 3, 1, false},  {2, 0, 0, 1, 1, true},
        {3, 0, 0, 1, 1, false}, {-1, 0, 0, 1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.UpdateTexture(name, c.level, c.x, c.y, c.w, c.h, kKWGDriverPixelFormat_BGRA,
                                      kKWGDriverType_UnsignedByte, 0, pixels.data()),
                  c.accepted)
            << c.level << " " << c.x << " " << c.y << " " << c.w << " " << c.h;
    // A partial update writes at its place and nowhere else.
    const std::vector<Uint8> level = Level(name);
    // Byte 60, the first byte of the pixel at (3, 3).
    EXPECT_EQ(level[(3 * 4 + 3) * 4], 0x7f);

    // More levels than a 4 x 4 chain has make the chain only.
    const Uint32 deep = table.AllocateName();
    ASSERT_TRUE(table.CreateTexture(deep, 0, kKWGDriverInternalFormat_RGBA8, 4, 4, 12));
    // 4 x 4, 2 x 2 and 1 x 1: the twelve levels asked for are cut to three without an error.
    EXPECT_EQ(table.GetRecord(deep)->levels, 3u);
}

TEST_F(DirectXTextureTable, KeepsNamesAndTheirSettings)
{
    Attach(false);
    const Uint32 name = table.AllocateName();
    // 4096 is the largest side accepted here. One more is refused, and so is a side of 0.
    EXPECT_TRUE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_RGB5, 4096, 16, 1));
    EXPECT_FALSE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_RGB5, 4097, 16, 1));
    EXPECT_FALSE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_RGB5, 16, 0, 1));
    EXPECT_FALSE(table.HasAlpha(name));
    EXPECT_TRUE(
        table.SetParameter(name, kKWGDriverTextureParam_WrapS, kKWGDriverTextureValue_Clamp));
    EXPECT_TRUE(table.SetParameter(name, kKWGDriverTextureParam_MinFilter, 5));
    EXPECT_FALSE(table.SetParameter(name, 4, 1));
    table.DeleteTexture(name);
    EXPECT_FALSE(table.IsTexture(name));
    EXPECT_FALSE(table.SetParameter(name, 0, 1));
    // A deleted name is handed out again and still has the settings of its earlier life: the
    // filter 5, the clamped wrap and the internal format. Its size is back to 0. Code that reuses
    // a name must set what it depends on.
    EXPECT_EQ(table.AllocateName(), name);
    Uint32 parameters[4] = {};
    ASSERT_TRUE(table.GetParameters(name, parameters));
    EXPECT_EQ(parameters[1], 5u);
    EXPECT_EQ(parameters[2], kKWGDriverTextureValue_Clamp);
    EXPECT_EQ(table.GetRecord(name)->internalFormat, kKWGDriverInternalFormat_RGB5);
    EXPECT_EQ(table.GetRecord(name)->width, 0u);

    // The priority counts when the surface is made, so it is set before CreateTexture. At 0.95 the
    // surface gets the dynamic hint; the texture with 0.9 goes without it.
    table.SetPriority(name, 0.95f);
    ASSERT_TRUE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_RGBA8, 8, 8, 1));
    EXPECT_TRUE(table.GetRecord(name)->surface->GetCaps() & kPXD3DSurfaceHintDynamic);
    const Uint32 other = table.AllocateName();
    table.SetPriority(other, 0.9f);
    ASSERT_TRUE(table.CreateTexture(other, 2, kKWGDriverInternalFormat_RGBA8, 8, 8, 1));
    EXPECT_FALSE(table.GetRecord(other)->surface->GetCaps() & kPXD3DSurfaceHintDynamic);
    EXPECT_TRUE(table.GetRecord(other)->surface->GetCaps() & kPXD3DSurfaceOpaque);
}

TEST_F(DirectXTextureTable, DropsSurfacesOnLossAndMakesThemAgain)
{
    Attach(false);
    const Uint32 name = table.AllocateName();
    ASSERT_TRUE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_RGBA8, 8, 8, 1));
    table.ReleaseSurfaces();
    EXPECT_FALSE(table.HasSurface(name));
    // Losing the surface does not free the name, but uploads are refused until there is a surface
    // again.
    EXPECT_TRUE(table.IsTexture(name));
    EXPECT_FALSE(table.UpdateTexture(name, 0, 0, 0, 1, 1, kKWGDriverPixelFormat_BGRA,
                                     kKWGDriverType_UnsignedByte, 0, "abcd"));
    // Without a device a texture is only described; its surface comes with the restore.
    EXPECT_TRUE(table.CreateTexture(name, 0, kKWGDriverInternalFormat_RGBA8, 4, 4, 1));
    table.RestoreSurfaces(device);
    EXPECT_TRUE(table.HasSurface(name));
    EXPECT_TRUE(table.HasSurface(0));
    // The restored surface has the size given while there was no device, 4, and not the 8 it had
    // before the loss.
    EXPECT_EQ(table.GetRecord(name)->surface->GetWidth(), 4u);
}
