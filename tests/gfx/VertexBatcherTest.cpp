#include "DirectXTestSupport.h"

#include "gfx/directx/cKWD3DVertexBatcher.h"
#include "gfx/driver/KWVertexFormat.h"
#include "gfx/driver/cIKWGDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct sBatcherVertex
{
    float x, y, z;
    Uint32 color;
};

// A batcher attached to a device of the layer.
class DirectXBatcher : public DirectXOnADevice
{
protected:
    void SetUp() override
    {
        DirectXOnADevice::SetUp();
        batcher.AddVertexBufferSlot(nullptr, system, device);
        batcher.Attach(nullptr, system, device);
        vertices.resize(4000, sBatcherVertex{1, 2, 3, 0xff00ff00});
    }
    void TearDown() override
    {
        batcher.ReleaseBuffers();
        DirectXOnADevice::TearDown();
    }

    PXD3DResult Draw(Uint32 type, Uint32 first, Uint32 count, Uint16* indices = nullptr,
                     Uint32 indexCount = 0, Sint32 format = 1, Uint32 stride = 16)
    {
        return batcher.Submit(format, type, stride, first, count, vertices.data(), indexCount,
                              indices);
    }

    cKWD3DVertexBatcher batcher;
    std::vector<sBatcherVertex> vertices;
};

} // namespace

TEST_F(DirectXBatcher, MergesListDrawsOfOneType)
{
    EXPECT_EQ(batcher.GetSlotCapacity(0), 2048u);
    EXPECT_EQ(Draw(kPXD3DTriangleList, 0, 100), kPXD3DOk);
    EXPECT_EQ(Draw(kPXD3DTriangleList, 100, 50), kPXD3DOk);
    EXPECT_EQ(batcher.Flush(), kPXD3DOk);
    const std::vector<sPXD3DDrawRecord> draws = PXD3DTakeDrawRecords();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 150u);
    EXPECT_TRUE(draws[0].fromBuffer);

    Draw(kPXD3DTriangleList, 0, 3);
    Draw(kPXD3DLineList, 0, 2);
    Draw(kPXD3DTriangleStrip, 0, 4);
    Draw(kPXD3DTriangleStrip, 0, 4);
    batcher.Flush();
    const std::vector<sPXD3DDrawRecord> split = PXD3DTakeDrawRecords();
    ASSERT_EQ(split.size(), 4u);
    EXPECT_EQ(split[0].type, kPXD3DTriangleList);
    EXPECT_EQ(split[1].type, kPXD3DLineList);
    EXPECT_EQ(split[1].start, split[0].start + 3);
}

TEST_F(DirectXBatcher, RebasesMergedIndicesOnTheFirstDrawsStart)
{
    // Indices handed out within the space's size stay where they are.
    batcher.AllocIndices(64);
    batcher.Flush();
    Uint16* a = batcher.AllocIndices(3);
    a[0] = 0, a[1] = 1, a[2] = 2;
    Draw(kPXD3DTriangleList, 0, 40, a, 3);
    Uint16* b = batcher.AllocIndices(10);
    EXPECT_EQ(b, a + 3);
    for (Uint16 i = 0; i < 10; ++i)
        b[i] = static_cast<Uint16>(10 + i);
    Draw(kPXD3DTriangleList, 10, 10, b, 10);
    ASSERT_EQ(batcher.GetQueue().size(), 1u);
    batcher.Flush();
    const std::vector<sPXD3DDrawRecord> draws = PXD3DTakeDrawRecords();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].start, 0u);
    EXPECT_EQ(draws[0].vertexCount, 50u);
    ASSERT_EQ(draws[0].indexCount, 13u);
    for (Uint16 i = 0; i < 10; ++i)
        EXPECT_EQ(draws[0].indices[3 + i], 40 + i);

    // A first draw at an offset counts its indices from its own first vertex.
    Uint16* c = batcher.AllocIndices(3);
    c[0] = 5, c[1] = 6, c[2] = 7;
    Draw(kPXD3DTriangleList, 5, 3, c, 3);
    batcher.Flush();
    EXPECT_EQ(PXD3DTakeDrawRecords()[0].indices, (std::vector<Uint16>{0, 1, 2}));

    // Growing the space past its capacity first draws what used the old indices.
    Uint16* d = batcher.AllocIndices(3);
    d[0] = 0, d[1] = 1, d[2] = 2;
    Draw(kPXD3DTriangleList, 0, 3, d, 3);
    batcher.AllocIndices(1000);
    const std::vector<sPXD3DDrawRecord> issued = PXD3DTakeDrawRecords();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].indices, (std::vector<Uint16>{0, 1, 2}));
    EXPECT_TRUE(batcher.GetQueue().empty());
}

