/*
 * Checks the renderer that turns colours, gradients, source bitmaps and polygons into spans on a
 * locked target bitmap. The test bitmap logs each lock and unlock and can be told to refuse or
 * misreport, which makes the renderer's locking order and its failure paths visible. A target has
 * to be set before anything is drawn, and colours have to be set after it, because they are stored
 * in the target's layout. Later tests cover source placement, tiling, scaling and antialiased
 * polygons with small bitmaps compared pixel by pixel. The last test draws one scene onto each
 * target format and compares the results with the 8888 picture.
 */
#include "gfx/2d/cKWBitmap.h"
#include "gfx/blit/cKWSpanRenderer.h"
#include "tests/gfx/SpanTestSupport.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{

// A memory bitmap that logs its locks and can refuse them or report another format.
class cLoggingBitmap : public cKWBitmap
{
public:
    using cKWBitmap::GetPixelFormat;

    // The attempt is logged before the refusal is decided, so a refused lock also leaves an entry.
    // No unlock should follow it.
    bool Lock(Uint32 flags) override
    {
        log.push_back(flags);
        return !refuseLock && cKWBitmap::Lock(flags);
    }
    bool Unlock(Uint32 flags) override
    {
        // Unlocks are stored as the complement of their flags. One list then shows both kinds of
        // call in order, and a lock with the same flags cannot be mistaken for an unlock.
        log.push_back(~flags);
        return cKWBitmap::Unlock(flags);
    }
    void GetPixelFormat(cKWPixelFormat& out) const override
    {
        // The real format is always fetched first and replaced only if a test set a code. Pixel
        // access through the base class goes on using the format the bitmap was created with.
        cKWBitmap::GetPixelFormat(out);
        if (reportedCode != 0)
            out = cKWPixelFormat(reportedCode);
    }

    // The sequence of locks and unlocks since creation or since a test last cleared it.
    std::vector<Uint32> log;
    bool refuseLock = false;
    // 0 means that the true format is reported. Any other code is handed out instead, without
    // changing the stored pixels.
    Uint32 reportedCode = 0;
};

// An object without a bitmap interface.
class cSpanNotABitmap : public cIKWUnknown
{
public:
    // Knows the base interface only, so a request for a bitmap fails and leaves *out unchanged.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWUnknownIID)
            return false;
        *out = this;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Counts without deleting, since the tests create this object on the stack.
    Uint32 Release() override { return --refs; }
    // Starts at 0, unlike an object handed out by a creator, so a test can check that a refused
    // call kept no reference by comparing with 0.
    Uint32 refs = 0;
};

// Fills pixel by pixel in the bitmap's own layout, so fill is a raw pixel value and not an ARGB
// colour. The tests that compare the log rely on Create and SetPixel adding nothing to it.
cKWRefPtr<cLoggingBitmap> _Bitmap(Uint32 width, Uint32 height, Uint32 code, Uint32 fill = 0)
{
    cKWRefPtr<cLoggingBitmap> bitmap(new cLoggingBitmap);
    EXPECT_TRUE(bitmap->Create(width, height, cKWPixelFormat(code)));
    for (Uint32 y = 0; y < height; ++y)
        for (Uint32 x = 0; x < width; ++x)
            bitmap->SetPixel(x, y, fill);
    return bitmap;
}

// The bitmap as renderers take it.
cIKWBitmap* _AsBitmap(const cKWRefPtr<cLoggingBitmap>& bitmap)
{
    return bitmap.get();
}

// Reads raw values in the bitmap's format: white is 0xffff in a 565 row and 0xffffffff in an 8888
// row.
std::vector<Uint32> _Row(const cIKWBitmap& bitmap, Uint32 y)
{
    std::vector<Uint32> row;
    for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
        row.push_back(bitmap.GetPixel(x, y));
    return row;
}

// Row after row, so the pixel (x, y) is at index y * width + x of the result.
std::vector<Uint32> _RendererPixels(const cIKWBitmap& bitmap)
{
    std::vector<Uint32> pixels;
    for (Uint32 y = 0; y < bitmap.GetHeight(); ++y)
        for (Uint32 x : _Row(bitmap, y))
            pixels.push_back(x);
    return pixels;
}

// The row is in the upper 16 bits of both ends, and x1 is the first column no longer drawn.
KWSpan _RendererSpan(Uint32 y, Uint32 x0, Uint32 x1)
{
    return {(y << 16) | x0, (y << 16) | x1};
}

bool _SameRect(const KWRect& a, const KWRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class SpanRenderer : public ::testing::Test
{
protected:
    // Sets the first of the renderer's colours only, which is the one solid spans use. The target
    // has to be set already, or the colour is not stored in its layout.
    void SetColor(Uint32 argb) { renderer->SetColors(0, 1, &argb); }

    // Each test gets a new renderer without a target. The pointer holds the single reference that
    // the interface test counts from.
    cKWRefPtr<cKWSpanRenderer> renderer{new cKWSpanRenderer};
};

} // namespace

TEST_F(SpanRenderer, AnswersItsInterfaces)
{
    void* out = nullptr;
    EXPECT_TRUE(renderer->QueryInterface(kKWUnknownIID, &out));
    EXPECT_EQ(out, static_cast<cIKW2DRenderer*>(renderer.get()));
    EXPECT_TRUE(renderer->QueryInterface(kKW2DRendererIID, &out));
    // Two successful queries on top of the fixture's own reference make three, so the releases
    // return 2 and then 1. The fixture's reference must remain for the rest of the test.
    EXPECT_EQ(renderer->Release(), 2u);
    EXPECT_EQ(renderer->Release(), 1u);
    // Any recognisable address would do. It shows that a failed query does not overwrite the
    // caller's pointer, not even with null.
    out = &out;
    EXPECT_FALSE(renderer->QueryInterface(kKWBitmapIID, &out));
    EXPECT_EQ(out, &out);
}

