/*
 * Checks how a billboard model turns a heading, a frame and a camera into the cell, texture
 * coordinates and quad it draws. Layers are built as raw bytes and read through the resource
 * factory, while the coordinate and quad tests hand an eight-byte cell straight to ShowCell. The
 * draw test records the driver's calls and works through a draw context, which gets its driver and
 * settings before Init.
 */
#include "RecordingDriver.h"
#include "tests/resdb/ResDBTestSupport.h"

#include "render/context/cVYRDrawContext.h"
#include "render/models/cVYRBillboardModel.h"
#include "render/models/cVYRBillboardResources.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr Float32 kBillboardTestPi = 3.1415927f;

// A layer of eight headings, one elevation and one column, its cells numbered by heading; the
// header may count fewer cells than the table promises.
cKWRefPtr<cIVYRBillboardLayerResource> _BillboardLayer(Uint32 headings, Uint32 cells,
                                                       const std::vector<Uint8>& cell)
{
    // The stream is nine little-endian words, the type first and the cell count last, followed by
    // eight bytes a cell.
    cBytes bytes;
    auto put = [&bytes](Uint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<Uint8>(value >> (8 * i)));
    };
    put(kVYRBillboardLayerType);
    for (const Uint32 word : {headings, 1u, 1u, 0u, 0u, 0u, 0u, cells})
        put(word);
    for (Uint32 c = 0; c < cells; ++c)
    {
        bytes.insert(bytes.end(), cell.begin(), cell.end());
        // Eight bytes back from the end is the first byte of the cell just appended; the index put
        // there tells from cell[0] which cell was chosen.
        bytes[bytes.size() - 8] = static_cast<Uint8>(c);
    }
    const cKWRefPtr<cIKWPersistResourceFactory> factory(
        static_cast<cIKWPersistResourceFactory*>(cVYRBillboardResourceFactory::Create()));
    void* out = nullptr;
    if (!factory->CreateInstance(kVYRBillboardLayerType, kKWPersistResourceIID, &out))
        return {};
    cKWRefPtr<cIKWPersistResource> resource;
    resource.Attach(static_cast<cIKWPersistResource*>(out));
    const cKWRefPtr<cTestRecord> record(new cTestRecord({}, nullptr, true, bytes));
    cKWRefPtr<cIVYRBillboardLayerResource> layer;
    // A failed read leaves layer null, and the caller gets that null.
    if (factory->ReadResourceData(resource, record))
        resource->QueryInterface(kVYRBillboardLayerIID, layer.AsPPVoid());
    return layer;
}

// Page, log2 size 6 (64 texels), x 8, y 0, 16 by 16, anchored at (8, 4).
const std::vector<Uint8> kBillboardCell = {0, 6, 8, 0, 16, 16, 8, 4};

} // namespace

// Eight headings lie an eighth of a turn apart, so pi / 2 is cell 2. Each view rotation takes off
// two headings and the result wraps: rotation 3 at heading 0 gives 0 - 6, which is cell 2, and -pi
// / 4 gives -1, which is cell 7.
TEST(BillboardModel, CellsFollowTheHeadingAndTheViewRotation)
{
    const cKWRefPtr<cIVYRBillboardLayerResource> resource =
        _BillboardLayer(8, 8, kBillboardCell);
    ASSERT_TRUE(resource);
    cVYRBillboardLayer layer;
    layer.SetSource(resource);
    const struct
    {
        Sint32 rotation;
        Float32 heading;
        Sint32 cell;
    } cases[] = {
        {0, 0.0f, 0},
        {0, kBillboardTestPi / 2, 2},
        {1, kBillboardTestPi / 2, 0} /* a quarter turn moves a quarter of the headings */,
        {1, kBillboardTestPi, 2},
        {3, 0.0f, 2},
        {0, -kBillboardTestPi / 4, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rotation << " " << c.heading);
        const Uint8* cell = layer.ChooseCell(c.rotation, 0.0f, c.heading);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell[0], c.cell);
    }

    const cKWRefPtr<cIVYRBillboardLayerResource> none = _BillboardLayer(0, 1, kBillboardCell);
    layer.SetSource(none);
    EXPECT_EQ(layer.ChooseCell(0, 0.0f, 1.0f), nullptr) << "no headings, no cell";
    const cKWRefPtr<cIVYRBillboardLayerResource> short_ = _BillboardLayer(8, 4, kBillboardCell);
    layer.SetSource(short_);
    EXPECT_EQ(layer.ChooseCell(0, 0.0f, kBillboardTestPi), nullptr)
        << "heading 4 names a cell past the four the layer holds";
}

