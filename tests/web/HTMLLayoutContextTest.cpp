#include "web/html/cIKWHTMLInlineItem.h"
#include "web/html/cKWHTMLLayoutContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// One word of a given width: it fits or not, a forced fit takes what is left of the line, and it
// is placed only when its last fit let it on the line. Places are written down as "name@x,y".
class cWordStandIn : public cIKWHTMLInlineItem
{
public:
    // The log is held by reference and shared by the words of a test, so its order is the order of
    // placing across all of them.
    cWordStandIn(std::string name, Sint32 width, Sint32 height, Sint32 alignment,
                 std::vector<std::string>& log)
        : mName(std::move(name)), mWidth(width), mHeight(height), mAlignment(alignment), mLog(log)
    {
    }
    Sint32 GetAlignment() override { return mAlignment; }
    void GetExtent(Sint32& ascent, Sint32& height) override
    {
        // The ascent is two less than the height, so a word 10 high reports 8, a value that a
        // later test checks.
        ascent = mHeight - 2;
        height = mHeight;
    }
    // Returns true when the word is refused. With 100 available, a word of 150 gives true and uses
    // 0; forced, it gives false and uses 100. Each call overwrites mbFits, so Place goes by the
    // latest answer.
    bool Fit(Sint32 available, Sint32& used, bool force) override
    {
        mbFits = mWidth <= available || force;
        used = mWidth <= available ? mWidth : (force ? available : 0);
        return !mbFits;
    }
    bool Place(cKWHTMLLayoutContext& context) override
    {
        if (!mbFits)
            return false;
        // Written before the pen moves, so the log shows the word's left edge. The pen then
        // advances by the full width, even for a word that was forced into less.
        mLog.push_back(mName + "@" + std::to_string(context.penX) + "," +
                       std::to_string(context.penY));
        context.penX += mWidth;
        mbComplete = true;
        return true;
    }
    bool IsComplete() override { return mbComplete; }

private:
    std::string mName;
    Sint32 mWidth;
    Sint32 mHeight;
    Sint32 mAlignment;
    std::vector<std::string>& mLog;
    bool mbFits = false;
    bool mbComplete = false;
};

class HTMLLayoutContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.area = {0, 0, 100, 400};
        context.view = {0, 0, 100, 400};
        context.Reset();
    }
    // The context keeps plain pointers to the words, so the fixture owns them. Each one is
    // allocated separately and stays where it is when the vector grows.
    cWordStandIn* Word(const char* name, Sint32 width, Sint32 height = 10, Sint32 alignment = 0)
    {
        words.push_back(std::make_unique<cWordStandIn>(name, width, height, alignment, log));
        return words.back().get();
    }

    cKWHTMLLayoutContext context;
    std::vector<std::unique_ptr<cWordStandIn>> words;
    std::vector<std::string> log;
};

TEST_F(HTMLLayoutContext, ResetStartsThePenAtTheDocumentOrigin)
{
    context.area = {10, 20, 110, 220};
    context.view = {30, 5, 130, 205};
    context.lineHeight = 7;
    context.pending.push_back(Word("kept", 1));
    context.Reset();
    // The origin is the area's corner minus the view's: 10 - 30 = -20 across and 20 - 5 = 15 down.
    // The right edge is 110 - 30 = 80.
    EXPECT_EQ(context.left, -20);
    EXPECT_EQ(context.indent, -20);
    EXPECT_EQ(context.penX, -20);
    EXPECT_EQ(context.penY, 15);
    EXPECT_EQ(context.right, 80);
    EXPECT_EQ(context.lineHeight, 0);
    // Reset clears the line's measurements but leaves waiting items in place.
    EXPECT_EQ(context.pending.size(), 1u);

    Sint32 cx = 0, cy = 0;
    // Going to the canvas adds the origin: 30 - 20 = 10 and 5 + 15 = 20.
    context.ToCanvas(30, 5, cx, cy);
    EXPECT_EQ(cx, 10);
    EXPECT_EQ(cy, 20);
    const KWRect canvas = context.RectToCanvas({30, 5, 40, 15});
    EXPECT_TRUE(KWRectEquals(canvas, KWRect{10, 20, 20, 30}));
    EXPECT_TRUE(KWRectEquals(context.RectToDocument(canvas), KWRect{30, 5, 40, 15}));
    // The pen's start is document x 0 on the first line and after a line break alike.
    EXPECT_EQ(context.RectToDocument({context.penX, context.penY, 0, 0}).left, 0);
    context.Advance(10);
    EXPECT_EQ(context.RectToDocument({context.left, context.penY, 0, 0}).left, 0);
}