TEST_F(SpanRenderer, SetTargetLocksAndPicksTheBlitterOfTheFormat)
{
    for (Uint32 code : {2u, 4u, 5u, 6u, 7u, 8u, 9u})
    {
        cKWRefPtr<cLoggingBitmap> target = _Bitmap(4, 2, code);
        ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target))) << code;
        // Exactly one entry: the target is locked once, for rendering, and stays locked until it
        // is released.
        EXPECT_EQ(target->log, std::vector<Uint32>{kKWBitmapLockRenderTarget});
        EXPECT_TRUE(target->IsLocked());
        KWSurfaceDesc desc;
        EXPECT_TRUE(renderer->GetTargetDesc(desc));
        // The descriptor has to describe the bitmap's own memory while it is locked, since the
        // blitters write straight through these values.
        EXPECT_EQ(desc.pixels, target->GetBits());
        EXPECT_EQ(desc.pitch, static_cast<Sint32>(target->GetPitch()));
        EXPECT_EQ(desc.width, 4u);
        EXPECT_EQ(desc.height, 2u);
        EXPECT_EQ(desc.format, code);
        EXPECT_EQ(desc.bytesPerPixel, target->GetBytesPerPixel());
        KWRect bounds;
        renderer->GetTargetRect(bounds);
        EXPECT_TRUE(_SameRect(bounds, {0, 0, 4, 2}));
        renderer->ReleaseTarget();
        EXPECT_FALSE(target->IsLocked()) << code;
        // After the release the descriptor is refused, so no caller gets a pointer into an
        // unlocked bitmap.
        EXPECT_FALSE(renderer->GetTargetDesc(desc));
    }
}

TEST_F(SpanRenderer, SetTargetRefusalsLeaveNoTargetAndNoLock)
{
    cSpanNotABitmap notABitmap;
    EXPECT_FALSE(renderer->SetTarget(&notABitmap));
    // Whatever references were taken while looking for the bitmap interface have been given back.
    EXPECT_EQ(notABitmap.refs, 0u);

    cKWRefPtr<cLoggingBitmap> unlockable = _Bitmap(2, 2, 9);
    unlockable->refuseLock = true;
    EXPECT_FALSE(renderer->SetTarget(_AsBitmap(unlockable)));

    cKWRefPtr<cLoggingBitmap> placeholder = _Bitmap(2, 2, 9);
    // The renderer can lock this bitmap but has no blitter for the format it reports. The lock
    // therefore has to be undone on the way out, which the two log entries below confirm.
    placeholder->reportedCode = kKWPixelFormat_Default16;
    EXPECT_FALSE(renderer->SetTarget(_AsBitmap(placeholder)));
    EXPECT_FALSE(placeholder->IsLocked());
    EXPECT_EQ(placeholder->log,
              (std::vector<Uint32>{kKWBitmapLockRenderTarget, ~kKWBitmapLockRenderTarget}));

    // A failed SetTarget also ends work on the previous target.
    cKWRefPtr<cLoggingBitmap> good = _Bitmap(2, 2, 9);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(good)));
    // The old target is given up before the new one is known to be usable, so a failure leaves the
    // renderer without any target rather than with the previous one.
    EXPECT_FALSE(renderer->SetTarget(&notABitmap));
    EXPECT_FALSE(good->IsLocked());
    KWSurfaceDesc desc;
    EXPECT_FALSE(renderer->GetTargetDesc(desc));
    const KWSpan span = _RendererSpan(0, 0, 2);
    // Drawing without a target is allowed and does nothing. The earlier bitmap keeps its zeros.
    renderer->DrawSpans(&span, 1);
    EXPECT_EQ(_RendererPixels(*good), std::vector<Uint32>(4, 0));
}

TEST_F(SpanRenderer, LockToggleAndReleaseUnlock)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(2, 2, 5);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    // Lock and unlock are not counted. Two calls of the same kind act as one, so the log holds
    // three entries for four calls after SetTarget's own lock, not five.
    renderer->UnlockTarget();
    renderer->UnlockTarget();
    EXPECT_FALSE(target->IsLocked());
    renderer->LockTarget();
    renderer->LockTarget();
    EXPECT_EQ(target->log,
              (std::vector<Uint32>{kKWBitmapLockRenderTarget, ~kKWBitmapLockRenderTarget,
                                   kKWBitmapLockRenderTarget}));
    // Drops the only reference, which ends the renderer while its target is locked. The bitmap
    // outlives it and must be left unlocked.
    renderer.Reset();
    EXPECT_FALSE(target->IsLocked()) << "the renderer's end releases its target";
}

TEST_F(SpanRenderer, ColoursKeepTheLayoutOfTheirTarget)
{
    cKWRefPtr<cLoggingBitmap> target565 = _Bitmap(2, 1, kKWPixelFormat_R5G6B5);
    cKWRefPtr<cLoggingBitmap> target8888 = _Bitmap(2, 1, kKWPixelFormat_A8R8G8B8);
    const KWSpan span = _RendererSpan(0, 0, 2);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target565)));
    SetColor(0xffffffff);
    renderer->DrawSpans(&span, 1);
    EXPECT_EQ(_Row(*target565, 0), (std::vector<Uint32>{0xffff, 0xffff}));
    // Changing the target does not convert the stored colour again. The 565 white 0xffff is
    // written as it is, and in 8888 that reads as cyan with alpha 0.
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target8888)));
    renderer->DrawSpans(&span, 1);
    EXPECT_EQ(_Row(*target8888, 0), (std::vector<Uint32>{0xffff, 0xffff}));
    const Uint32 five[5] = {0x12345678, 0, 0, 0, 0};
    // A range that reaches past the last colour is refused as a whole: the first of the five is
    // not taken either, as the unchanged drawing shows.
    renderer->SetColors(0, 5, five);
    renderer->SetColors(5, 0, five);
    renderer->DrawSpans(&span, 1);
    EXPECT_EQ(_Row(*target8888, 0), (std::vector<Uint32>{0xffff, 0xffff}))
        << "colours past the fourth are refused";
    // Set after the 8888 target, so it is stored in that layout. The solid fill writes it opaque
    // although the given alpha is 0.
    SetColor(0x00808080);
    renderer->DrawSpans(&span, 1);
    EXPECT_EQ(_Row(*target8888, 0), (std::vector<Uint32>{0xff808080, 0xff808080}));
}

