/*
 * Checks the 2D draw context at three depths: the state it keeps, the calls it sends to its
 * renderer, and the pixels that come out. With a recording renderer, a test reads the log to see
 * which primitives were offered and what they were turned into when refused; without one, it reads
 * the target bitmap. Setting a target makes the renderer, so Record has to come before it. State
 * such as clip, origin and line width is held by the context and passed on as it changes.
 */
#include "gfx/2d/cIKW2DDrawContext.h"
#include "tests/gfx/DrawTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

class DrawContext : public cDrawTest
{
protected:
    // A context on a fresh target whose renderer records; the log starts empty.
    cKWRefPtr<cKW2DDrawContext> Recorded(Uint32 width = 8, Uint32 height = 8,
                                         eRecordedAnswers answers = eRecordedAnswers::kSoftware)
    {
        // Recording must be on before Context binds the target, since that is when the renderer is
        // made. Binding writes entries of its own, so the log is emptied last.
        Record(answers);
        target = Bitmap(width, height, kKWPixelFormat_A8R8G8B8);
        cKWRefPtr<cKW2DDrawContext> context = Context(target);
        factory.last->log.clear();
        return context;
    }
    // The primitives offered and the spans handed over, in order.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> drawn;
        // rfind with position 0 tests for a prefix. Clip, colour and state entries are left out,
        // so tests can compare the drawing alone.
        for (const std::string& entry : factory.last->log)
            if (entry.rfind("prim", 0) == 0 || entry.rfind("spans", 0) == 0)
                drawn.push_back(entry);
        return drawn;
    }
    std::string LastClip() const
    {
        // The last entry is the clip in force at the renderer. An empty string means none was sent
        // since the log was cleared.
        const std::vector<std::string> clips = factory.last->Calls("clip");
        return clips.empty() ? "" : clips.back();
    }

    // Kept as a member so that a test can hand the same bitmap to the context again.
    cKWRefPtr<cIKWBitmap> target;
};

using tStrings = std::vector<std::string>;

} // namespace

TEST_F(DrawContext, WithoutATargetNothingIsDrawnAndStateIsKept)
{
    cKWRefPtr<cKW2DDrawContext> context(new cKW2DDrawContext);
    EXPECT_FALSE(context->HasTarget());
    EXPECT_EQ(context->GetRenderer(), nullptr);
    // Kept by the context until a renderer exists. The entry expected below then lists start 0,
    // count 4 and the four colours, with this one third.
    context->SetColor(2, 0xff123456);
    context->SetColor(7, 0xffffffff);
    context->FillRect({0, 0, 4, 4});
    context->DrawLine(0, 0, 3, 3);
    context->DrawBitmap(Bitmap(2, 2, kKWPixelFormat_A8R8G8B8), {0, 0, 2, 2}, {0, 0, 2, 2});
    // External access can begin without a target, but setting one resets it, as checked below.
    context->BeginExternal();
    EXPECT_TRUE(context->IsExternal());
    KWSurfaceDesc desc;
    EXPECT_FALSE(context->GetTargetDesc(desc, true));

    Record();
    target = Bitmap(4, 4, kKWPixelFormat_A8R8G8B8);
    context->SetTarget(target);
    EXPECT_FALSE(context->IsExternal()) << "a new target starts outside external access";
    EXPECT_EQ(factory.last->Calls("colors"), tStrings{"colors 0 4 0 0 ff123456 0"})
        << "colours set before the target reach its renderer; index 7 is no colour";
}

TEST_F(DrawContext, TheOriginMovesDrawingAndTruncatesTowardsZero)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded(8, 8, eRecordedAnswers::kAll);
    context->SetOrigin({5.7f, 3.2f});
    KWPoint origin;
    context->GetOrigin(origin);
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, 3);
    // Drawing keeps the fraction that GetOrigin drops: the point's centre 0.5,0.5 plus 5.7,3.2
    // lands on 6.2,3.7.
    context->DrawPoint(0, 0);
    EXPECT_EQ(Drawn(), tStrings{"prim 0 6.2,3.7"});

    // Rounding down would give -2 and -1 here; cutting towards zero gives -1 and 0.
    context->SetOrigin({-1.5f, -0.5f});
    context->GetOrigin(origin);
    EXPECT_EQ(origin.x, -1);
    EXPECT_EQ(origin.y, 0);
}

