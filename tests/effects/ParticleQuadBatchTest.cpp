/*
 * Checks how a batch of quads builds its vertex and index buffers and how Flush turns them into
 * draw calls. The fill functions are tried directly on plain vectors first. The fixture then
 * connects a draw context to a recording driver, and the tests allocate, flush and compare the
 * recorded calls, including the buffer addresses. A counter around the index filler shows when
 * constant data is written again.
 */
#include "effects/cVYRParticleQuadBatch.h"

#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "tests/render/RecordingDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The constant part of a textured vertex. A vertex has 24 bytes: the position in the first 12,
// then colour, u and v with 4 bytes each.
struct sCorner
{
    Uint32 colour;
    Float32 u, v;
};

sCorner CornerOf(const std::vector<Uint8>& vertices, Uint32 index)
{
    sCorner corner{};
    const size_t at = static_cast<size_t>(index) * 24;
    // Copied byte by byte, since the buffer is a plain byte vector and reading other types through
    // a cast pointer would not be valid. The index must lie within the buffer.
    std::memcpy(&corner.colour, &vertices[at + 12], 4);
    std::memcpy(&corner.u, &vertices[at + 16], 4);
    std::memcpy(&corner.v, &vertices[at + 20], 4);
    return corner;
}

// Counts the callbacks' runs, so that a test sees when a constant part is written.
Uint32 gIndexFills = 0;
void CountedQuadIndices(std::vector<Uint16>& indices, Uint32 first, Uint32 end)
{
    ++gIndexFills;
    VYRFillQuadIndices(indices, first, end);
}

class ParticleQuadBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.SetDriver(&driver);
        context.SetRenderSettings(&settings);
        context.Init();
        // The counter is global and would carry its value over from an earlier test.
        gIndexFills = 0;
    }
    // The draw calls of a flush.
    std::vector<std::string> Draws()
    {
        // Throws away what was recorded before, so that the second Take holds the calls of this
        // flush alone.
        driver.Take();
        batch.Flush(context);
        std::vector<std::string> draws;
        // Other driver calls, such as state changes, are left out of the comparison. Searching
        // backwards from position 0 can match only at the start of the name.
        for (const std::string& call : driver.Take())
            if (call.rfind("Draw", 0) == 0 || call.rfind("SetVertexArray", 0) == 0)
                draws.push_back(call);
        return draws;
    }
    // The address is part of the text, so a comparison also checks at which index a draw begins.
    static std::string Elements(Uint32 count, const Uint16* at)
    {
        return "DrawElements(0," + std::to_string(count) + "," +
               DriverArg(kKWGDriverType_UnsignedShort) + "," + DriverArg(static_cast<const void*>(at)) +
               ")";
    }
    static std::string Stream(const void* at)
    {
        return "SetVertexArray(10,0," + DriverArg(at) + ")";
    }

    // The context keeps pointers to the driver and the settings, so both are declared before it
    // and destroyed after it.
    cRecordingDriver driver;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    cVYRParticleQuadBatch batch;
};