TEST_F(SpanRenderer, BlendModeAboveZeroBlends)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(1, 1, kKWPixelFormat_A8R8G8B8);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    SetColor(0x80ffffff);
    const KWSpan span = _RendererSpan(0, 0, 1);
    // Any mode above 0 blends, and 0 or a negative one writes the colour. White at alpha 0x80 over
    // black gives 0x80 in each colour channel.
    for (const auto& [mode, expected] : {std::pair<Sint32, Uint32>{1, 0xff808080},
                                         {2, 0xff808080},
                                         {0, 0xffffffff},
                                         {-1, 0xffffffff}})
    {
        // The background is restored each time because a blend depends on what the previous round
        // left behind.
        target->SetPixel(0, 0, 0xff000000);
        renderer->SetBlendMode(mode);
        renderer->DrawSpans(&span, 1);
        EXPECT_EQ(target->GetPixel(0, 0), expected) << mode;
    }
}

TEST_F(SpanRenderer, GradientsInSixteenSixteen)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(12, 2, kKWPixelFormat_A8R8G8B8);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    // The twelve floats are three groups of four channels: values at the origin, steps along x and
    // steps along y. 1.0 stands for 255, so 0.5 is 127.5 and comes out as 128. The origin passed
    // with them has no effect while the steps are 0.
    const float half[12] = {0.5f, 0.5f, 0.5f, 0.5f};
    renderer->SetGradient(half, 3.0f, 7.0f);
    const KWSpan spans[] = {_RendererSpan(0, 0, 12), _RendererSpan(1, 5, 6)};
    renderer->DrawSpans(spans, 2);
    EXPECT_EQ(target->GetPixel(0, 0), 0xff808080u);
    EXPECT_EQ(target->GetPixel(11, 0), 0xff808080u);
    EXPECT_EQ(target->GetPixel(5, 1), 0xff808080u);

    // Blue rises by one step a pixel from 0 at x = 2; green falls along y from 1.0 at y = 0.
    float ramp[12] = {};
    // An index offset of 4 selects the step along x and 8 the step along y. With the origin at (2,
    // 0), the pixel (5, 1) has blue 5 - 2 = 3 and green 255 - 10 = 245, hence 0xff00f503.
    ramp[kKWGradientBlue + 4] = 1.0f / 255;
    ramp[kKWGradientGreen] = 1.0f;
    ramp[kKWGradientGreen + 8] = -10.0f / 255;
    renderer->SetGradient(ramp, 2.0f, 0.0f);
    renderer->DrawSpans(spans, 2);
    EXPECT_EQ(target->GetPixel(2, 0), 0xff00ff00u);
    EXPECT_EQ(target->GetPixel(11, 0), 0xff00ff09u);
    EXPECT_EQ(target->GetPixel(5, 1), 0xff00f503u);

    // Values past the 16.16 range saturate and NaN counts as 0, instead of converting out of range.
    const float huge[12] = {1e30f, 1e30f, 1e30f, 1e30f, -1e30f};
    // The first four values saturate at the top and the fifth is a huge negative step. Pixel 0
    // lies on the origin, so it shows the saturated values without the step.
    renderer->SetGradient(huge, 0, 0);
    renderer->DrawSpans(spans, 1);
    EXPECT_EQ(target->GetPixel(0, 0), 0xffffffffu);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float notANumber[12] = {nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan};
    // The origin is NaN as well, and the result still has to be plain black.
    renderer->SetGradient(notANumber, nan, nan);
    renderer->DrawSpans(spans, 1);
    EXPECT_EQ(target->GetPixel(11, 0), 0xff000000u);

    renderer->SetGradient(nullptr, 0, 0);
    // The solid colour is set while no gradient is active and is used again for the next spans.
    SetColor(0xff102030);
    renderer->DrawSpans(spans, 1);
    EXPECT_EQ(target->GetPixel(0, 0), 0xff102030u) << "a null gradient turns it off";
}

TEST_F(SpanRenderer, SourcePlacementRoundsHalfToEven)
{
    cKWRefPtr<cLoggingBitmap> source = _Bitmap(3, 2, kKWPixelFormat_A8R8G8B8, 0xff0000ff);
    KWRect out;
    // A tie goes to the even neighbour: 10.5 becomes 10 and 3.5 becomes 4, while below 11.5
    // becomes 12 and 2.5 becomes 2. Rounding ties upwards would fail on 10.5 and 2.5.
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 10.5f, 3.5f, 1.0f, 1.0f, out));
    EXPECT_TRUE(_SameRect(out, {10, 4, 13, 6}));
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 11.5f, 2.5f, 1.0f, 1.0f, out));
    EXPECT_TRUE(_SameRect(out, {12, 2, 15, 4}));

    cKWRefPtr<cLoggingBitmap> wide = _Bitmap(5, 2, kKWPixelFormat_A8R8G8B8);
    // Five columns at scale 2 are 10 wide, and the right edge 10.25 rounds to 10.
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(wide), 0.25f, 0.0f, 2.0f, 2.0f, out));
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 10);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.bottom, 4);
}