TEST_F(DrawContext, ClipsNarrowAndTheStateStackRestoresThem)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded(10, 10);
    KWRect clip;
    context->PopState();
    context->PopRenderState();
    context->GetClipRect(clip);
    EXPECT_EQ(cRecordingRenderer::Rect(clip), "0,0,10,10") << "pops on empty stacks do nothing";

    context->PushState();
    // Clips move by the whole part 2,1, not by 2.9. The first rectangle becomes 2,1,7,6, the
    // second 5,3,11,10, and their overlap is 5,3,7,6.
    context->SetOrigin({2.9f, 1.0f});
    context->ClipToRect({0, 0, 5, 5});
    context->ClipToRect({3, 2, 9, 9});
    context->GetClipRect(clip);
    EXPECT_EQ(cRecordingRenderer::Rect(clip), "5,3,7,6") << "each rectangle moved by the whole origin";
    EXPECT_EQ(LastClip(), "clip 5,3,7,6");
    EXPECT_EQ(context->GetStateDepth(), 1);

    context->PopState();
    context->GetClipRect(clip);
    EXPECT_EQ(cRecordingRenderer::Rect(clip), "0,0,10,10");
    // The pop has to send the old clip to the renderer as well, or drawing would still be cut to
    // the narrow one.
    EXPECT_EQ(LastClip(), "clip 0,0,10,10");
    KWPoint origin;
    context->GetOrigin(origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(context->GetStateDepth(), 0);
}

TEST_F(DrawContext, RenderStateReachesTheRendererOnlyWhenItChanges)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded();
    // These are the values a new context starts with, so setting them sends nothing.
    context->SetBlendMode(0);
    context->SetModulate(false);
    context->SetAntialias(false);
    EXPECT_TRUE(factory.last->log.empty());

    context->PushRenderState();
    context->SetBlendMode(2);
    context->SetModulate(true);
    context->SetAntialias(true);
    context->SetLineWidth(3.0f);
    context->PopRenderState();
    // The push leaves no entry. The pop sends just the four values that differ from the saved
    // ones, in its own order and not that of the setters.
    EXPECT_EQ(factory.last->log,
              (tStrings{"blend 2", "modulate on", "antialias on", "width 3", "antialias off",
                        "modulate off", "blend 0", "width 1"}));
}

TEST_F(DrawContext, LineWidthsAreNeverNegativeAndWholeWidthsAtLeastOne)
{
    // Aliased lines that the renderer does not know become quads of the whole width.
    const struct
    {
        float width;
        const char* stored;
        const char* quad;
    } cases[] = {
        {-3.0f, "width 0", "prim 7 0,0 0,1 11,1 11,0"},
        {2.7f, "width 2.7", "prim 7 0,-0.5 0,1.5 11,1.5 11,-0.5"},
        {0.5f, "width 0.5", "prim 7 0,0 0,1 11,1 11,0"},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cKW2DDrawContext> context = Recorded(16, 16, eRecordedAnswers::kNone);
        context->SetLineWidth(c.width);
        context->DrawLine(0, 0, 10, 0);
        EXPECT_EQ(factory.last->Calls("width"), tStrings{c.stored}) << c.width;
        const tStrings quads = factory.last->Calls("prim 7");
        ASSERT_FALSE(quads.empty()) << c.width;
        EXPECT_EQ(quads.front(), c.quad) << c.width;
    }
}

TEST_F(DrawContext, SourcesCutTheClipUnlessTiledAndARefusedSourceLeavesNone)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded(10, 10);
    cKWRefPtr<cIKWBitmap> source = Bitmap(4, 3, kKWPixelFormat_A8R8G8B8);
    // At scale 1 the 4 x 3 source placed at 2,1 covers 2,1 to 6,4, which lies inside the target
    // and so becomes the clip.
    context->SetSource(source, 2, 1, 1, 1);
    EXPECT_EQ(LastClip(), "clip 2,1,6,4") << "the clip is cut to what the source covers";
    context->SetTileRect({0, 0, 2, 2});
    EXPECT_EQ(LastClip(), "clip 0,0,10,10") << "a tiled source covers everything";
    context->ClearTileRect();
    EXPECT_EQ(LastClip(), "clip 2,1,6,4");
    context->ClearSource();
    EXPECT_EQ(LastClip(), "clip 0,0,10,10");

    // This is the renderer the context is using, so its next SetSource is refused.
    factory.last->refusesSources = true;
    // Narrowed first, so that a clip left alone can be told from one reset to the whole target.
    context->ClipToRect({1, 1, 9, 9});
    context->SetSource(source, 2, 1, 1, 1);
    EXPECT_EQ(LastClip(), "clip 1,1,9,9") << "a refused source leaves the clip as it was";
    context->SetColor(0xffffffff);
    context->FillRect({0, 0, 10, 10});
    EXPECT_EQ(Drawn().back(), "spans 1:1-9 2:1-9 3:1-9 4:1-9 5:1-9 6:1-9 7:1-9 8:1-9")
        << "and no source cut";
}

