#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/KeyInputs.h"
#include "tests/ui/SoundSystemStandIn.h"

#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/KWWinLineInput.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Every byte 8 pixels wide; each drawn run is noted with its colour.
class cLineFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return lineHeight; }
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 8 * length; }
    Uint32 FitChars(const void*, Uint32 length, Uint32 width, Uint32*) override
    {
        return std::min(length, width / 8);
    }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    bool DrawText(cIKWBitmap*, Sint32 x, Sint32, const void* text, Uint32 length, Uint32 color,
                  Uint32, const KWRect*, KWPoint*) override
    {
        runs.push_back({x, std::string(static_cast<const char*>(text), length), color});
        return true;
    }

    struct sRun
    {
        Sint32 x;
        std::string text;
        Uint32 color;
    };
    Sint32 lineHeight = 16;
    std::vector<sRun> runs;
};

// Keeps the notification codes and the other messages it is sent.
class cLineTarget final : public KWWin
{
public:
    explicit cLineTarget(cIKWWinMgr* manager) : KWWin(manager, manager->GetKeyboardState()) {}
    bool DoWinMsg(const KWWinMsg& msg) override
    {
        if (msg.type == kKWWinMsgNotify)
            codes.push_back(static_cast<Uint32>(msg.word1));
        else
            others.push_back(msg);
        return true;
    }
    Uint32 CountOf(Uint32 code) const
    {
        return static_cast<Uint32>(std::count(codes.begin(), codes.end(), code));
    }
    std::vector<Uint32> codes;
    std::vector<KWWinMsg> others;
};

constexpr Uint32 kLineSoundBase = 200;
constexpr Uint32 kLineInk = 0x00123456;
constexpr Uint32 kLineHilite = 0x00654321;

class LineInput : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        builder->fonts[kKWFontStyleDefault] = font.get();
        cControlDrawWorld::SetUp();
        frameWork.AddSystemService(sounds.get());
        target = new cLineTarget(&manager);
    }
    void TearDown() override
    {
        if (input)
            root->RemoveChild(input.get());
        input.Reset();
        target.Reset();
        frameWork.RemoveSystemService(sounds.get());
        cControlDrawWorld::TearDown();
    }
    void Make(bool editable, const char* text, KWRect area = {10, 10, 90, 30})
    {
        if (input)
            root->RemoveChild(input.get());
        input = new KWWinLineInput(&manager, manager.GetKeyboardState(), editable);
        input->SetArea(area.left, area.top, area.right, area.bottom);
        root->AddChild(input.get());
        input->Init();
        input->SetNotifyTarget(target.get());
        for (Sint32 event = 0; event < 3; ++event)
            input->SetSound(event, kLineSoundBase + Uint32(event));
        input->SetTextC(text);
        target->codes.clear();
    }
    bool Send(const sKeyInput& step)
    {
        return input->DoWinMsg({step.type, step.word, step.flags, 0});
    }
    std::string Text()
    {
        cPXString text;
        input->GetText(text);
        return text.ToChar();
    }
    std::string Sounds()
    {
        std::string events;
        for (const std::string& note : sounds->notes)
            if (note.rfind("create 5 ", 0) == 0)
                events += std::to_string(std::stoul(note.substr(9)) - kLineSoundBase);
        return events;
    }

    cKWRefPtr<cLineFont> font{new cLineFont};
    cKWRefPtr<cSoundSystemStandIn> sounds{new cSoundSystemStandIn};
    cKWRefPtr<cLineTarget> target;
    cKWRefPtr<KWWinLineInput> input;
};