TEST_F(SpanRenderer, SourceRefusals)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(2, 1, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cLoggingBitmap> source = _Bitmap(2, 1, kKWPixelFormat_A8R8G8B8, 0xff0000ff);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    SetColor(0xff00ff00);
    const KWSpan span = _RendererSpan(0, 0, 2);
    // Tells whether a source is active. Without one a span is filled with the solid green, and
    // with one it copies the blue source. The pixel is cleared first so that an earlier result
    // cannot count.
    const auto drawsTheColour = [&]()
    {
        target->SetPixel(0, 0, 0);
        renderer->DrawSpans(&span, 1);
        return target->GetPixel(0, 0) == 0xff00ff00;
    };
    KWRect out{1, 2, 3, 4};
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 0, 0, 1, 1, out));
    EXPECT_FALSE(drawsTheColour());

    // Returns false like a failure, yet it is the way to remove a source: the spans go back to the
    // solid colour.
    EXPECT_FALSE(renderer->SetSource(nullptr, 0, 0, 1, 1, out));
    EXPECT_TRUE(drawsTheColour()) << "a null source clears it";

    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 0, 0, 1, 1, out));
    cSpanNotABitmap notABitmap;
    // Given values no placement would produce, so that any write to the rectangle shows.
    out = {1, 2, 3, 4};
    // An object without the bitmap interface is reported as true but leaves no source, and the
    // rectangle is not filled in. A caller cannot take true alone as proof that there is something
    // to copy.
    EXPECT_TRUE(renderer->SetSource(&notABitmap, 0, 0, 1, 1, out));
    EXPECT_TRUE(_SameRect(out, {1, 2, 3, 4}));
    EXPECT_TRUE(drawsTheColour()) << "an object without a bitmap leaves no source";

    // Scales and positions that have no 16.16 or whole-pixel value refuse the source.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row is x, y, scale x and scale y. A scale of 1e-6 is less than one 16.16 unit, as 1e-6
    // * 65536 is about 0.07, and 40000 is above the 32767 that a signed 16.16 number can hold.
    // Minus zero counts as zero, and a position of 3e9 does not fit in 32 signed bits.
    const float bad[][4] = {{0, 0, 0, 1},
                            {0, 0, 1, -0.0f},
                            {0, 0, nan, 1},
                            {0, 0, 1e-6f, 1},
                            {0, 0, 40000, 1},
                            {0, 0, 1, 1e30f},
                            {nan, 0, 1, 1},
                            {0, 3e9f, 1, 1},
                            {3e9f, 0, 2, 2},
                            {0, 1e9f, 1, 2},
                            {0, 0, std::numeric_limits<float>::infinity(), 1}};
    for (const auto& b : bad)
    {
        // A good source is set before each bad one, so the green pixel afterwards proves that the
        // refusal removed it and not merely that none was there.
        ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 0, 0, 1, 1, out));
        out = {1, 2, 3, 4};
        EXPECT_FALSE(renderer->SetSource(_AsBitmap(source), b[0], b[1], b[2], b[3], out))
            << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
        EXPECT_TRUE(_SameRect(out, {1, 2, 3, 4}));
        EXPECT_TRUE(drawsTheColour());
    }
}

TEST_F(SpanRenderer, CopiesLockTheSourceForTheCall)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(4, 3, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cLoggingBitmap> source = _Bitmap(2, 2, kKWPixelFormat_A8R8G8B8);
    // Gives each source pixel its own value, 0x10 and 0x11 in the first row and 0x20 and 0x21 in
    // the second, so that a wrong row or column shows in the result.
    for (Uint32 y = 0; y < 2; ++y)
        for (Uint32 x = 0; x < 2; ++x)
            source->SetPixel(x, y, 0x10 * (y + 1) + x);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    KWRect out;
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 1, 1, 1, 1, out));
    const KWSpan spans[] = {_RendererSpan(1, 1, 3), _RendererSpan(2, 2, 3)};
    renderer->DrawSpans(spans, 2);
    // SetSource adds no lock, and both spans share one. The source is free again as soon as
    // DrawSpans returns.
    EXPECT_EQ(source->log,
              (std::vector<Uint32>{kKWBitmapLockRenderSource, ~kKWBitmapLockRenderSource}));
    EXPECT_FALSE(source->IsLocked());
    // With the source at (1, 1), target (2, 2) reads source (1, 1), which is 0x21. Its neighbour
    // (1, 2) has no span and stays 0.
    EXPECT_EQ(_RendererPixels(*target), (std::vector<Uint32>{0, 0, 0, 0, 0, 0x10, 0x11, 0, 0, 0, 0x21, 0}));

    // A source that cannot be locked, or of a format no operation reads, draws nothing.
    source->refuseLock = true;
    const KWSpan all = _RendererSpan(0, 0, 4);
    renderer->DrawSpans(&all, 1);
    source->refuseLock = false;
    source->reportedCode = kKWPixelFormat_Default16;
    // Forgets the refused attempt, so the next comparison sees only the lock and unlock around the
    // unreadable format.
    source->log.clear();
    renderer->DrawSpans(&all, 1);
    EXPECT_EQ(source->log,
              (std::vector<Uint32>{kKWBitmapLockRenderSource, ~kKWBitmapLockRenderSource}));
    EXPECT_EQ(_Row(*target, 0), std::vector<Uint32>(4, 0));
}