TEST_F(HTMLLayoutContext, VisibilityIsStrictOverlapWithTheView)
{
    // The view runs from 100 to 200 down and from 0 to 300 across. A rectangle ending at 100 only
    // touches it and is not visible, while one ending at 101 is. The last case has no width, yet
    // counts as visible because it lies strictly inside.
    context.view = {0, 100, 300, 200};
    struct sCase
    {
        KWRect rect;
        bool visible;
    } const cases[] = {
        {{0, 50, 10, 100}, false},  {{0, 50, 10, 101}, true},      {{0, 199, 10, 300}, true},
        {{0, 200, 10, 300}, false}, {{300, 150, 310, 160}, false}, {{299, 150, 310, 160}, true},
        {{5, 150, 5, 160}, true},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(context.IsVisible(c.rect), c.visible) << c.rect.left << "," << c.rect.top;
}

TEST_F(HTMLLayoutContext, LinesWaitUntilFullAndBreakBeforeAWordThatDoesNotFit)
{
    context.AddInlineItem(Word("a", 60));
    EXPECT_TRUE(log.empty());
    // 60 + 50 exceeds the 100 available, so a is placed and b waits for the next line. The pen
    // still drops by 12, b's height, because the refused word has already raised the height of the
    // line it was tried on.
    context.AddInlineItem(Word("b", 50, 12));
    EXPECT_EQ(log, (std::vector<std::string>{"a@0,0"}));
    EXPECT_EQ(context.penY, 12);
    context.FlushLine(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0,0", "b@0,12"}));
    EXPECT_TRUE(context.pending.empty());
    // Nothing pending: a flush does not advance.
    context.FlushLine(true);
    EXPECT_EQ(context.penY, 24);
}

TEST_F(HTMLLayoutContext, AWordWiderThanTheLineIsForcedOnlyWhenFirstAndNoFloatNarrows)
{
    context.AddInlineItem(Word("wide", 150));
    context.FlushLine(true);
    EXPECT_EQ(log, (std::vector<std::string>{"wide@0,0"}));

    // Beside a left float the line moves down until the float expires.
    log.clear();
    // The float leaves 100 - 50 = 50 for a word of 80. It would fit a full line, so it is not
    // forced; the pen goes from 10 to the float's end at 40.
    context.PushLeftFloat(50, context.penY + 30);
    context.AddInlineItem(Word("word", 80));
    EXPECT_EQ(context.left, 0);
    EXPECT_EQ(context.penY, 40);
    context.FlushLine(true);
    EXPECT_EQ(log, (std::vector<std::string>{"word@0,40"}));
    EXPECT_TRUE(context.leftStack.empty());
}

TEST_F(HTMLLayoutContext, AlignmentPlacesTheLinesFreeSpace)
{
    struct sCase
    {
        Sint32 alignment;
        Sint32 width;
        const char* placed;
    } const cases[] = {
        {0, 93, "w@0,0"}, {1, 93, "w@3,0"}, {2, 93, "w@7,0"}, {1, 100, "w@0,0"}, {5, 93, "w@0,0"},
    };
    // A width of 93 leaves 7 free: alignment 1 puts half of it, rounded down to 3, before the
    // word, and alignment 2 all 7. The value 5 behaves like 0.
    for (const sCase& c : cases)
    {
        log.clear();
        // Each flush moves the pen down, so without this the later cases would not start at y 0.
        context.Reset();
        context.AddInlineItem(Word("w", c.width, 10, c.alignment));
        context.FlushLine(true);
        EXPECT_EQ(log, (std::vector<std::string>{c.placed})) << c.alignment;
    }
}

TEST_F(HTMLLayoutContext, AnotherAlignmentEndsThePendingLine)
{
    context.AddInlineItem(Word("left", 10, 10, 0));
    context.AddInlineItem(Word("right", 10, 10, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"left@0,0"}));
    context.FlushLine(true);
    EXPECT_EQ(log, (std::vector<std::string>{"left@0,0", "right@90,10"}));
}

TEST_F(HTMLLayoutContext, FloatsExpireWhereThePenPassesThem)
{
    context.PushLeftFloat(40, 20);
    context.PushMargin(60);
    // The pen passes the float's end at 20, but only the top of the stack is looked at, and there
    // the plain margin lies.
    context.Advance(30);
    // The plain margin on top keeps the float's entry.
    EXPECT_EQ(context.left, 60);
    EXPECT_EQ(context.leftStack.size(), 2u);
    context.PopMargin();
    EXPECT_EQ(context.left, 40);
    // PopMargin uncovers the float without testing its end. Even an advance of zero makes the
    // check and drops it.
    context.Advance(0);
    EXPECT_EQ(context.left, 0);
    EXPECT_TRUE(context.leftStack.empty());

    context.PushRightFloat(70, 40);
    // The pen goes from 30 to 39, one short of the float's end. The next step reaches 40 exactly,
    // and that is enough to end it.
    context.Advance(9);
    EXPECT_EQ(context.right, 70);
    context.Advance(1);
    EXPECT_EQ(context.right, 100);
    EXPECT_TRUE(context.rightStack.empty());

    // A cell's margins never expire.
    context.PushRightFloat(50, kHTMLMarginForever);
    context.Advance(1000);
    EXPECT_EQ(context.right, 50);
    context.PopMargin();
    EXPECT_EQ(context.left, 0);
}

TEST_F(HTMLLayoutContext, IndentToPenWrapsLaterLinesAfterTheMarker)
{
    context.PushMargin(20);
    // The pen is set to the new margin by hand, so the marker starts at 20.
    context.penX = context.left;
    context.AddInlineItem(Word("marker", 25));
    // Places the waiting marker, which takes the pen to 20 + 25 = 45, and makes that the indent.
    // The line is not ended: its height and ascent stay, so the text follows on the same line.
    context.SetIndentToPen();
    EXPECT_EQ(context.indent, 45);
    EXPECT_EQ(context.lineHeight, 10);
    EXPECT_EQ(context.lineAscent, 8);
    context.AddInlineItem(Word("text", 50));
    // The text ends at 95, leaving 5 for a word of 30, which therefore wraps to the indent at 45
    // and not to the margin at 20.
    context.AddInlineItem(Word("more", 30));
    context.FlushLine(true);
    EXPECT_EQ(log, (std::vector<std::string>{"marker@20,0", "text@45,0", "more@45,10"}));
    // Popping the margin also takes back the indent that the marker had set.
    context.PopMargin();
    EXPECT_EQ(context.left, 0);
    EXPECT_EQ(context.indent, 0);
}

} // namespace