// A draw larger than the whole buffer is drawn at once from the caller's vertices, as a draw of
// vertices too big for the buffer is: a single draw of a long strip of ground cells did vanish.
TEST_F(DirectXBatcher, ADrawLargerThanTheBufferAndBigVerticesAreDrawnAtOnce)
{
    EXPECT_EQ(Draw(kPXD3DTriangleList, 0, 3000), kPXD3DOk);
    EXPECT_TRUE(batcher.GetQueue().empty());
    batcher.Flush();
    const std::vector<sPXD3DDrawRecord> large = PXD3DTakeDrawRecords();
    ASSERT_EQ(large.size(), 1u) << "drawn, not dropped";
    EXPECT_FALSE(large[0].fromBuffer);
    EXPECT_EQ(large[0].vertexCount, 3000u);

    // Format 37 has 36-byte vertices.
    std::vector<Uint8> big(36 * 6);
    EXPECT_EQ(batcher.Submit(37, kPXD3DTriangleList, 36, 0, 6, big.data(), 0, nullptr), kPXD3DOk);
    EXPECT_EQ(batcher.Submit(37, kPXD3DTriangleList, 40, 0, 3, big.data(), 0, nullptr), kPXD3DOk);
    EXPECT_TRUE(batcher.GetQueue().empty());
    const std::vector<sPXD3DDrawRecord> draws = PXD3DTakeDrawRecords();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FALSE(draws[0].fromBuffer);
    EXPECT_FALSE(draws[0].strided);
    EXPECT_TRUE(draws[1].strided);
}

TEST_F(DirectXBatcher, WrapsAFullBufferAndRecreatesALostOne)
{
    Draw(kPXD3DTriangleList, 0, 2000);
    batcher.Flush();
    Draw(kPXD3DTriangleList, 0, 100);
    batcher.Flush();
    std::vector<sPXD3DDrawRecord> draws = PXD3DTakeDrawRecords();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].start, 0u);

    // A lost buffer is made again while the display is back; the draw lands at its front.
    Draw(kPXD3DTriangleList, 0, 30);
    batcher.Flush();
    PXD3DTakeDrawRecords();
    PXD3DSetDisplayLost(true);
    PXD3DSetDisplayLost(false);
    ASSERT_EQ(target->Restore(), kPXD3DOk);
    EXPECT_EQ(Draw(kPXD3DTriangleList, 0, 30), kPXD3DOk);
    batcher.Flush();
    draws = PXD3DTakeDrawRecords();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].start, 0u);
    EXPECT_EQ(draws[0].vertexCount, 30u);
}

TEST_F(DirectXBatcher, RefusesWhileDetachedAndLocksSlotsFromOutside)
{
    void* lock = batcher.LockSlot(0, 10);
    ASSERT_NE(lock, nullptr);
    EXPECT_NE(batcher.ExtendLock(0, 5), nullptr);
    EXPECT_EQ(batcher.ExtendLock(0, 5000), nullptr);
    batcher.UnlockSlot(0);
    batcher.DrawSlot(0, kKWGDriverPrimitive_Quads);
    std::vector<sPXD3DDrawRecord> draws = PXD3DTakeDrawRecords();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, kPXD3DTriangleList);
    EXPECT_EQ(draws[0].vertexCount, 15u);

    batcher.Detach();
    EXPECT_EQ(Draw(kPXD3DTriangleList, 0, 3), kPXD3DFail);
    EXPECT_EQ(batcher.LockSlot(0, 3), nullptr);
    EXPECT_EQ(batcher.GetSlotCapacity(0), 0u);
}

// A lit model's vertices (position, normal, colour) fit the batch's size but not its layout:
// they go to the device whole, normal and all, rather than as an empty copy.
TEST_F(DirectXBatcher, DrawsVerticesWithNormalsAtOnceInTheirOwnLayout)
{
    const Uint32 elements[] = {kKWVertexElement_Position, kKWVertexElement_Normal,
                               kKWVertexElement_Color};
    const Uint32 format = KWBuildVertexFormat(3, elements);
    ASSERT_EQ(KWGetVertexFormatSize(static_cast<Sint32>(format)), 28u);
    EXPECT_EQ(KWGetVertexElementOffset(static_cast<Sint32>(format), kKWVertexElement_Normal, 0),
              12u);
    EXPECT_EQ(KWGetVertexElementOffset(static_cast<Sint32>(format), kKWVertexElement_Color, 0),
              24u);
    EXPECT_EQ(cKWD3DVertexBatcher::VertexFormatToFVF(static_cast<Sint32>(format)),
              kPXD3DVertexXYZ | kPXD3DVertexNormal | kPXD3DVertexDiffuse);
    std::vector<Uint8> lit(28 * 4);
    Uint16 indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(batcher.Submit(static_cast<Sint32>(format), kPXD3DTriangleList, 28, 0, 4, lit.data(),
                             6, indices),
              kPXD3DOk);
    EXPECT_TRUE(batcher.GetQueue().empty());
    const std::vector<sPXD3DDrawRecord> draws = PXD3DTakeDrawRecords();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FALSE(draws[0].fromBuffer);
    EXPECT_EQ(draws[0].indexCount, 6u);

    // The batch's own layouts still queue.
    EXPECT_EQ(Draw(kPXD3DTriangleList, 0, 3), kPXD3DOk);
    EXPECT_EQ(batcher.GetQueue().size(), 1u);
}