// The renderer does not clip spans, but an untiled, unscaled copy never reads past its source.
TEST_F(SpanRenderer, DirectCopiesAreCutToTheSource)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(6, 4, kKWPixelFormat_A8R8G8B8, 0x01);
    cKWRefPtr<cLoggingBitmap> source = _Bitmap(2, 2, kKWPixelFormat_A8R8G8B8, 0xff0000ff);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    KWRect out;
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 2, 1, 1, 1, out));
    // The spans run past the source on all sides, and the third starts inside it. The source
    // covers columns 2 and 3 of rows 1 and 2, so row 2 gets only column 3.
    const KWSpan spans[] = {_RendererSpan(0, 0, 6), _RendererSpan(1, 0, 6), _RendererSpan(2, 3, 6), _RendererSpan(3, 0, 6)};
    renderer->DrawSpans(spans, 4);
    EXPECT_EQ(_RendererPixels(*target), (std::vector<Uint32>{1, 1, 1,          1,          1, 1, //
                                                     1, 1, 0xff0000ff, 0xff0000ff, 1, 1, //
                                                     1, 1, 1,          0xff0000ff, 1, 1, //
                                                     1, 1, 1,          1,          1, 1}));
    // Placed left of and above the target.
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), -1, -1, 1, 1, out));
    // At position (-1, -1) only the source pixel (1, 1) falls on the target, at (0, 0). Cutting
    // the left side has to move the source start along with the span.
    const KWSpan corner = _RendererSpan(0, 0, 6);
    renderer->DrawSpans(&corner, 1);
    EXPECT_EQ(_Row(*target, 0), (std::vector<Uint32>{0xff0000ff, 1, 1, 1, 1, 1}));
}

TEST_F(SpanRenderer, KeysAreMaskedAndA8SourcesHaveNone)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(3, 1, kKWPixelFormat_A4R4G4B4, 0x0123);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    cKWRefPtr<cLoggingBitmap> source = _Bitmap(3, 1, kKWPixelFormat_A4R4G4B4);
    source->SetPixel(0, 0, 0x1abc);
    source->SetPixel(1, 0, 0xfabc);
    source->SetPixel(2, 0, 0xfabd);
    // The key has alpha 8 and the pixels have alpha 1 and 15. All three are compared without the
    // alpha bits, so 0x1abc and 0xfabc are skipped and 0xfabd is copied unchanged.
    source->SetColorKey(0x8abc);
    KWRect out;
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 0, 0, 1, 1, out));
    const KWSpan span = _RendererSpan(0, 0, 3);
    renderer->DrawSpans(&span, 1);
    EXPECT_EQ(_Row(*target, 0), (std::vector<Uint32>{0x0123, 0x0123, 0xfabd}));

    cKWRefPtr<cLoggingBitmap> alpha = _Bitmap(3, 1, kKWPixelFormat_A8, 0x00);
    // This key equals every pixel of the source and would hide all of them. A8 sources ignore it,
    // so transparent white, 0x0fff, is written everywhere.
    alpha->SetColorKey(0x00);
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(alpha), 0, 0, 1, 1, out));
    renderer->DrawSpans(&span, 1);
    EXPECT_EQ(_Row(*target, 0), (std::vector<Uint32>(3, 0x0fff)));
}

TEST_F(SpanRenderer, TilesRepeatFromTheSourcesPosition)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(11, 1, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cLoggingBitmap> source = _Bitmap(10, 2, kKWPixelFormat_A8R8G8B8);
    for (Uint32 x = 0; x < 10; ++x)
    {
        source->SetPixel(x, 0, x);
        source->SetPixel(x, 1, 0x100 + x);
    }
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    const KWSpan span = _RendererSpan(0, 0, 11);
    KWRect out;
    struct sCase
    {
        const char* what;
        float scale;
        KWRect tile;
        std::vector<Uint32> expected;
    };
    // Target column 0 lies 3 pixels into a source placed at -3. With a tile 8 wide the columns run
    // from 3 to 7 and start again at 0.
    const std::vector<Uint32> fromColumn3{3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5};
    // Without tiling the copy ends with column 9, the source's last, and the remaining four target
    // pixels keep their 0.
    const std::vector<Uint32> untiled{3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0};
    // The tile has columns 2 to 4 of row 1. Its width is 3, so the offset of 3 falls on its first
    // column, 0x102.
    const std::vector<Uint32> inside{0x102, 0x103, 0x104, 0x102, 0x103, 0x104,
                                     0x102, 0x103, 0x104, 0x102, 0x103};
    // The tile from 6 to 14 is cut to columns 6 to 9, so it repeats every 4 pixels, and offset 3
    // starts it at column 9. Tiles with no usable area switch tiling off instead of drawing
    // nothing.
    const sCase cases[] = {
        {"offset -3 over width 8 starts at column 3", 1, {0, 0, 8, 1}, fromColumn3},
        {"a scale is ignored", 2, {0, 0, 8, 1}, fromColumn3},
        {"a tile inside the source", 1, {2, 1, 5, 2}, inside},
        {"a tile past the source is cut", 1, {6, 0, 14, 1}, {9, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7}},
        {"an empty tile copies untiled", 1, {4, 0, 4, 1}, untiled},
        {"a tile of negative height copies untiled", 1, {0, 1, 8, 0}, untiled},
        {"a tile off the source copies untiled", 1, {20, 0, 30, 1}, untiled},
    };

    for (const sCase& c : cases)
    {
        // Cleared for each case because the untiled copies leave pixels unwritten, and these must
        // not show the previous case.
        for (Uint32 x = 0; x < 11; ++x)
            target->SetPixel(x, 0, 0);
        ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), -3, 0, c.scale, c.scale, out));
        renderer->SetTileRect(c.tile);
        renderer->DrawSpans(&span, 1);
        EXPECT_EQ(_Row(*target, 0), c.expected) << c.what;
    }

    // ClearTileRect and SetTarget both end tiling.
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), -3, 0, 1, 1, out));
    for (int way = 0; way < 2; ++way)
    {
        for (Uint32 x = 0; x < 11; ++x)
            target->SetPixel(x, 0, 0);
        // Set anew in both rounds, since the first round has just removed it. In the second round
        // the source survives the SetTarget call and only the tiling ends.
        renderer->SetTileRect({0, 0, 8, 1});
        if (way == 0)
            renderer->ClearTileRect();
        else
            ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
        renderer->DrawSpans(&span, 1);
        EXPECT_EQ(_Row(*target, 0), untiled) << way;
    }
}