TEST_F(DrawContext, DrawBitmapScalesByTheTwoSizes)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded(32, 32);
    cKWRefPtr<cIKWBitmap> source = Bitmap(16, 16, kKWPixelFormat_A8R8G8B8);
    // The scale is destination size over source size: 20 / 10 in both directions, placed at 4,6.
    // The next two calls have a zero width, once in the source and once in the destination, and
    // must add no entry.
    context->DrawBitmap(source, {0, 0, 10, 10}, {4, 6, 24, 26});
    context->DrawBitmap(source, {0, 0, 0, 10}, {4, 6, 24, 26});
    context->DrawBitmap(source, {0, 0, 10, 10}, {4, 6, 4, 26});
    EXPECT_EQ(factory.last->Calls("source"), tStrings{"source 4 6 2 2"})
        << "empty rectangles draw nothing";
    EXPECT_EQ(factory.last->Calls("no source").size(), 1u) << "the source is cleared after";
}

// A part of the source further in than its top-left corner lands on the destination's corner
// at any scale.
TEST_F(DrawContext, AScaledPartOfASourceStartsAtThatPart)
{
    cKWRefPtr<cIKWBitmap> source = Bitmap(4, 1, kKWPixelFormat_A8R8G8B8);
    // Each pixel holds its column plus one in the low byte, so a result tells which column it came
    // from.
    for (Uint32 x = 0; x < 4; ++x)
        source->SetPixel(x, 0, 0xff000000 | (x + 1));
    cKWRefPtr<cIKWBitmap> out = Bitmap(4, 2, kKWPixelFormat_A8R8G8B8);
    cKWRefPtr<cKW2DDrawContext> context = Context(out);
    // The scale is 2, so destination x reads source column 2 + x / 2: columns 2, 2, 3, 3, which
    // hold 3, 3, 4, 4. The single source row fills both destination rows, and row 1 is the one
    // read.
    context->DrawBitmap(source, {2, 0, 4, 1}, {0, 0, 4, 2});
    std::vector<Uint32> row;
    for (Uint32 x = 0; x < 4; ++x)
        row.push_back(out->GetPixel(x, 1) & 0xff);
    EXPECT_EQ(row, (std::vector<Uint32>{3, 3, 4, 4}));
}

TEST_F(DrawContext, SettingTheSameTargetChangesNothingAndNullReleasesTheRenderer)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded();
    context->SetOrigin({3, 3});
    // Setting the target it already has keeps the renderer, the origin and an empty log.
    context->SetTarget(target);
    EXPECT_EQ(factory.made, 1);
    EXPECT_TRUE(factory.last->log.empty());
    KWPoint origin;
    context->GetOrigin(origin);
    EXPECT_EQ(origin.x, 3);

    // Held here so that the log and the reference count can be read after the context has let go.
    cKWRefPtr<cRecordingRenderer> renderer = factory.last;
    context->SetTarget(nullptr);
    EXPECT_FALSE(context->HasTarget());
    EXPECT_EQ(context->GetRenderer(), nullptr);
    EXPECT_EQ(renderer->log, tStrings{"release target"});
    EXPECT_EQ(renderer->refs, 2u) << "held only here and by the factory";
}

TEST_F(DrawContext, ExternalAccessNestsAndLocksAgainAtTheEnd)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded();
    context->EndExternal();
    EXPECT_TRUE(factory.last->log.empty()) << "an end without a begin does nothing";
    context->BeginExternal();
    context->BeginExternal();
    EXPECT_TRUE(context->IsExternal());
    context->EndExternal();
    EXPECT_TRUE(context->IsExternal());
    context->EndExternal();
    EXPECT_FALSE(context->IsExternal());
    // Each begin flushes and unlocks, the nested one too, but just the last end locks again.
    EXPECT_EQ(factory.last->log, (tStrings{"flush", "unlock", "flush", "unlock", "lock"}));
}