// A frame steps the cell right by its width until the 64 texels end. Frame 2 covers 40 to 56;
// frame 3 would end at 72, so it starts the next row at 0. The first row thus holds three frames
// and later ones four, which puts frame 15 at v 64, the start of page 1.
TEST(BillboardModel, CellsMapToTextureCoordinatesByFrameAndMirroring)
{
    const struct
    {
        const char* name;
        Uint8 frame;
        Sint8 width;
        Float32 ua, ub, va;
        Uint32 page;
    } cases[] = {
        {"frame 0", 0, 16, 8.0f / 64, 24.0f / 64, 0.0f, 0},
        {"mirrored", 0, -16, 24.0f / 64, 8.0f / 64, 0.0f, 0},
        {"along the row", 2, 16, 40.0f / 64, 56.0f / 64, 0.0f, 0},
        {"on the next row", 3, 16, 0.0f, 16.0f / 64, 16.0f / 64, 0},
        {"on the next page", 15, 16, 0.0f, 16.0f / 64, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const cKWRefPtr<cVYRBillboardModel> model(new cVYRBillboardModel);
        std::vector<Uint8> cell = kBillboardCell;
        // Width -16 is stored as the byte 240 and has to be read back signed: its sign swaps the
        // two u coordinates, while the cell record keeps 16.
        cell[4] = static_cast<Uint8>(c.width);
        EXPECT_EQ(model->SetFrame(c.frame), 2u);
        EXPECT_EQ(model->GetFrame(), c.frame);
        model->ShowCell(cell.data(), 2);
        const auto& v = model->GetVertices();
        // Vertices 0 and 1 share one u and differ by the cell's height in v; vertex 2 has the
        // opposite u.
        EXPECT_FLOAT_EQ(v[0].uv[0], c.ua);
        EXPECT_FLOAT_EQ(v[2].uv[0], c.ub);
        EXPECT_FLOAT_EQ(v[0].uv[1], c.va);
        EXPECT_FLOAT_EQ(v[1].uv[1], c.va + 16.0f / 64);
        EXPECT_EQ(model->GetCellRecord().page, c.page);
        EXPECT_EQ(model->GetCellRecord().width, 16.0f);
    }
}

TEST(BillboardModel, FramesAndBoundsWithoutACursor)
{
    const cKWRefPtr<cVYRBillboardModel> model(new cVYRBillboardModel);
    EXPECT_EQ(model->GetPassFlags(), 1u);
    EXPECT_EQ(model->SetFrame(3), 2u);
    EXPECT_EQ(model->GetFrame(), 3u);
    EXPECT_TRUE(model->IsFrameChanged());
    EXPECT_EQ(model->SelectSequence(0), 0u) << "no cursor";
    EXPECT_EQ(model->SelectVariant(2, 1), 2u);
    EXPECT_EQ(model->SelectVariant(2, 1), 0u) << "the same view";

    // All three angles are non-zero, so a box that followed the rotation would differ from the
    // unit cube at the position.
    const Float32 turn[3] = {0.3f, 1.0f, -0.5f};
    model->SetRotation(turn);
    const Float32 position[3] = {100, 5, 200};
    model->SetPosition(position);
    Float32 box[6];
    model->GetWorldBounds(box);
    EXPECT_EQ(std::vector<Float32>(box, box + 6),
              (std::vector<Float32>{100, 5, 200, 101, 6, 201}))
        << "moved by the position only";

    EXPECT_EQ(model->SetAlpha(1, 0.5f), 2u);
    cVYRModelDrawInfo info;
    model->GetDrawInfo(info);
    EXPECT_EQ(info.colour[3], 0.5f);
    model->SetPassFlags(4);
    model->SetAlpha(0, 0.5f);
    model->GetDrawInfo(info);
    EXPECT_EQ(info.bits & cVYRModelDrawInfo::kAlphaBlended, 0u) << "pass flags are not asked";
    // Starting from 9 shows that the 0 was written by the call.
    Uint32 name = 9;
    model->GetFirstTextureID(name);
    EXPECT_EQ(name, 0u);
}

TEST(BillboardModel, DrawsOnlyFromZoomTwoAndKeepsTheQuadForALevelCamera)
{
    cRecordingDriver driver;
    driver.mode.textureUnits = 2;
    cVYRRenderSettings settings;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.SetRenderSettings(&settings);
    context.Init();
    const cKWRefPtr<cVYRBillboardModel> model(new cVYRBillboardModel);
    for (const Sint32 zoom : {0, 1, 2})
    {
        SCOPED_TRACE(zoom);
        context.zoom = zoom;
        // Emptying the record first leaves this draw's calls for the Take below. Draw returns true
        // at zoom 0 and 1 as well, so the recorded calls have to show whether anything was drawn.
        driver.Take();
        EXPECT_TRUE(model->Draw(context, 0));
        const std::vector<std::string> calls = driver.Take();
        const bool drawn = std::find(calls.begin(), calls.end(), "DrawArrays(2,0,4)") != calls.end();
        EXPECT_EQ(drawn, zoom >= 2);
    }

    // A camera with R[1][1] of 0 leaves the corners where they were.
    const cKWRefPtr<cVYRViewProjection> projection = cVYRViewProjection::New();
    context.SetViewProjection(projection);
    context.pixelSize = 2.0f;
    model->ShowCell(kBillboardCell.data(), 2);
    cVYRModelTransform& camera = *projection->GetCameraTransform();
    // The quad's height is divided by this element, as the tilted case below shows, so 0 gives no
    // usable height.
    camera.rotation[1][1] = 0.0f;
    Float32 before[6];
    model->GetLocalBounds(before);
    model->UpdateQuad(context);
    Float32 after[6];
    model->GetLocalBounds(after);
    EXPECT_EQ(std::vector<Float32>(before, before + 6), std::vector<Float32>(after, after + 6));

    // Looking down the z axis tilted: the quad spans the cell's pixels.
    const Float32 c = std::cos(0.5f), s = std::sin(0.5f);
    const Float32 tilted[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    std::copy(&tilted[0][0], &tilted[0][0] + 9, &camera.rotation[0][0]);
    model->UpdateQuad(context);
    model->GetLocalBounds(after);
    // Two world units a pixel: the anchor 8 pixels in, the top 16 pixels of height up.
    EXPECT_FLOAT_EQ(after[0], -16.0f);
    // The right edge is 16 - 8 = 8 pixels from the anchor, 16 units.
    EXPECT_FLOAT_EQ(after[3], 16.0f);
    // 16 pixels are 32 units; divided by cos 0.5, about 0.878, they make a height of about 36.46
    // that looks 32 high through the tilt.
    EXPECT_FLOAT_EQ(after[4], 16.0f * 2 / c);
    EXPECT_FLOAT_EQ(after[2], -after[5]) << "widened by the mirrored far corner";
    // projection is declared after context and so released first; the context lets go of it
    // beforehand.
    context.SetViewProjection(nullptr);
}