TEST_F(LineInput, KeyAndCharacterSequences)
{
    const struct
    {
        const char* name;
        bool editable;
        Uint32 limit;
        const char* text;
        Uint32 caret;
        Uint32 selection[2];
        std::vector<sKeyInput> steps;
        const char* result;
        Uint32 caretAfter, anchor, end;
        Uint32 changes, returns;
        const char* played;
    } cases[] = {
        {"full line refused",
         true,
         5,
         "abcde",
         5,
         {5, 0},
         {Char('f')},
         "abcde",
         5,
         5,
         5,
         0,
         0,
         "1"},
        {"selection goes first",
         true,
         5,
         "abcde",
         0,
         {2, 2},
         {Char('f')},
         "abfe",
         3,
         3,
         3,
         2,
         0,
         ""},
        {"backspace", true, 0xffffffff, "abc", 3, {3, 0}, {Key(0x08)}, "ab", 2, 2, 2, 1, 0, ""},
        {"backspace at the start",
         true,
         0xffffffff,
         "abc",
         0,
         {0, 0},
         {Key(0x08)},
         "abc",
         0,
         0,
         0,
         0,
         0,
         ""},
        {"delete at the end",
         true,
         0xffffffff,
         "abc",
         3,
         {3, 0},
         {Key(0x2e)},
         "abc",
         3,
         3,
         3,
         0,
         0,
         ""},
        {"shift selection",
         true,
         0xffffffff,
         "abc",
         1,
         {1, 0},
         {Key(0x27, 1), Key(0x27, 1), Key(0x25, 1)},
         "abc",
         2,
         1,
         2,
         0,
         0,
         ""},
        {"two-byte character whole",
         true,
         0xffffffff,
         "a\xc3\xa9",
         3,
         {3, 0},
         {Key(0x25), Key(0x27), Key(0x08)},
         "a",
         1,
         1,
         1,
         1,
         0,
         ""},
        {"return when empty", true, 0xffffffff, "", 0, {0, 0}, {Key(0x0d)}, "", 0, 0, 0, 0, 1, ""},
        {"no return when read-only",
         false,
         0xffffffff,
         "ab",
         0,
         {0, 0},
         {Key(0x0d), Char('x'), Key(0x08)},
         "ab",
         0,
         0,
         0,
         0,
         0,
         ""},
        {"control character",
         true,
         0xffffffff,
         "ab",
         2,
         {2, 0},
         {Char('\t')},
         "ab",
         2,
         2,
         2,
         0,
         0,
         "0"},
        {"home and end",
         true,
         0xffffffff,
         "abc",
         1,
         {1, 0},
         {Key(0x23), Char('d')},
         "abcd",
         4,
         4,
         4,
         1,
         0,
         ""},
        // A cut character at the end never moves anything past the text.
        {"truncated character at the end",
         true,
         0xffffffff,
         "a\xe2\x82",
         1,
         {1, 0},
         {Key(0x27), Key(0x27), Key(0x25), Key(0x2e)},
         "a",
         1,
         1,
         1,
         1,
         0,
         ""},
    };
    for (const auto& c : cases)
    {
        Make(c.editable, c.text);
        input->SetCharLimit(c.limit);
        input->SetCaretPos(c.caret);
        if (c.selection[1])
            input->SetSelection(c.selection[0], c.selection[1]);
        sounds->notes.clear();
        for (const sKeyInput& step : c.steps)
            Send(step);
        Uint32 caret = 0, start = 0;
        Sint32 length = 0;
        input->GetCaretPos(caret);
        input->GetSelection(start, length);
        EXPECT_EQ(Text(), c.result) << c.name;
        EXPECT_EQ(caret, c.caretAfter) << c.name;
        EXPECT_EQ(start, c.anchor) << c.name;
        EXPECT_EQ(Sint64(start) + length, Sint64(c.end)) << c.name;
        EXPECT_EQ(target->CountOf(kKWLineInputChanged), c.changes) << c.name;
        EXPECT_EQ(target->CountOf(kKWLineInputReturn), c.returns) << c.name;
        EXPECT_EQ(Sounds(), c.played) << c.name;
    }
}