TEST_F(SpanRenderer, ScaledCopiesSampleHalfAStepIn)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(6, 2, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cLoggingBitmap> source = _Bitmap(3, 1, kKWPixelFormat_A8R8G8B8);
    for (Uint32 x = 0; x < 3; ++x)
        source->SetPixel(x, 0, 0xff000000 + x);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    KWRect out;
    // At scale 2 the step is half a source pixel and the first sample lies a quarter in: 0.25,
    // 0.75, 1.25 and so on give columns 0, 0, 1, 1, 2, 2. Sampling on whole steps would put some
    // samples exactly on a pixel border.
    ASSERT_TRUE(renderer->SetSource(_AsBitmap(source), 0, 0, 2, 2, out));
    EXPECT_TRUE(_SameRect(out, {0, 0, 6, 2}));
    const KWSpan spans[] = {_RendererSpan(0, 0, 6), _RendererSpan(1, 0, 6)};
    renderer->DrawSpans(spans, 2);
    const std::vector<Uint32> row{0xff000000, 0xff000000, 0xff000001,
                                  0xff000001, 0xff000002, 0xff000002};
    EXPECT_EQ(_Row(*target, 0), row);
    EXPECT_EQ(_Row(*target, 1), row);
}

TEST_F(SpanRenderer, DrawPrimitiveAnswers)
{
    cKWRefPtr<cLoggingBitmap> target = _Bitmap(8, 8, kKWPixelFormat_A8R8G8B8);
    ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
    // Needed before polygons can show up, because the clip applies to them and an empty one draws
    // nothing.
    renderer->SetClipRect({0, 0, 8, 8});
    SetColor(0xffffffff);
    // Two triangles and a seventh vertex that makes no third one.
    const KWPoint2f triangles[] = {{1, 1}, {1, 3}, {3, 3}, {4, 0}, {4, 4}, {8, 0}, {0, 7}};
    // Polygons are drawn only with antialiasing on. While it is off, the call reports that and
    // leaves the target alone.
    EXPECT_EQ(renderer->DrawPrimitive(kKWPrimitive_Triangles, triangles, 7),
              kKW2DRendererAntialiasOff);
    EXPECT_EQ(_RendererPixels(*target), std::vector<Uint32>(64, 0));
    renderer->SetAntialias(true);
    // An unknown primitive type has its own answer and also draws nothing.
    EXPECT_EQ(renderer->DrawPrimitive(5, triangles, 7), kKW2DRendererUnknownType);
    EXPECT_EQ(_RendererPixels(*target), std::vector<Uint32>(64, 0));
    EXPECT_EQ(renderer->DrawPrimitive(kKWPrimitive_Triangles, triangles, 7), kKW2DRendererDrawn);

    // A second renderer fills the same triangles one by one, so the comparison shows how
    // DrawPrimitive splits its vertices without repeating the coverage arithmetic here.
    cKWRefPtr<cLoggingBitmap> reference = _Bitmap(8, 8, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cKWSpanRenderer> direct(new cKWSpanRenderer);
    ASSERT_TRUE(direct->SetTarget(_AsBitmap(reference)));
    direct->SetClipRect({0, 0, 8, 8});
    const Uint32 white = 0xffffffff;
    direct->SetColors(0, 1, &white);
    direct->FillPolygonAA(triangles, 3);
    direct->FillPolygonAA(triangles + 3, 3);
    EXPECT_EQ(_RendererPixels(*target), _RendererPixels(*reference));
    EXPECT_EQ(target->GetPixel(1, 2), white);
    EXPECT_EQ(target->GetPixel(4, 1), white);

    // One quadrilateral; three vertices left over. A polygon of two vertices draws nothing.
    const KWPoint2f quads[] = {{4, 6}, {4, 8}, {6, 8}, {6, 6}, {0, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(renderer->DrawPrimitive(kKWPrimitive_Quads, quads, 7), kKW2DRendererDrawn);
    // Too few vertices is still answered as drawn. The answer says that the type was accepted, not
    // that pixels changed.
    EXPECT_EQ(renderer->DrawPrimitive(kKWPrimitive_Polygon, quads + 4, 2), kKW2DRendererDrawn);
    direct->FillPolygonAA(quads, 4);
    EXPECT_EQ(_RendererPixels(*target), _RendererPixels(*reference));
    EXPECT_EQ(target->GetPixel(5, 7), white);
    // The three leftover vertices form a triangle touching this pixel, so the 0 shows that they
    // were not drawn as a shape of their own.
    EXPECT_EQ(target->GetPixel(0, 0), 0u);
}

// Gives each polygon test an opaque black 8 x 8 target, a clip of the same size and white as the
// colour.
class PolygonFill : public SpanRenderer
{
protected:
    // Tests also call this in the middle to get a fresh target and the full clip again. The
    // renderer stays the same, and setting the new target releases the old one.
    void SetUp() override
    {
        target = _Bitmap(8, 8, kKWPixelFormat_A8R8G8B8, 0xff000000);
        ASSERT_TRUE(renderer->SetTarget(_AsBitmap(target)));
        renderer->SetClipRect({0, 0, 8, 8});
        // Comes after SetTarget so that white is stored in the 8888 layout.
        SetColor(0xffffffff);
    }

    void Fill(std::vector<KWPoint2f> vertices)
    {
        renderer->FillPolygonAA(vertices.data(), static_cast<Sint32>(vertices.size()));
    }

    // The target with the pixels inside [x0, x1) x [y0, y1) set to value.
    static std::vector<Uint32> Box(Uint32 x0, Uint32 y0, Uint32 x1, Uint32 y1, Uint32 value)
    {
        // Starts from the background that SetUp paints. A box of zero size is therefore the
        // picture of an untouched target.
        std::vector<Uint32> pixels(64, 0xff000000);
        for (Uint32 y = y0; y < y1; ++y)
            for (Uint32 x = x0; x < x1; ++x)
                pixels[y * 8 + x] = value;
        return pixels;
    }

    cKWRefPtr<cLoggingBitmap> target;
};

TEST_F(PolygonFill, CounterClockwiseSquareFillsItsPixels)
{
    // The order goes down the left side first, which is counterclockwise on a screen where y grows
    // downwards. Edges on whole coordinates give full coverage from 2 to 5 and nothing at 6.
    Fill({{2, 2}, {2, 6}, {6, 6}, {6, 2}});
    EXPECT_EQ(_RendererPixels(*target), Box(2, 2, 6, 6, 0xffffffff));
}

TEST_F(PolygonFill, DegenerateOrReversedPolygonsDrawNothing)
{
    // In turn: the square in the opposite order, two vertices, three on one line, a NaN
    // coordinate, and a vertex at x = 5000. The last is refused as a whole and not cut to the
    // clip.
    const std::vector<KWPoint2f> polygons[] = {
        {{2, 2}, {6, 2}, {6, 6}, {2, 6}},
        {{2, 2}, {6, 6}},
        {{1, 1}, {3, 3}, {6, 6}},
        {{2, 2}, {2, std::numeric_limits<float>::quiet_NaN()}, {6, 6}, {6, 2}},
        {{2, 2}, {2, 6}, {5000, 6}, {6, 2}},
    };
    for (const auto& polygon : polygons)
    {
        // The target is not reset between polygons, as each one has to leave it untouched.
        Fill(polygon);
        EXPECT_EQ(_RendererPixels(*target), Box(0, 0, 0, 0, 0)) << polygon.size();
    }
}

TEST_F(PolygonFill, HalfCoveredColumnsMoveHalfWay)
{
    Fill({{2.5f, 2}, {2.5f, 6}, {6, 6}, {6, 2}});
    std::vector<Uint32> expected = Box(3, 2, 6, 6, 0xffffffff);
    // The edge at 2.5 covers half of column 2, and white over black comes out as 0x7f there. Alpha
    // stays at 0xff.
    for (Uint32 y = 2; y < 6; ++y)
        expected[y * 8 + 2] = 0xff7f7f7f;
    EXPECT_EQ(_RendererPixels(*target), expected);
}

TEST_F(PolygonFill, OnlyTheClipAndTheTargetsRowsAreDrawn)
{
    // Rows above and below the target leave no coverage in the rows inside it.
    Fill({{1, -3}, {1, 11}, {3, 11}, {3, -3}});
    EXPECT_EQ(_RendererPixels(*target), Box(1, 0, 3, 8, 0xffffffff));

    // Replaces the painted target and the clip before the next case.
    SetUp();
    renderer->SetClipRect({3, 3, 5, 5});
    Fill({{2, 2}, {2, 6}, {6, 6}, {6, 2}});
    // The square is larger than the clip, so only the pixels at 3 and 4 in each direction may
    // change.
    EXPECT_EQ(_RendererPixels(*target), Box(3, 3, 5, 5, 0xffffffff));

    SetUp();
    renderer->SetClipRect({});
    Fill({{2, 2}, {2, 6}, {6, 6}, {6, 2}});
    EXPECT_EQ(_RendererPixels(*target), Box(0, 0, 0, 0, 0)) << "an all-zero clip draws nothing";
}

namespace
{

// Widths and positions of alpha, red, green and blue in a target layout.
struct sFields
{
    // Both arrays run in the order alpha, red, green, blue. A width of 0 marks a channel the
    // layout lacks, and the comparison skips it.
    Uint32 code;
    Uint32 bits[4];
    Uint32 shift[4];
};

// The X layouts list their top bits as alpha, so the test also checks what the renderer writes
// there. It has to match the alpha of the 8888 target.
const sFields kCrossTargets[] = {
    {kKWPixelFormat_A8, {8, 0, 0, 0}, {0, 0, 0, 0}},
    {kKWPixelFormat_X1R5G5B5, {1, 5, 5, 5}, {15, 10, 5, 0}},
    {kKWPixelFormat_R5G6B5, {0, 5, 6, 5}, {0, 11, 5, 0}},
    {kKWPixelFormat_A1R5G5B5, {1, 5, 5, 5}, {15, 10, 5, 0}},
    {kKWPixelFormat_A4R4G4B4, {4, 4, 4, 4}, {12, 8, 4, 0}},
    {kKWPixelFormat_X8R8G8B8, {8, 8, 8, 8}, {24, 16, 8, 0}},
};

} // namespace

// The same spans and source drawn onto every target format agree, channel by channel, with the
// 8888 target's pixels narrowed to the format: exactly for copies and modulations, within the
// blend's rounding for blends.
TEST(SpanRendererFormats, EveryTargetAgreesWithTheNarrowed8888Target)
{
    constexpr Uint32 kWidth = 8, kHeight = 4;
    // Includes a row with a gap, a span that starts late and one that ends early, so pixels left
    // alone are compared along with the drawn ones.
    const KWSpan spans[] = {_RendererSpan(0, 0, 8), _RendererSpan(1, 1, 4), _RendererSpan(1, 5, 7), _RendererSpan(2, 0, 3),
                            _RendererSpan(3, 2, 8)};
    // A varied background in the order red, green, blue, alpha. The casts wrap on purpose: red at
    // (7, 3) is 490 + 60 = 550, which becomes 38.
    const auto below = [](Uint32 x, Uint32 y)
    {
        return std::array<Uint8, 4>{static_cast<Uint8>(x * 70 + y * 20),
                                    static_cast<Uint8>(x * 37 + y * 90),
                                    static_cast<Uint8>(255 - x * 29), static_cast<Uint8>(y * 60)};
    };
    enum eAddressing
    {
        kDirect,
        kScaled,
        kTiled
    };
    for (Uint32 sourceIndex = 0; sourceIndex < kKWSpanSourceCount; ++sourceIndex)
        for (int addressing = kDirect; addressing <= kTiled; ++addressing)
            for (Uint32 keyed = 0; keyed < 2; ++keyed)
                for (Uint32 mode = 0; mode < 4; ++mode)
                    for (Uint32 color : {0xc0ff8040u, 0x40208010u})
                    {
                        const Uint32 sourceCode = kKWSpanSourceFormat[sourceIndex];
                        cKWRefPtr<cLoggingBitmap> source = _Bitmap(kWidth, kHeight, sourceCode);
                        for (Uint32 y = 0; y < kHeight; ++y)
                            for (Uint32 x = 0; x < kWidth; ++x)
                                source->SetPixel(x, y, KWTestSourcePixel(sourceIndex, x, y));
                        // The key is a pixel taken from the source itself, so at least one pixel
                        // matches it.
                        if (keyed)
                            source->SetColorKey(source->GetPixel(1, 0));
                        // Draws the whole scene on a new target with a new renderer, so nothing
                        // carries over from one format to the next and code is the only difference
                        // between two calls.
                        const auto draw = [&](Uint32 code)
                        {
                            cKWRefPtr<cLoggingBitmap> target = _Bitmap(kWidth, kHeight, code);
                            for (Uint32 y = 0; y < kHeight; ++y)
                                for (Uint32 x = 0; x < kWidth; ++x)
                                {
                                    const auto c = below(x, y);
                                    // An alpha target's pixel is its alpha.
                                    target->SetPixel(
                                        x, y,
                                        code == kKWPixelFormat_A8
                                            ? c[3]
                                            : target->MakeColorA(c[0], c[1], c[2], c[3]));
                                }
                            cKWRefPtr<cKWSpanRenderer> renderer(new cKWSpanRenderer);
                            EXPECT_TRUE(renderer->SetTarget(_AsBitmap(target)));
                            // Has to follow SetTarget because the colour is kept in the layout of
                            // the current target.
                            renderer->SetColors(0, 1, &color);
                            renderer->SetBlendMode(mode & kKWSpanMode_Blend ? 1 : 0);
                            renderer->SetModulate((mode & kKWSpanMode_Modulate) != 0);
                            KWRect out;
                            // A scaled source covers every span from (0, 0); the others are
                            // placed one pixel right, so that direct copies are cut.
                            const bool scaled = addressing == kScaled;
                            EXPECT_TRUE(renderer->SetSource(_AsBitmap(source), scaled ? 0.0f : 1.0f,
                                                            0, scaled ? 2.0f : 1.0f,
                                                            scaled ? 2.0f : 1.0f, out));
                            // The tile is 3 x 3 and lies within the source, so it repeats inside
                            // the longer spans.
                            if (addressing == kTiled)
                                renderer->SetTileRect({2, 1, 5, 4});
                            renderer->DrawSpans(spans, 5);
                            return _RendererPixels(*target);
                        };
                        // The picture with 8 bits per channel is drawn once for each combination
                        // and serves as the reference for all the narrower formats.
                        const std::vector<Uint32> wide = draw(kKWPixelFormat_A8R8G8B8);
                        // Blends round at the target's precision; a modulated blend's alpha is
                        // narrowed too.
                        const Uint32 tolerance = (mode & 1) == 0 ? 0 : mode == 1 ? 1 : 2;
                        for (const sFields& f : kCrossTargets)
                        {
                            const std::vector<Uint32> narrow = draw(f.code);
                            for (Uint32 i = 0; i < kWidth * kHeight; ++i)
                                for (Uint32 c = 0; c < 4; ++c)
                                {
                                    if (f.bits[c] == 0)
                                        continue;
                                    const Uint32 mask = (1u << f.bits[c]) - 1;
                                    // Channel 0 is alpha at bit 24 and each following one lies 8
                                    // bits lower, which matches the order in sFields.
                                    const Uint32 want = (wide[i] >> (24 - 8 * c)) & 255;
                                    const Uint32 got = (narrow[i] >> f.shift[c]) & mask;
                                    // Keeps the top bits without rounding: 0x80 becomes 16 in five
                                    // bits, and alpha 0xc0 becomes 1 in a single bit.
                                    const Uint32 narrowed = want >> (8 - f.bits[c]);
                                    // Alpha has to match exactly in every mode. Only colour
                                    // channels get the blend's allowance of one or two steps.
                                    const Uint32 slack = c == 0 ? 0 : tolerance;
                                    // The larger value is chosen before subtracting because both
                                    // are unsigned, and a negative difference would wrap to a huge
                                    // number.
                                    ASSERT_LE(got > narrowed ? got - narrowed : narrowed - got,
                                              slack)
                                        << "target " << f.code << " source " << sourceIndex
                                        << " addressing " << addressing << " keyed " << keyed
                                        << " mode " << mode << " colour " << std::hex << color
                                        << " pixel " << std::dec << i << " channel " << c
                                        << std::hex << ": " << narrow[i] << " against " << wide[i];
                                }
                        }
                    }
}
