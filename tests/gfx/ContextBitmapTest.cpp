/*
 * Exercises a bitmap that draws through a 2D context onto a memory bitmap it wraps. The fixture
 * joins the three objects; the tests then call the outer bitmap and check its answers, the inner
 * bitmap's pixels, the context's clip and target state, or the log of the recording renderer. The
 * context is bound to the inner bitmap at first use and not when attached, so the order of calls
 * after Wrap decides when a renderer is made.
 */
#include "gfx/2d/cIKWBitmapTint.h"
#include "gfx/2d/cKWContextBitmap.h"
#include "tests/gfx/DrawTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

class ContextBitmap : public cDrawTest
{
protected:
    // A context bitmap over a memory bitmap, drawn through recording renderers.
    void Wrap(Uint32 width, Uint32 height, Uint32 code,
              eRecordedAnswers answers = eRecordedAnswers::kSoftware)
    {
        // The answers are chosen first, because the renderer that gives them is made later, when
        // the context first binds.
        Record(answers);
        inner = Bitmap(width, height, code);
        context = new cKW2DDrawContext;
        outer = new cKWContextBitmap;
        // ASSERT_TRUE needs a function returning void, hence the results in members. A failure
        // here ends Wrap but not the test that called it.
        ASSERT_TRUE(outer->Attach(context, inner));
    }

    // The bitmap that outer wraps. Reading it directly shows what reached the pixels without going
    // through the context.
    cKWRefPtr<cIKWBitmap> inner;
    cKWRefPtr<cKW2DDrawContext> context;
    cKWRefPtr<cKWContextBitmap> outer;
};

using tStrings = std::vector<std::string>;

} // namespace

