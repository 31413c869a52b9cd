#include "resdb/KWPixelMemory.h"
#include "resdb/cKWMemoryPixelSurface.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
bool OnCacheLine(const void* pixels)
{
    return reinterpret_cast<std::uintptr_t>(pixels) % kKWPixelAlignment == 0;
}
} // namespace

// Rows keep the 4-byte padding, and a pitch of whole pages moves by a line step per pixel byte,
// so that it still holds whole pixels.
TEST(PixelMemory, PitchPadsToFourBytesOffWholePages)
{
    const struct
    {
        Uint64 rowBytes;
        Uint32 bytesPerPixel;
        Uint64 pitch;
    } cases[] = {
        {0, 4, 0},       {1, 1, 4},       {10, 2, 12},     {4092, 4, 4092},
        {4096, 4, 4352}, {4096, 2, 4224}, {8192, 4, 8448}, {12288, 3, 12480},
        {4097, 1, 4100}, {2048, 2, 2048}, {4096, 0, 4160},
    };
    for (const auto& c : cases)
    {
        const Uint64 pitch = KWPixelPitch(c.rowBytes, c.bytesPerPixel);
        EXPECT_EQ(pitch, c.pitch) << c.rowBytes << " bytes of " << c.bytesPerPixel;
        if (c.bytesPerPixel)
            EXPECT_EQ(pitch % c.bytesPerPixel, c.rowBytes % c.bytesPerPixel) << c.rowBytes;
    }
}

// Blocks of every size start on a cache line, however the heap hands out the ones between.
TEST(PixelMemory, BlocksStartOnACacheLine)
{
    for (Uint64 size : {Uint64{0}, Uint64{1}, Uint64{17}, Uint64{4096}, Uint64{3} << 20})
    {
        void* pixels = KWAllocPixels(size);
        ASSERT_NE(pixels, nullptr) << size;
        EXPECT_TRUE(OnCacheLine(pixels)) << size;
        KWFreePixels(pixels);
    }
    KWFreePixels(nullptr);
    EXPECT_EQ(KWAllocPixels(~Uint64{0}), nullptr);
}

// A surface one page wide is laid out off the page step, on a cache line.
TEST(PixelMemory, MemorySurfaceRowsAreOffThePageStep)
{
    cKWMemoryPixelSurface wide;
    ASSERT_TRUE(wide.Create(1024, 3, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_EQ(wide.GetArea().pitch, 4352);
    EXPECT_TRUE(OnCacheLine(wide.GetArea().pixels));
    cKWMemoryPixelSurface narrow;
    ASSERT_TRUE(narrow.Create(3, 2, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    EXPECT_EQ(narrow.GetArea().pitch, 8);
    EXPECT_TRUE(OnCacheLine(narrow.GetArea().pixels));
}