TEST_F(LineInput, ALeftwardSelectionHasANegativeLength)
{
    Make(true, "abcd");
    input->SetCaretPos(3);
    Send(Key(0x25, 1));
    Send(Key(0x25, 1));
    Uint32 start = 0;
    Sint32 length = 0;
    input->GetSelection(start, length);
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(length, -2);
}

TEST_F(LineInput, SetTextCutsToTheLimitAndNotifiesOnce)
{
    Make(true, "");
    input->SetCharLimit(4);
    input->SetCaretPos(0);
    const cPXString ten("0123456789");
    EXPECT_TRUE(input->SetText(&ten));
    EXPECT_EQ(Text(), "0123");
    EXPECT_EQ(target->CountOf(kKWLineInputChanged), 1u);
    Uint32 caret = 9;
    input->GetCaretPos(caret);
    EXPECT_EQ(caret, 0u);
    EXPECT_EQ(input->GetFirstVisible(), 0u);
}

TEST_F(LineInput, TabEscapeAndEveryOtherKey)
{
    Make(true, "ab");
    EXPECT_TRUE(Send(Key(0x09, 2)));
    ASSERT_EQ(target->others.size(), 1u);
    EXPECT_EQ(target->others[0].type, kKWWinMsgKeyDown);
    EXPECT_EQ(target->others[0].word1, 0x09u);
    EXPECT_EQ(target->others[0].word2, 2u);
    EXPECT_TRUE(Send(Key(0x70)));
    EXPECT_TRUE(Send(Key(0x26)));
    EXPECT_EQ(target->others.size(), 1u);
}

TEST_F(LineInput, ClicksFindTheNearerBoundary)
{
    Make(true, "abcdef");
    // Gutter 2, 8 pixels a byte.
    const struct
    {
        Sint32 x;
        Uint32 caret;
    } cases[] = {{1, 0}, {2, 0}, {5, 0}, {7, 1}, {13, 1}, {99, 6}};
    for (const auto& c : cases)
    {
        input->OnMouseDownL(c.x, 5, 0);
        input->OnMouseUpL(c.x, 5, 0);
        Uint32 caret = 99;
        input->GetCaretPos(caret);
        EXPECT_EQ(caret, c.caret) << c.x;
    }
    input->OnMouseDownL(9, 5, 0);
    input->OnMouseMove(33, 5, 0);
    input->OnMouseUpL(33, 5, 0);
    Uint32 start = 0;
    Sint32 length = 0;
    input->GetSelection(start, length);
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(length, 3) << "a drag moves only the selection end";
}

TEST_F(LineInput, SizeLimitsFollowStyleGuttersAndFont)
{
    Make(true, "");
    input->SetFontStyle(nullptr);
    KWRect limits{};
    input->GetSizeLimits(limits);
    EXPECT_EQ(limits.left, 6);
    EXPECT_EQ(limits.top, 3);
    EXPECT_EQ(limits.right, 0x7fffffff);
    input->SetArea(0, 0, 2, 2);
    EXPECT_EQ(input->GetWidth(), 6);
    EXPECT_EQ(input->GetHeight(), 3);
    input->SetFontStyle(font.get());
    input->SetStyle(kKWWinLineInputStyleOutline3DEx);
    input->GetSizeLimits(limits);
    EXPECT_EQ(limits.left, 8);
    EXPECT_EQ(limits.top, 20);
    input->SetArea(0, 0, 50, 40);
    EXPECT_EQ(input->GetHeight(), 40) << "larger sizes are kept";
}

TEST_F(LineInput, RefusesStatesIndicesAndEventsOutOfRange)
{
    Make(true, "");
    EXPECT_FALSE(input->SetFontColor(3, 1));
    EXPECT_FALSE(input->SetFontColor(-1, 1));
    Uint32 out = 0;
    EXPECT_FALSE(input->GetFontColor(3, out));
    EXPECT_FALSE(input->SetOutlineColor(4, 1));
    EXPECT_FALSE(input->SetSound(3, 1));
    sounds->notes.clear();
    EXPECT_FALSE(input->PlaySound(3));
    EXPECT_FALSE(input->PlaySound(-1));
    EXPECT_TRUE(sounds->notes.empty());
    input->ResetFontColor(0);
    EXPECT_FALSE(input->GetFontColor(0, out)) << "reset means unset";
    input->SetHiliteFillAlpha(7.0f);
    float alpha = 0;
    input->GetHiliteFillAlpha(alpha);
    EXPECT_EQ(alpha, 1.0f);
}