TEST_F(ContextBitmap, OnlyAttachMakesOne)
{
    cKWRefPtr<cKWContextBitmap> empty(new cKWContextBitmap);
    EXPECT_FALSE(empty->Create(4, 4, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    EXPECT_FALSE(empty->Attach(nullptr, Bitmap(2, 2, kKWPixelFormat_R5G6B5)));
    EXPECT_FALSE(empty->Lock(kKWBitmapLockContext)) << "nothing to draw through";

    // The size and format queries run before the target check below, which shows that they do not
    // bind the context.
    Wrap(5, 3, kKWPixelFormat_R5G6B5);
    EXPECT_EQ(outer->GetWidth(), 5u);
    EXPECT_EQ(outer->GetHeight(), 3u);
    EXPECT_EQ(outer->GetBytesPerPixel(), 2u);
    cKWPixelFormat format;
    outer->GetPixelFormat(format);
    EXPECT_EQ(format, cKWPixelFormat(kKWPixelFormat_R5G6B5));
    EXPECT_FALSE(context->HasTarget()) << "bound at first use";
    EXPECT_TRUE(outer->IsCreated());
}

TEST_F(ContextBitmap, FillsKeepInsideTheirClipAndLeaveTheContextsClip)
{
    Wrap(6, 4, kKWPixelFormat_R5G6B5);
    ASSERT_TRUE(outer->Lock(kKWBitmapLockWrite));
    const KWRect clip{1, 1, 3, 3};
    // The fill spans the whole bitmap, but the clip's right and bottom are exclusive, so just
    // columns 1 and 2 of rows 1 and 2 change.
    EXPECT_TRUE(outer->FillRect(0xf800, 0, 0, 6, 4, &clip));
    KWRect after;
    context->GetClipRect(after);
    EXPECT_EQ(cRecordingRenderer::Rect(after), "0,0,6,4");
    // Counted before Unlock, because giving up the last lock returns the context to external
    // access, which flushes again.
    EXPECT_EQ(factory.last->Calls("flush").size(), 1u);
    outer->Unlock(kKWBitmapLockWrite);
    EXPECT_EQ(Picture(*inner, 0xf800), (tStrings{"......", ".##...", ".##...", "......"}));
}

TEST_F(ContextBitmap, ThickLinesGrowDownwardsOrToTheRight)
{
    // A thick line moves by half its width, rounded down, across its longer direction: width 3
    // lowers the flat line by 1, width 5 moves the steep one right by 2. Widths 1 and 0 run
    // through pixel centres instead, so 1,1 becomes 1.5,1.5. A negative width draws nothing yet
    // still reports success.
    const struct
    {
        Sint32 x0, y0, x1, y1, width;
        const char* drawn;
    } cases[] = {
        {0, 0, 10, 0, 3, "prim 1 0,1 10,1"},
        {0, 0, 2, 9, 5, "prim 1 2,0 4,9"},
        {1, 1, 4, 1, 1, "prim 1 1.5,1.5 4.5,1.5"},
        {1, 1, 4, 1, 0, "prim 1 1.5,1.5 4.5,1.5"},
        {1, 1, 4, 1, -1, nullptr},
    };
    for (const auto& c : cases)
    {
        Wrap(16, 16, kKWPixelFormat_A8R8G8B8, eRecordedAnswers::kAll);
        // Binds the context, so that factory.last is this case's renderer and its setup calls can
        // be cleared from the log.
        ASSERT_TRUE(outer->GetDrawContext());
        factory.last->log.clear();
        EXPECT_TRUE(outer->DrawLine(c.x0, c.y0, c.x1, c.y1, 0xff0000, c.width));
        EXPECT_EQ(factory.last->Calls("prim"), c.drawn ? tStrings{c.drawn} : tStrings{})
            << c.width;
        // Width 1 is what the renderer already has, so nothing is sent for it. The other widths
        // leave a single entry: the line does not put the old width back.
        if (c.width != 1 && c.drawn)
            EXPECT_EQ(factory.last->Calls("width"), tStrings{"width " + std::to_string(c.width)});
    }
}

TEST_F(ContextBitmap, OtherInterfacesAreTheWrappedBitmaps)
{
    Wrap(2, 2, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cIKWBitmapTint> fromOuter, fromInner;
    ASSERT_TRUE(outer->QueryInterface(kKWBitmapTintIID, fromOuter.AsPPVoid()));
    ASSERT_TRUE(inner->QueryInterface(kKWBitmapTintIID, fromInner.AsPPVoid()));
    EXPECT_EQ(fromOuter.get(), fromInner.get());

    cKWRefPtr<cIKWContextBitmap> face;
    ASSERT_TRUE(outer->QueryInterface(kKWContextBitmapIID, face.AsPPVoid()));
    // Unlike the tint interface, this one is outer's own, and it names outer as its bitmap rather
    // than inner.
    EXPECT_EQ(face->GetBitmap(), static_cast<cIKWBitmap*>(outer.get()));
}

TEST_F(ContextBitmap, PixelValuesBecomeOpaqueColours)
{
    // Each channel is widened to eight bits and alpha is forced to ff: 0x0f0f in A4R4G4B4 has
    // alpha 0, red f, green 0, blue f and gives ffff00ff. A format without colour channels gives
    // 0, not opaque black.
    const struct
    {
        Uint32 code;
        Uint32 value;
        Uint32 argb;
    } cases[] = {
        {kKWPixelFormat_R5G6B5, 0xffff, 0xffffffff},
        {kKWPixelFormat_R5G6B5, 0x07e0, 0xff00ff00},
        {kKWPixelFormat_X1R5G5B5, 0x7c00, 0xffff0000},
        {kKWPixelFormat_A4R4G4B4, 0x0f0f, 0xffff00ff},
        {kKWPixelFormat_A8R8G8B8, 0x00123456, 0xff123456},
        {kKWPixelFormat_A8, 0x80, 0},
    };
    for (const auto& c : cases)
    {
        Wrap(1, 1, c.code);
        EXPECT_EQ(outer->ToARGB(c.value), c.argb) << c.code;
    }
    Wrap(1, 1, kKWPixelFormat_R5G6B5);
    EXPECT_EQ(outer->MakeColor(255, 255, 255), 0xffffu);
    Uint8 red, green, blue;
    EXPECT_TRUE(outer->SplitColor(0xf800, red, green, blue));
    EXPECT_EQ(red, 255);
    EXPECT_EQ(green, 0);
}

TEST_F(ContextBitmap, NestedLocksBindOnceAndTheLastUnlockReturnsToExternalAccess)
{
    Wrap(4, 4, kKWPixelFormat_R5G6B5);
    EXPECT_FALSE(outer->Unlock(kKWBitmapLockContext)) << "not locked";
    // BeginDraw counts as a lock too, so the Lock after it is the second level and reuses the
    // renderer already made.
    ASSERT_EQ(outer->BeginDraw(), static_cast<cIKW2DDrawContext*>(context.get()));
    ASSERT_TRUE(outer->Lock(kKWBitmapLockWrite));
    EXPECT_EQ(factory.made, 1);
    EXPECT_TRUE(outer->IsLocked());
    EXPECT_FALSE(context->IsExternal());
    EXPECT_NE(outer->GetBits(), nullptr);
    // Four pixels of two bytes each.
    EXPECT_EQ(outer->GetPitch(), 8u);
    outer->SetPixel(2, 1, 0x07e0);
    EXPECT_EQ(outer->GetPixel(2, 1), 0x07e0u);
    EXPECT_EQ(outer->GetPixel(4, 1), 0u) << "outside the pixels";

    outer->Unlock(kKWBitmapLockWrite);
    EXPECT_FALSE(context->IsExternal());
    outer->EndDraw();
    EXPECT_FALSE(outer->IsLocked());
    EXPECT_TRUE(context->IsExternal()) << "there was no target before the first lock";
    EXPECT_EQ(factory.made, 1);

    // Bound and not external before the lock: it stays so after.
    Wrap(4, 4, kKWPixelFormat_R5G6B5);
    context->SetTarget(inner);
    ASSERT_TRUE(outer->Lock(kKWBitmapLockContext));
    outer->Unlock(kKWBitmapLockContext);
    EXPECT_FALSE(context->IsExternal());
}

TEST_F(ContextBitmap, WithoutPixelsFromTheRendererReadsGiveZero)
{
    factory.showsPixels = false;
    Wrap(4, 4, kKWPixelFormat_R5G6B5);
    ASSERT_TRUE(outer->Lock(kKWBitmapLockWrite));
    EXPECT_EQ(outer->GetBits(), nullptr);
    outer->SetPixel(1, 1, 0xffff);
    // Zero here means that the pixel cannot be read, not that it is black.
    EXPECT_EQ(outer->GetPixel(1, 1), 0u);
    EXPECT_EQ(inner->GetPixel(1, 1), 0xffffu) << "drawing still reaches the bitmap";
    outer->Unlock(kKWBitmapLockWrite);
}

TEST_F(ContextBitmap, SyncBoundsFollowsANewSize)
{
    Wrap(4, 4, kKWPixelFormat_R5G6B5);
    ASSERT_TRUE(outer->GetDrawContext());
    // The same bitmap object gets a new size without outer being told.
    ASSERT_TRUE(inner->Destroy());
    ASSERT_TRUE(inner->Create(9, 5, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    // The context ignores a target it already has, so setting inner again would keep the renderer
    // made for 4 x 4; the sync has to bind afresh.
    outer->SyncBounds();
    EXPECT_EQ(outer->GetWidth(), 9u);
    EXPECT_EQ(outer->GetHeight(), 5u);
    EXPECT_TRUE(context->HasTarget());
    EXPECT_TRUE(context->IsExternal());
    KWRect clip;
    context->GetClipRect(clip);
    EXPECT_EQ(cRecordingRenderer::Rect(clip), "0,0,9,5");
    EXPECT_EQ(factory.made, 2) << "a renderer for the bitmap as it is now";
}

TEST_F(ContextBitmap, BlitsCopyAtTheDestinationsSizeTintedByTheSource)
{
    Wrap(4, 2, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cIKWBitmap> source = Bitmap(4, 2, kKWPixelFormat_A8R8G8B8, 0xff00ff00);
    ASSERT_TRUE(outer->Lock(kKWBitmapLockWrite));
    // The source rectangle is twice as wide as the destination, yet the recorded scale stays 1:
    // the copy is cut to columns 1 and 2, not shrunk.
    const KWRect from{0, 0, 4, 2}, to{1, 0, 3, 2};
    EXPECT_TRUE(outer->Blit(source, &from, &to, nullptr));
    outer->Unlock(kKWBitmapLockWrite);
    EXPECT_EQ(factory.last->Calls("source"), tStrings{"source 1 0 1 1"});
    EXPECT_EQ(factory.last->Calls("colors").back(), "colors 0 4 ffffffff 0 0 0")
        << "no tint: opaque white";
    EXPECT_EQ(Picture(*inner, 0xff00ff00), (tStrings{".##.", ".##."}));
}

// A screen made by the service and drawn on before anyone locks it or asks for its context: the
// first fill must reach its pixels and the reads must see them.
TEST_F(ContextBitmap, AFreshBitmapDrawsIntoItsOwnPixelsWithoutALock)
{
    // Ends are exclusive: the line from 0 to 3 runs between the centres 0.5 and 3.5 and covers
    // pixels 0, 1 and 2.
    const struct
    {
        const char* name;
        void (*draw)(cIKWBitmap&);
        tStrings picture;
    } cases[] = {
        {"clear", [](cIKWBitmap& b) { b.Clear(0xf800, nullptr); },
         {"####", "####", "####"}},
        {"fill", [](cIKWBitmap& b) { b.FillRect(0xf800, 1, 1, 3, 2, nullptr); },
         {"....", ".##.", "...."}},
        {"pixel", [](cIKWBitmap& b) { b.SetPixel(3, 2, 0xf800); }, {"....", "....", "...#"}},
        {"line", [](cIKWBitmap& b) { b.DrawLine(0, 0, 3, 0, 0xf800, 1); },
         {"###.", "....", "...."}},
    };
    for (const auto& c : cases)
    {
        Wrap(4, 3, kKWPixelFormat_R5G6B5);
        // Cleared through inner, so that the context is still unbound when the case's own call
        // draws.
        inner->Clear(0, nullptr);
        c.draw(*outer);
        EXPECT_EQ(Picture(*inner, 0xf800), c.picture) << c.name;
        EXPECT_TRUE(context->IsExternal()) << c.name << ": the surface is not held locked";
    }

    Wrap(4, 3, kKWPixelFormat_R5G6B5);
    inner->Clear(0, nullptr);
    inner->SetPixel(2, 1, 0x07e0);
    EXPECT_EQ(outer->GetPixel(2, 1), 0x07e0u) << "a read binds the context as well";
}