TEST(ParticleQuadFillers, WriteTheQuadPatterns)
{
    std::vector<Uint16> indices(12, 0xffff);
    // The range is half open and counted in indices. Index 6 begins the second quad, whose
    // vertices start at 4, so the pattern 0 1 2 0 2 3 is shifted by 4.
    VYRFillQuadIndices(indices, 6, 12);
    EXPECT_EQ(std::vector<Uint16>(indices.begin() + 6, indices.end()),
              (std::vector<Uint16>{4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(indices[0], 0xffff) << "before the range nothing is written";

    const struct
    {
        void (*fill)(std::vector<Uint8>&, Uint32, Uint32);
        Float32 uv[4][2];
    } fillers[] = {
        {VYRFillQuadUVs, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {VYRFillQuadUVsFlipped, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
        {VYRFillQuadUVsRotated, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
    };
    for (const auto& f : fillers)
    {
        // Six vertices are one and a half quads, so the pattern has to start again at vertex 5,
        // where (5 - 1) % 4 is 0.
        std::vector<Uint8> vertices(7 * 24, 0x55);
        // The pattern counts from the first vertex of the run, not from the buffer's start.
        f.fill(vertices, 1, 7);
        EXPECT_EQ(vertices[0 + 12], 0x55) << "vertex 0 is not in the run";
        for (Uint32 i = 1; i < 7; ++i)
        {
            const sCorner corner = CornerOf(vertices, i);
            EXPECT_EQ(corner.colour, 0xffffffffu) << i;
            EXPECT_EQ(corner.u, f.uv[(i - 1) % 4][0]) << i;
            EXPECT_EQ(corner.v, f.uv[(i - 1) % 4][1]) << i;
            EXPECT_EQ(vertices[i * 24], 0x55) << "positions are left alone";
        }
    }
}

TEST_F(ParticleQuadBatch, GrowingBuffersGetTheirPatternsOnlyOnce)
{
    // One allocation unit is a quad: 4 vertices and 6 indices.
    batch.Init(0, 4, 6, cVYRParticleQuadBatch::kTexturedFormat, VYRFillQuadUVs,
               CountedQuadIndices);
    EXPECT_EQ(batch.GetVertexSize(), 24u);
    const Uint16* first = batch.AllocateIndices(1);
    EXPECT_EQ(first, batch.GetIndices().data());
    EXPECT_EQ(batch.GetIndices(), (std::vector<Uint16>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(batch.GetIndexCount(), 6u);
    // Growing may move the buffer, so the pointer from the first call must not be used after this
    // one.
    batch.AllocateIndices(1);
    EXPECT_EQ(batch.GetIndices(), (std::vector<Uint16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    Uint8* vertices = batch.AllocateVertices(2);
    EXPECT_EQ(batch.GetVertexCount(), 8u);
    // Vertex 5 is the second corner of the second quad, with u 0 and v 1.
    EXPECT_EQ(CornerOf(batch.GetVertices(), 5).v, 1.0f);
    // Overwrites just the 12 position bytes of the first vertex, as a user of the batch does.
    // Writing further would destroy the colour and coordinates, which are not filled in again on
    // reuse.
    std::memset(vertices, 0x11, 12);
    EXPECT_EQ(gIndexFills, 2u);

    // Reused after a reset: nothing is filled again, and what the patterns wrote stays.
    batch.Reset();
    EXPECT_EQ(batch.AllocateIndices(2), batch.GetIndices().data());
    EXPECT_EQ(batch.AllocateVertices(2), batch.GetVertices().data());
    EXPECT_EQ(gIndexFills, 2u);
    EXPECT_EQ(batch.GetIndices()[7], 5u);
    EXPECT_EQ(CornerOf(batch.GetVertices(), 2).u, 1.0f);
    // A third quad grows both by one quad's worth only.
    batch.AllocateIndices(1);
    batch.AllocateVertices(1);
    EXPECT_EQ(batch.GetIndices().size(), 18u);
    EXPECT_EQ(batch.GetVertices().size(), 12u * 24);
    // The last index is the fourth corner of the third quad: 2 * 4 + 3 = 11.
    EXPECT_EQ(batch.GetIndices()[17], 11u);
    EXPECT_EQ(CornerOf(batch.GetVertices(), 11).colour, 0xffffffffu);
    // Init empties the buffers for a batch of another kind.
    batch.Init(0, 3, 0, cVYRParticleQuadBatch::kTexturedFormat, nullptr, nullptr);
    EXPECT_TRUE(batch.GetIndices().empty());
    EXPECT_TRUE(batch.GetVertices().empty());
    batch.AllocateVertices(1);
    EXPECT_EQ(batch.GetVertexCount(), 3u);
}

TEST_F(ParticleQuadBatch, FlushDrawsChunksFromTheEndTowardsTheStart)
{
    batch.Init(0, 4, 6, cVYRParticleQuadBatch::kTexturedFormat, VYRFillQuadUVs,
               VYRFillQuadIndices);
    // 256 quads are exactly one chunk of indices.
    batch.AllocateIndices(256);
    batch.AllocateVertices(256);
    const Uint16* indices = batch.GetIndices().data();
    const void* vertices = batch.GetVertices().data();
    EXPECT_EQ(Draws(), (std::vector<std::string>{Stream(vertices), Elements(1536, indices)}));

    // One index more: the last 1536, then the first.
    batch.Init(0, 1, 1, cVYRParticleQuadBatch::kTexturedFormat, nullptr, nullptr);
    // With one index per unit this makes 1537 indices, one more than a chunk holds.
    batch.AllocateIndices(1537);
    batch.AllocateVertices(4);
    // Fetched again because the allocations may have moved the buffers.
    indices = batch.GetIndices().data();
    vertices = batch.GetVertices().data();
    // Chunks are cut from the end: the first draw starts at index 1537 - 1536 = 1, and the second
    // takes the one index left over.
    EXPECT_EQ(Draws(), (std::vector<std::string>{Stream(vertices), Elements(1536, indices + 1),
                                                 Elements(1, indices)}));
    EXPECT_EQ(batch.GetIndexCount(), 1u) << "left at the first chunk";
}

TEST_F(ParticleQuadBatch, WithoutIndicesTheVerticesAreDrawnInChunks)
{
    batch.Init(0, 3, 0, cVYRParticleQuadBatch::kTexturedFormat, nullptr, nullptr);
    // Nothing allocated: the stream is set and one draw of no vertices is made.
    const void* none = batch.GetVertices().data();
    // The stream is set once for the flush and once more for the chunk, even when that chunk is
    // empty.
    EXPECT_EQ(Draws(), (std::vector<std::string>{Stream(none), Stream(none), "DrawArrays(0,0,0)"}));

    batch.AllocateVertices(1025);
    const Uint8* vertices = batch.GetVertices().data();
    const std::vector<std::string> draws = Draws();
    // 1025 triangles are 3075 vertices, drawn from vertex 1539, then from 3, then from 0 with the
    // last 3. Each draw starts at 0, so the stream itself is moved to the chunk. As 1536 is a
    // multiple of 3, no triangle is split.
    EXPECT_EQ(draws, (std::vector<std::string>{
                         Stream(vertices), Stream(vertices + (3075 - 1536) * 24),
                         "DrawArrays(0,0,1536)", Stream(vertices + (3075 - 3072) * 24),
                         "DrawArrays(0,0,1536)", Stream(vertices), "DrawArrays(0,0,3)"}));
}

} // namespace