// Drawing

TEST_F(LineInput, TheHighlightBoxNeedsFullAlpha)
{
    for (const float alpha : {1.0f, 0.5f})
    {
        Make(true, "abcdef");
        input->SetFontColor(0, kLineInk);
        input->SetFontColor(2, kLineHilite);
        input->SetHiliteFillColor(input->MapColor(0, 0, 0xff));
        input->SetHiliteFillAlpha(alpha);
        input->SetSelection(1, 2);
        manager.focus = input.get();
        font->runs.clear();
        system->screen->Clear(0, nullptr);
        Frame();
        // Text from x 12; 'b' and 'c' span 20..36.
        EXPECT_EQ(Pixel(28, 20) == 0x0000ffu, alpha == 1.0f) << alpha;
        ASSERT_EQ(font->runs.size(), 2u) << alpha;
        EXPECT_EQ(font->runs[0].text, "abcdef");
        EXPECT_EQ(font->runs[0].color, kLineInk);
        EXPECT_EQ(font->runs[1].text, "bc");
        EXPECT_EQ(font->runs[1].x, 20);
        EXPECT_EQ(font->runs[1].color, kLineHilite);
    }
    manager.focus = nullptr;
    font->runs.clear();
    input->Invalidate();
    Frame();
    ASSERT_EQ(font->runs.size(), 1u) << "without the focus the selection is plain";
    EXPECT_EQ(font->runs[0].color, kLineInk);
}

TEST_F(LineInput, TheCaretStandsBeforeItsCharacter)
{
    const struct
    {
        Sint32 lineHeight;
        Uint32 x;
    } cases[] = {{16, 12 + 16 - 1}, {24, 12 + 16 - 2}};
    for (const auto& c : cases)
    {
        font->lineHeight = c.lineHeight;
        Make(true, "abcd", {10, 10, 90, 40});
        input->SetFontStyle(font.get());
        input->SetFillColor(0xff, 0xff, 0xff);
        input->SetCaretPos(2);
        manager.focus = input.get();
        system->screen->Clear(0, nullptr);
        Frame();
        EXPECT_EQ(Pixel(c.x, 25), 0u) << c.lineHeight;
        EXPECT_NE(Pixel(c.x - 2, 25), 0u) << c.lineHeight;
    }
}

TEST_F(LineInput, OutlineStylesDrawTheirFrames)
{
    Make(true, "");
    input->SetFilled(false);
    input->SetOutlineColor(0, input->MapColor(0xff, 0, 0));
    input->SetOutlineColor(1, input->MapColor(0, 0xff, 0));
    input->SetOutlineColor(2, input->MapColor(0, 0, 0xff));
    input->SetOutlineColor(3, input->MapColor(0xff, 0xff, 0));
    const struct
    {
        Sint32 style;
        Uint32 topLeft, bottomRight, innerTopLeft;
    } cases[] = {{1, 0xff0000, 0xff0000, 0},
                 {2, 0xff0000, 0x00ff00, 0},
                 {3, 0xff0000, 0x00ff00, 0x0000ff},
                 {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        input->SetStyle(c.style);
        system->screen->Clear(0, nullptr);
        input->Invalidate();
        Frame();
        EXPECT_EQ(Pixel(20, 10), c.topLeft) << c.style;
        EXPECT_EQ(Pixel(20, 29), c.bottomRight) << c.style;
        EXPECT_EQ(Pixel(20, 11), c.innerTopLeft) << c.style;
    }
}

} // namespace