TEST_F(DrawContext, ThePipelineConvertsWhatTheRendererDoesNotDraw)
{
    using ePoints = std::vector<KWPoint2f>;
    // The first entry is the shape as offered. If the renderer refuses it, the converted form
    // follows: another primitive, offered in turn, or spans. Quad corners a b c d become triangles
    // a b c and a c d, and a polygon fans out from its first point. A type that cannot be
    // converted further is dropped after the offer, as are shapes outside the clip and lines
    // without length.
    const struct
    {
        const char* name;
        eRecordedAnswers answers;
        bool antialias;
        Uint32 type;
        ePoints points;
        // A span reads row:start-end with the end exclusive, so 1:1-4 is pixels 1 to 3 of row 1.
        // Spans keep the order of their shapes and are not sorted by row.
        tStrings drawn;
    } cases[] = {
        {"a renderer that draws everything", eRecordedAnswers::kAll, false,
         kKWPrimitive_FilledEllipses, {{1, 1}, {5, 3}}, {"prim 5 1,1 5,3"}},
        {"an aliased rectangle", eRecordedAnswers::kSoftware, false, kKWPrimitive_Rects,
         {{0, 0}, {3, 2}}, {"prim 3 0,0 3,2", "spans 0:0-3 1:0-3"}},
        {"an antialiased rectangle", eRecordedAnswers::kSoftware, true, kKWPrimitive_Rects,
         {{0, 0}, {3, 2}}, {"prim 3 0,0 3,2", "prim 7 0,0 0,2 3,2 3,0"}},
        {"an aliased point", eRecordedAnswers::kSoftware, false, kKWPrimitive_Points,
         {{4.5f, 4.5f}}, {"prim 0 4.5,4.5", "prim 3 4,4 5,5", "spans 4:4-5"}},
        {"an antialiased line of no length", eRecordedAnswers::kSoftware, true,
         kKWPrimitive_Lines, {{2, 2}, {2, 2}}, {"prim 1 2,2 2,2"}},
        {"triangles of no known type", eRecordedAnswers::kNone, true, kKWPrimitive_Triangles,
         {{0, 0}, {0, 4}, {4, 4}}, {"prim 6 0,0 0,4 4,4"}},
        {"spans outside the clip", eRecordedAnswers::kSoftware, false, kKWPrimitive_Rects,
         {{20, 20}, {30, 30}}, {"prim 3 20,20 30,30"}},
        {"an aliased quad", eRecordedAnswers::kSoftware, false, kKWPrimitive_Quads,
         {{1, 1}, {1, 3}, {4, 3}, {4, 1}}, {"prim 7 1,1 1,3 4,3 4,1", "spans 1:1-4 2:1-4"}},
        {"two aliased quads in one handing over", eRecordedAnswers::kSoftware, false,
         kKWPrimitive_Quads, {{1, 1}, {1, 3}, {4, 3}, {4, 1}, {5, 0}, {5, 1}, {7, 1}, {7, 0}},
         {"prim 7 1,1 1,3 4,3 4,1 5,0 5,1 7,1 7,0", "spans 1:1-4 2:1-4 0:5-7"}},
        {"a quad as triangles", eRecordedAnswers::kNone, true, kKWPrimitive_Quads,
         {{1, 1}, {1, 3}, {4, 3}, {4, 1}},
         {"prim 7 1,1 1,3 4,3 4,1", "prim 6 1,1 1,3 4,3 1,1 4,3 4,1"}},
        {"a polygon as a fan", eRecordedAnswers::kNone, true, kKWPrimitive_Polygon,
         {{0, 0}, {0, 2}, {2, 2}, {2, 0}},
         {"prim 8 0,0 0,2 2,2 2,0", "prim 6 0,0 0,2 2,2 0,0 2,2 2,0"}},
        {"an aliased horizontal line", eRecordedAnswers::kSoftware, false, kKWPrimitive_Lines,
         {{0.5f, 0.5f}, {5.5f, 0.5f}},
         {"prim 1 0.5,0.5 5.5,0.5", "spans 0:0-1 0:1-2 0:2-3 0:3-4 0:4-5"}},
        {"an unknown type", eRecordedAnswers::kNone, false, 9, {{0, 0}, {1, 1}},
         {"prim 9 0,0 1,1"}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cKW2DDrawContext> context = Recorded(8, 8, c.answers);
        context->SetAntialias(c.antialias);
        // Cleared a second time, because switching antialiasing on writes an entry.
        factory.last->log.clear();
        // The count is of points, not shapes: a rectangle takes two, a pair of quads eight.
        context->DrawPrimitivesAbsolute(c.type, c.points.data(),
                                        static_cast<Sint32>(c.points.size()));
        EXPECT_EQ(Drawn(), c.drawn) << c.name;
    }
}

TEST_F(DrawContext, AnEllipseOutlineBecomesFourCurvesWithoutAntialiasing)
{
    cKWRefPtr<cKW2DDrawContext> context = Recorded(16, 16);
    const KWPoint2f corners[] = {{2, 2}, {10, 6}};
    context->DrawPrimitivesAbsolute(kKWPrimitive_Ellipses, corners, 2);
    const tStrings drawn = Drawn();
    // Fatal, because the entries are indexed below. They are the offered ellipse, its curves and
    // the spans.
    ASSERT_EQ(drawn.size(), 3u);
    // The box from 2,2 to 10,6 has its centre at 6,4, so the first curve starts at the rightmost
    // point 10,4. The remaining coordinates are not compared.
    EXPECT_EQ(drawn[1].rfind("prim 2 10,4 10,", 0), 0u) << drawn[1];
    EXPECT_EQ(factory.last->Calls("prim 2").size(), 1u) << "all four curves in one call";
    EXPECT_EQ(drawn[2].rfind("spans", 0), 0u);
}

// The whole road: context, pipeline and span renderer onto memory bitmaps.
TEST_F(DrawContext, ShapesReachThePixelsOfBothFormats)
{
    const struct
    {
        Uint32 code;
        Uint32 red;
    } formats[] = {{kKWPixelFormat_R5G6B5, 0xf800}, {kKWPixelFormat_A8R8G8B8, 0xffff0000}};
    for (const auto& f : formats)
    {
        cKWRefPtr<cIKWBitmap> rect = Bitmap(6, 4, f.code);
        cKWRefPtr<cKW2DDrawContext> context = Context(rect);
        // Set once for all four pictures: the colour outlives a change of target.
        context->SetColor(0xffff0000);
        context->FillRect({1, 1, 4, 3});
        EXPECT_EQ(Picture(*rect, f.red), (tStrings{"......", ".###..", ".###..", "......"}))
            << f.code;

        cKWRefPtr<cIKWBitmap> ellipse = Bitmap(6, 4, f.code);
        context->SetTarget(ellipse);
        // The centre of the corner pixel, 0.5,0.5, lies outside the ellipse (0.69 + 0.56 is above
        // 1), while that of its neighbour 1.5,0.5 lies inside (0.25 + 0.56).
        context->FillEllipse(0, 0, 6, 4);
        EXPECT_EQ(Picture(*ellipse, f.red), (tStrings{".####.", "######", "######", ".####."}))
            << f.code;

        cKWRefPtr<cIKWBitmap> line = Bitmap(6, 4, f.code);
        context->SetTarget(line);
        context->SetOrigin({1, 0});
        // Moved by the origin, the line goes from pixel 1,1 to 4,2. It covers 1,1 then 2,1 then
        // 3,2, and the end pixel is left out.
        context->DrawLine(0, 1, 3, 2);
        EXPECT_EQ(Picture(*line, f.red), (tStrings{"......", ".##...", "...#..", "......"}))
            << f.code;

        cKWRefPtr<cIKWBitmap> smooth = Bitmap(6, 4, f.code);
        // The new target also resets the origin: with the earlier 1,0 still in force, the
        // rectangle would land on columns 3 and 4 instead of 2 and 3.
        context->SetTarget(smooth);
        context->SetAntialias(true);
        // The edges lie on whole pixels, so antialiasing leaves no partly covered ones and the
        // picture holds pure red.
        context->FillRect({2, 0, 4, 4});
        context->SetAntialias(false);
        EXPECT_EQ(Picture(*smooth, f.red), (tStrings{"..##..", "..##..", "..##..", "..##.."}))
            << f.code;
    }
}
