#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/SoundSystemStandIn.h"

#include "audio/cISndEventService.h"
#include "framework/KWTickMessage.h"
#include "framework/cIKWWinMsgTarget.h"
#include "framework/cKWSystemService.h"
#include "framework/cKWTickMessageServer.h"
#include "gfx/2d/cKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/window/KWWinMsg.h"
#include "ui/winmgr/KWToolTipRequest.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Ink and paper share no byte, so swapped colours show up in a comparison.
constexpr Uint32 kBtnInk = 0x00112233;
constexpr Uint32 kBtnPaper = 0x00ddeeff;

// Every character 7 wide, lines 14 high, wrapping at whole characters; the narrowest width for a
// height is noted so that tests can tell it was asked.
class cBtnFont final : public cCountedFontStandIn
{
public:
    Sint32 GetLineHeight() override { return 14; }
    Uint32 GetColor() override { return kBtnInk; }
    Uint32 GetBackColor() override { return kBtnPaper; }
    void GetTextExtent(const void*, Uint32 length, KWRect& out) override
    {
        // Only the length counts, the characters are not read: "Four" measures 28 x 14. The
        // expected positions and sizes further down are worked out from this.
        out = {0, 0, Sint32(7 * length), 14};
    }
    Uint32 CountLines(const void*, Uint32 length, Uint32 width) override
    {
        // A width below 7 still takes one character a line, which also keeps the division below
        // from dividing by zero. For 12 characters in 60 pixels it gives 8 a line, rounded up to 2
        // lines.
        const Uint32 perLine = width / 7 ? width / 7 : 1;
        return (length + perLine - 1) / perLine;
    }
    Uint32 GetWidthForHeight(const void*, Uint32 length, Uint32 height) override
    {
        askedHeight = height;
        // The reverse of CountLines: a height of 28 allows 2 lines, 12 characters then need 6 on
        // each, and the answer is 42. A height below 14 counts as one line.
        const Uint32 lines = height / 14 ? height / 14 : 1;
        return 7 * ((length + lines - 1) / lines);
    }
    bool BeginDraw(cIKWBitmap*) override { return true; }
    bool EndDraw(cIKWBitmap*) override { return true; }
    bool DrawText(cIKWBitmap*, Sint32 x, Sint32 y, const void*, Uint32, Uint32 color, Uint32 back,
                  const KWRect*, KWPoint*) override
    {
        // Only the origin and the colours are kept and nothing is painted, so captions do not
        // disturb the pixels that tests read.
        draws.push_back({x, y, color, back});
        return true;
    }
    bool DrawTextInRect(cIKWBitmap*, const KWRect* area, const void*, Uint32, Uint32, Uint32 color,
                        Uint32 back, const KWRect*, KWPoint*) override
    {
        // Here the recorded point is the corner of the area, not the place where aligned text
        // would begin.
        draws.push_back({area->left, area->top, color, back});
        return true;
    }

    struct sDraw
    {
        Sint32 x, y;
        Uint32 color, back;
    };
    // Stays 0 until a width for a height has been asked.
    Uint32 askedHeight = 0;
    std::vector<sDraw> draws;
};

// The tooltip: notes each show and hide and gives every shown tip the next id.
class cBtnToolTip final : public cIKWWinMsgTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constants because the object is a plain member of the fixture and is not
    // deleted through Release.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    bool DoMessage(KWTickMessage* record) override
    {
        if (record->type == kKWToolTipMsgShow)
        {
            // The first data word is a pointer to the request for a show, but the tip's id itself
            // for a hide.
            auto* request = reinterpret_cast<KWToolTipRequest*>(record->data1);
            shown.push_back(*request);
            // The id is written into the sender's own request, which is how the button learns it.
            // The copy in shown was taken before that.
            request->tipID = ++lastId;
        }
        else
            hidden.push_back(static_cast<Uint32>(record->data1));
        return true;
    }
    std::vector<KWToolTipRequest> shown;
    std::vector<Uint32> hidden;
    // The first tip shown gets 41, the second 42.
    Uint32 lastId = 40;
};

// An image of four (or eight) frames side by side, frame k filled with 0x100000 * (k + 1), and a
// distinct colour in each frame's top-left pixel.
cKWRefPtr<cKWBitmap> FrameStrip(Uint32 frames, Uint32 frameWidth, Uint32 frameHeight)
{
    cKWRefPtr<cKWBitmap> image(new cKWBitmap);
    image->Create(frames * frameWidth, frameHeight, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    image->Lock(kKWBitmapLockWrite);
    // In a strip with frames 20 wide, x = 45 falls in frame 2 and gets 0x300000. The colour of a
    // pixel thus tells which frame was drawn.
    for (Uint32 y = 0; y < frameHeight; ++y)
        for (Uint32 x = 0; x < frames * frameWidth; ++x)
            image->SetPixel(x, y, 0xff000000 | (0x100000 * (x / frameWidth + 1)));
    image->Unlock(kKWBitmapLockWrite);
    return image;
}

// A button under the draw world's root, with the fixed-advance font as the builder's default,
// a recording sound system and a tooltip behind the tick message server.
class Button : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        // The font goes in before the base class sets up, so that it is there for whatever asks
        // the builder for its default.
        builder->fonts[kKWFontStyleDefault] = font.get();
        cControlDrawWorld::SetUp();
        frameWork.AddSystemService(sounds.get());
        frameWork.AddSystemService(ticks.get());
        ticks->AddTarget(&tip, kKWToolTipMsgShow);
        ticks->AddTarget(&tip, kKWToolTipMsgHide);
        // Made after the services are registered but not yet put in the tree; a test does that
        // itself, mostly through Place.
        button = new KWWinBtn(&manager, manager.GetKeyboardState());
        part = button->GetBtnInterface();
    }
    void TearDown() override
    {
        // The button goes first, while the services and the manager it may still call are there.
        // The tip is then taken off the server before both of them end.
        button.Reset();
        ticks->RemoveTarget(&tip, kKWToolTipMsgShow);
        ticks->RemoveTarget(&tip, kKWToolTipMsgHide);
        frameWork.RemoveSystemService(ticks.get());
        frameWork.RemoveSystemService(sounds.get());
        cControlDrawWorld::TearDown();
    }
    void Place(Sint32 left, Sint32 top, Sint32 right, Sint32 bottom)
    {
        button->SetArea(left, top, right, bottom);
        root->AddChild(button.get());
        // The target and the id are what TakeNotes checks in every notification.
        button->SetNotifyTarget(root.get());
        button->SetID(77);
    }
    // The notifications posted so far, as "code value", and the queue emptied.
    std::vector<std::string> TakeNotes()
    {
        std::vector<std::string> notes;
        for (const auto& [window, msg] : manager.posted)
        {
            // Messages for other windows or of other types are passed over, yet they are dropped
            // with the rest when the queue is cleared.
            if (msg.type != kKWWinMsgNotify || window != root.get())
                continue;
            // A code without a name appears as "?" and so fails the comparison instead of
            // vanishing.
            const char* name = "?";
            switch (msg.word1)
            {
                case kKWWinBtnMsgClicked:
                    name = "clicked";
                    break;
                case kKWWinBtnMsgRightClicked:
                    name = "right";
                    break;
                case kKWWinBtnMsgCheckChanged:
                    name = "check";
                    break;
                case kKWWinBtnMsgPressChanged:
                    name = "press";
                    break;
                case kKWWinBtnMsgHiliteChanged:
                    name = "hilite";
                    break;
            }
            EXPECT_EQ(msg.word2, 77u);
            // word3 carries the new state, so "check 1" means that the button has become checked.
            notes.push_back(std::string(name) + " " + std::to_string(msg.word3));
        }
        manager.posted.clear();
        return notes;
    }
    void Send(Uint32 type, Sint32 x = 0, Sint32 y = 0)
    {
        KWWinMsg msg{type, static_cast<Uint32>(x), static_cast<Uint32>(y), 0};
        if (type == kKWWinMsgMouseEnter || type == kKWWinMsgMouseLeave)
            msg.word1 = 0;
        button->DoWinMsg(msg);
    }

    cKWRefPtr<cBtnFont> font{new cBtnFont};
    cKWRefPtr<cSoundSystemStandIn> sounds{new cSoundSystemStandIn};
    cKWRefPtr<cKWTickMessageServer> ticks{new cKWTickMessageServer()};
    cBtnToolTip tip;
    cKWRefPtr<KWWinBtn> button;
    cIKWWinBtn* part = nullptr;
};

TEST_F(Button, StartsUnsetAndInitMakesAStandardButtonFromTheBuilder)
{
    cKWRefPtr<cKWBitmap> image = FrameStrip(4, 20, 20);
    builder->builderImages[kKWImageButton] = image.get();
    builder->defaultSounds[0] = 0x51;
    builder->defaultSounds[2] = 0x53;
    // Chosen before Init, to show that the builder's sounds fill in only what has not been set.
    part->SetSound(kKWWinBtnSoundRelease, 0x99);
    button->SetArea(0, 0, 100, 20);
    EXPECT_EQ(part->GetStyle(), kKWWinBtnStyleUnset);
    EXPECT_TRUE(part->GetBtnFlag(0x6a0));
    EXPECT_FALSE(part->GetBtnFlag(~0x6a0u));
    EXPECT_FALSE(button->GetFlag(kKWWinFlagSortable));
    Uint32 color = 0;
    // GetColor fails for a slot that has no colour yet; 0 would be a valid colour.
    EXPECT_FALSE(part->GetColor(0, color));

    // Measuring the caption before Init borrows the builder's font; Init still takes its colours.
    part->SetCaption(cPXString("OK"));
    EXPECT_TRUE(part->GetBtnFlag(kKWWinBtnFlagShowCaption));
    // Two characters of 7.
    EXPECT_EQ(button->GetCaptionWidth(), 14);
    EXPECT_FALSE(part->GetColor(0, color));
    // Entering the tree runs Init, which takes the standard style and the builder's image.
    root->AddChild(button.get());
    EXPECT_EQ(part->GetStyle(), kKWWinBtnStyleStandard);
    cIKWBitmap* held = nullptr;
    part->GetImage(held);
    EXPECT_EQ(held, image.get());
    KWRect frame{};
    part->GetFrameRect(frame);
    // The strip is 80 wide and a standard button divides it into four frames.
    EXPECT_EQ(frame.right, 20);
    EXPECT_EQ(frame.bottom, 20);
    // The font fills the colour slots still unset; sounds already chosen stay.
    ASSERT_TRUE(part->GetColor(0, color));
    EXPECT_EQ(color, kBtnInk);
    ASSERT_TRUE(part->GetColor(5, color));
    EXPECT_EQ(color, kBtnPaper);
    EXPECT_EQ(part->GetSound(0), 0x51u);
    EXPECT_EQ(part->GetSound(1), 0x99u);
    EXPECT_EQ(part->GetSound(2), 0x53u);

    part->SetCaption(cPXString(""));
    // The flag follows the text: a caption turned it on above, and an empty one turns it off.
    EXPECT_FALSE(part->GetBtnFlag(kKWWinBtnFlagShowCaption));
}

TEST_F(Button, RefusesStylesAndIndexesOutOfRangeWithoutChange)
{
    button->SetArea(0, 0, 40, 20);
    cKWRefPtr<cKWBitmap> image = FrameStrip(8, 10, 10);
    // Unset is a starting state only and cannot be chosen, even with a usable image.
    EXPECT_FALSE(part->SetStyle(kKWWinBtnStyleUnset, image.get(), nullptr));
    EXPECT_EQ(part->GetStyle(), kKWWinBtnStyleUnset);
    EXPECT_FALSE(part->SetStyle(5, image.get(), nullptr));
    cIKWBitmap* held = nullptr;
    part->GetImage(held);
    // The refused calls have not taken the image either.
    EXPECT_EQ(held, nullptr);
    // No image and no rect: image-less, and false.
    EXPECT_FALSE(part->SetStyle(kKWWinBtnStyleToggle, nullptr, nullptr));

    part->SetBtnFlag(kKWWinBtnFlagShiftCaption, true);
    EXPECT_TRUE(part->SetStyle(kKWWinBtnStyleRadioCheck, image.get(), nullptr));
    // Becoming a check box drops the shifting of the caption.
    EXPECT_FALSE(part->GetBtnFlag(kKWWinBtnFlagShiftCaption));
    // A check box divides its strip by eight: 80 / 8 = 10.
    EXPECT_EQ(part->GetFrameWidth(), 10);

    // A label ignores the image and rect it is given.
    cKWRefPtr<cKWBitmap> other = FrameStrip(4, 5, 5);
    EXPECT_TRUE(part->SetStyle(kKWWinBtnStyleLabel, other.get(), nullptr));
    part->GetImage(held);
    EXPECT_EQ(held, image.get());

    Uint32 native = 0;
    Uint8 r = 1, g = 2, b = 3;
    // Colour slots run from 0 to 5, sounds and tip colours from 0 to 2, so each of these calls is
    // just past the end or far beyond it.
    EXPECT_FALSE(part->SetColor(6, 0x123456));
    EXPECT_FALSE(part->GetColor(6, native));
    EXPECT_FALSE(part->SetColorRGB(100, 0x123456));
    EXPECT_FALSE(part->SetSound(3, 0x42));
    EXPECT_EQ(part->GetSound(3), 0u);
    EXPECT_FALSE(part->SetTipColor(3, 9, 9, 9));
    EXPECT_FALSE(part->GetTipColor(3, r, g, b));
    // A refused read leaves its outputs as they were.
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(part->GetTipColor(1, r, g, b));
    EXPECT_EQ((Uint32(r) << 16) | (Uint32(g) << 8) | b, 0xffffe0u);

    // An inverted area gives a width of 0.
    button->SetArea(50, 5, 10, 30);
    // 10 - 50 would be -40, and the width is held at 0. The height is not affected.
    EXPECT_EQ(button->GetWidth(), 0);
    EXPECT_EQ(button->GetHeight(), 25);
}

TEST_F(Button, StateFramesFollowTheTables)
{
    struct Case
    {
        const char* name;
        Uint32 style;
        Uint32 flags;
        bool disabled;
        // The blink count also carries the phase: an odd count such as 3 or -1 is lit, an even one
        // is not.
        Sint32 blink;
        // With four frames, 0 is disabled, 1 idle, 2 pressed or checked and 3 hovered or lit. The
        // cases also show the precedence: disabled beats pressed, checked beats hover on a toggle,
        // and a lit blink beats pressed.
        Sint32 frame;
    };
    const Case cases[] = {
        {"standard idle", kKWWinBtnStyleStandard, 0, false, 0, 1},
        {"standard pressed", kKWWinBtnStyleStandard, kKWWinBtnFlagPressed, false, 0, 2},
        {"standard hover", kKWWinBtnStyleStandard, kKWWinBtnFlagHilited, false, 0, 3},
        {"standard disabled", kKWWinBtnStyleStandard, kKWWinBtnFlagPressed, true, 0, 0},
        {"standard checked ignored", kKWWinBtnStyleStandard, kKWWinBtnFlagToggle, false, 0, 1},
        {"toggle checked hover", kKWWinBtnStyleToggle, kKWWinBtnFlagToggle | kKWWinBtnFlagHilited,
         false, 0, 2},
        {"toggle unchecked hover", kKWWinBtnStyleToggle, kKWWinBtnFlagHilited, false, 0, 3},
        {"toggle blink lit", kKWWinBtnStyleToggle, kKWWinBtnFlagPressed, false, 3, 3},
        {"check checked", kKWWinBtnStyleRadioCheck, kKWWinBtnFlagToggle, false, 0, 0},
        {"check checked disabled", kKWWinBtnStyleRadioCheck, kKWWinBtnFlagToggle, true, 0, 6},
        {"check unchecked pressed", kKWWinBtnStyleRadioCheck, kKWWinBtnFlagPressed, false, 0, 5},
        {"check unchecked blink lit", kKWWinBtnStyleRadioCheck, 0, false, -1, 3},
        {"check checked hover", kKWWinBtnStyleRadioCheck,
         kKWWinBtnFlagToggle | kKWWinBtnFlagHilited, false, 0, 2},
        {"check unchecked disabled", kKWWinBtnStyleRadioCheck, 0, true, 0, 7},
    };
    Place(0, 0, 100, 20);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Uint32 frames = c.style == kKWWinBtnStyleRadioCheck ? 8 : 4;
        cKWRefPtr<cKWBitmap> image = FrameStrip(frames, 10, 10);
        // One button serves all cases, so the state left by the case before is cleared first.
        part->SetBtnFlag(0x3001, false);
        part->SetBtnFlag(c.flags, true);
        // The qualified name calls the base class's function directly, past any override in the
        // button.
        button->KWWin::SetFlag(kKWWinFlagEnabled, !c.disabled);
        button->Blink(c.blink, 0);
        ASSERT_TRUE(part->SetStyle(c.style, image.get(), nullptr));
        // The offset is in pixels: with frames 10 wide, frame 3 begins at 30.
        EXPECT_EQ(button->GetFrameX(), 10 * c.frame);
    }
    // A count of 0 ends the blinking before the fixture is taken down.
    button->Blink(0, 0);
}

TEST_F(Button, DrawsTheFrameAsANineGridOrUnscaled)
{
    cKWRefPtr<cKWBitmap> image = FrameStrip(4, 20, 20);
    Place(0, 0, 100, 20);
    part->SetStyle(kKWWinBtnStyleStandard, image.get(), nullptr);
    part->SetCaption(cPXString("Go"));
    part->SetFont(font.get());
    // Without autosize the window keeps its 100 pixels, so the frame has to be spread over them.
    part->SetBtnFlag(kKWWinBtnFlagAutoSize, false);
    Frame();
    // Frame 1 over the whole width: its colour reaches the right edge.
    EXPECT_EQ(Pixel(0, 0), 0x200000u);
    EXPECT_EQ(Pixel(99, 19), 0x200000u);
    EXPECT_EQ(Pixel(50, 10), 0x200000u);
    // The caption centred in the window, in the normal colours.
    ASSERT_FALSE(font->draws.empty());
    // 43 across and 3 down.
    EXPECT_EQ(font->draws.back().x, (100 - 14) / 2);
    EXPECT_EQ(font->draws.back().y, (20 - 14) / 2);
    EXPECT_EQ(font->draws.back().color, kBtnInk);

    // Autosize without a caption: the frame unscaled at the corner.
    system->screen->Clear(0, nullptr);
    part->SetBtnFlag(kKWWinBtnFlagAutoSize, true);
    part->SetCaption(cPXString(""));
    // Hovering selects frame 3, whose colour 0x400000 differs from the frame drawn before.
    Send(kKWWinMsgMouseEnter);
    Frame();
    EXPECT_EQ(Pixel(5, 5), 0x400000u);
    // The frame is 20 wide, so x = 30 stays as cleared.
    EXPECT_EQ(Pixel(30, 5), 0u);
}

TEST_F(Button, AnImagelessButtonDrawsABevelSunkenWhilePressed)
{
    Place(0, 0, 30, 20);
    // The builder has been given no image here, so Init leaves the button without one.
    button->Init();
    Frame();
    EXPECT_EQ(Pixel(10, 10), 0xc0c0c0u);
    // Light at the top left and dark at the bottom right make it look raised; the press below
    // swaps the two.
    EXPECT_EQ(Pixel(0, 0), 0xf8f8f8u);
    EXPECT_EQ(Pixel(29, 19), 0x888888u);
    Send(kKWWinMsgLButtonDown, 5, 5);
    Frame();
    EXPECT_EQ(Pixel(0, 0), 0x888888u);
    EXPECT_EQ(Pixel(29, 19), 0xf8f8f8u);
    // Hilited: a white frame one pixel in.
    Send(kKWWinMsgLButtonUp, 50, 50);
    // The release at (50, 50) was outside the 30 x 20 button, so the press ended there and the
    // hover starts from a raised button.
    Send(kKWWinMsgMouseEnter);
    Frame();
    EXPECT_EQ(Pixel(1, 1), 0xffffffu);
    EXPECT_EQ(Pixel(10, 10), 0xc0c0c0u);
    // No fill: nothing drawn.
    system->screen->Clear(0, nullptr);
    part->SetBtnFlag(kKWWinBtnFlagNoFill, true);
    // The screen was cleared behind the button's back, so it has to be asked to draw again.
    button->Invalidate();
    Frame();
    EXPECT_EQ(Pixel(10, 10), 0u);
}

// A check box without a picture draws a white box of its own, framed dark, with a dark tick in
// it while it is checked and none while it is not; its caption stands beside the box, on the
// box's right or, aligned left, with the box at the far right.
TEST_F(Button, AnImagelessCheckBoxDrawsItsBoxWithATickWhileChecked)
{
    Place(0, 0, 120, 20);
    part->SetCaption(cPXString("Four"));
    part->SetStyle(kKWWinBtnStyleRadioCheck, nullptr, nullptr);
    part->SetAlign(0);
    button->Init();
    // The box: 13 square, from the left gutter (0), middled in the 20 rows: rows 3 to 15.
    const auto tickPixels = [&]
    {
        // Only the inside is scanned, columns 1 to 11 and rows 4 to 14, because the dark frame
        // would be counted too.
        int dark = 0;
        for (Sint32 y = 4; y < 15; ++y)
            for (Sint32 x = 1; x < 12; ++x)
                dark += (Pixel(x, y) & 0xff) < 0x80;
        return dark;
    };
    // The third round shows that a tick is removed again, not merely absent at the start.
    for (const bool checked : {false, true, false})
    {
        SCOPED_TRACE(checked ? "checked" : "unchecked");
        part->SetBtnFlag(kKWWinBtnFlagToggle, checked);
        button->Invalidate();
        Frame();
        EXPECT_EQ(Pixel(0, 9), 0x202020u) << "the box's frame";
        EXPECT_EQ(Pixel(12, 9), 0x202020u);
        EXPECT_EQ(Pixel(10, 12), 0xffffffu) << "its inside, clear of the tick";
        if (checked)
            EXPECT_GT(tickPixels(), 12) << "a tick";
        else
            EXPECT_EQ(tickPixels(), 0) << "no tick";
    }
    // 13 for the box and 4 for the gap.
    EXPECT_GE(button->GetCaptionX(), 13 + 4) << "the caption beside the box";
    // Made a check box after a plain button's style, keeping its (missing) picture, alike.
    part->SetStyle(kKWWinBtnStyleStandard, nullptr, nullptr);
    part->SetStyleKeepImage(kKWWinBtnStyleRadioCheck);
    // Positions are worked out by the layout, so it is run again before they are read.
    EXPECT_TRUE(button->UpdateLayout(120, 20));
    EXPECT_GE(button->GetCaptionX(), 13 + 4) << "beside the box again";
    // Aligned left, the caption keeps the left and the box goes to the right.
    part->SetAlign(1);
    EXPECT_TRUE(button->UpdateLayout(120, 20));
    EXPECT_EQ(button->GetCaptionX(), 0);
    button->Invalidate();
    Frame();
    // The box now takes columns 107 to 119.
    EXPECT_EQ(Pixel(119, 9), 0x202020u) << "the box's right edge at the far right";
    // Its size hint holds the box, the gap and the caption: 13 + 4 + 28.
    KWRect hints{};
    part->GetSizeHints(hints);
    // In a size hint left and top are the least width and height, not a position.
    EXPECT_EQ(hints.left, 13 + 4 + 28);
    // The caption's 14 rows outdo the 13 of the box.
    EXPECT_EQ(hints.top, 14);
}

// A switch without a picture (a toggle button) that is on shows a dark tick beside its caption
// on its fill, and none while it is off: its bevel is not all that tells the two apart. Its
// caption stands clear of the tick either way.
TEST_F(Button, AnImagelessSwitchShowsATickWhileOn)
{
    Place(0, 0, 160, 24);
    part->SetCaption(cPXString("Show tips"));
    part->SetStyle(kKWWinBtnStyleToggle, nullptr, nullptr);
    part->SetAlign(0);
    button->Init();
    const auto tickPixels = [&]
    {
        int dark = 0;
        for (Sint32 y = 6; y < 18; ++y)
            for (Sint32 x = 2; x < 12; ++x)
                dark += (Pixel(x, y) & 0xff) < 0x60;
        return dark;
    };
    for (const bool on : {false, true, false})
    {
        SCOPED_TRACE(on ? "on" : "off");
        part->SetBtnFlag(kKWWinBtnFlagToggle, on);
        button->Invalidate();
        Frame();
        if (on)
            EXPECT_GT(tickPixels(), 12) << "a tick";
        else
            EXPECT_EQ(tickPixels(), 0) << "no tick";
    }
    // The loop ends with the switch off, so the room for the tick is kept even when none is drawn.
    EXPECT_GE(button->GetCaptionX(), 13 + 4) << "the caption clear of the tick";
}

TEST_F(Button, PlacesTheCaptionAndCheckBoxByAlignment)
{
    struct Case
    {
        const char* name;
        Uint32 style;
        // 0 centres, 1 aligns left and 2 aligns right; 5 is no alignment.
        Uint32 align;
        bool result;
        // For check boxes the image is middled at (30 - 16) / 2 = 7 and sits at 0, or at 120 - 16
        // = 104 when the caption is aligned left. A standard caption centres at 2 + 88 / 2 = 46,
        // ends at the right gutter when aligned right, and stands at (30 - 14) / 2 = 8 from the
        // top.
        Sint32 captionX, captionY, imageX, imageY;
    };
    // 120 x 30, gutters 2, a 16 x 16 frame and a caption 28 x 14 ("Four").
    const Case cases[] = {
        {"check centre", kKWWinBtnStyleRadioCheck, 0, true, 2 + 16 + 0, 2, 0, 7},
        {"check right", kKWWinBtnStyleRadioCheck, 2, true, 18, 2, 0, 7},
        {"check left", kKWWinBtnStyleRadioCheck, 1, true, 2, 2, 104, 7},
        {"standard centre", kKWWinBtnStyleStandard, 0, true, 2 + (118 - 28 - 2) / 2, 8, 0, 0},
        {"standard right", kKWWinBtnStyleStandard, 2, true, 118 - 28, 8, 0, 0},
        {"standard out of range", kKWWinBtnStyleStandard, 5, true, 0, 0, 0, 0},
    };
    Place(0, 0, 120, 30);
    part->SetGuttersSymmetric(2, 2);
    part->SetCaption(cPXString("Four"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cKWBitmap> image =
            FrameStrip(c.style == kKWWinBtnStyleRadioCheck ? 8 : 4, 16, 16);
        // Centred first, so that the alignment of the case before plays no part in the change of
        // style.
        part->SetAlign(0);
        part->SetStyle(c.style, image.get(), nullptr);
        part->SetAlign(c.align);
        EXPECT_EQ(button->UpdateLayout(120, 30), c.result);
        EXPECT_EQ(button->GetCaptionX(), c.captionX);
        EXPECT_EQ(button->GetCaptionY(), c.captionY);
        EXPECT_EQ(button->GetImageX(), c.imageX);
        EXPECT_EQ(button->GetImageY(), c.imageY);
    }
    // A check box with an alignment out of range keeps its positions and says so.
    cKWRefPtr<cKWBitmap> box = FrameStrip(8, 16, 16);
    // The left-aligned positions are established first; the failing layout must then leave 104 and
    // 2 standing.
    part->SetAlign(1);
    part->SetStyle(kKWWinBtnStyleRadioCheck, box.get(), nullptr);
    part->SetAlign(5);
    EXPECT_FALSE(button->UpdateLayout(120, 30));
    EXPECT_EQ(button->GetImageX(), 104);
    EXPECT_EQ(button->GetCaptionX(), 2);
}

TEST_F(Button, WrapsMeasuresAndHintsItsSize)
{
    Place(0, 0, 60, 40);
    part->SetCaption(cPXString("abcdefghijkl"));
    part->SetBtnFlag(kKWWinBtnFlagWrapCaption, true);
    // 12 characters in 60 pixels: 8 a line, two lines.
    EXPECT_EQ(button->GetCaptionHeight(), 28);
    // The height of the wrapped caption is found first and then used to ask for its narrowest
    // width.
    EXPECT_EQ(font->askedHeight, 28u);
    // Two lines of 6 characters, narrower than the 60 pixels available.
    EXPECT_EQ(button->GetCaptionWidth(), 42);

    part->SetBtnFlag(kKWWinBtnFlagWrapCaption, false);
    // The order is left, top, right, bottom, as the sums below show.
    part->SetGutters(3, 4, 5, 6);
    part->SetStyle(kKWWinBtnStyleLabel, nullptr, nullptr);
    KWRect hints{};
    part->GetSizeHints(hints);
    EXPECT_EQ(hints.left, 3 + 84 + 5);
    EXPECT_EQ(hints.top, 4 + 14 + 6);
    // Right and bottom of a hint are the largest size, and the greatest Sint32 means no limit.
    EXPECT_EQ(hints.right, 0x7fffffff);
    // The button takes the least size from its hint: 92 x 24.
    part->AutoSize();
    EXPECT_EQ(button->GetWidth(), 92);
    EXPECT_EQ(button->GetHeight(), 24);

    // A check box without a caption is held to its frame.
    cKWRefPtr<cKWBitmap> image = FrameStrip(8, 16, 12);
    part->SetStyle(kKWWinBtnStyleRadioCheck, image.get(), nullptr);
    part->SetCaption(cPXString(""));
    part->GetSizeHints(hints);
    // Least and largest size are the same here, so the button cannot be stretched away from its 16
    // x 12 frame.
    EXPECT_EQ(hints.left, 16);
    EXPECT_EQ(hints.top, 12);
    EXPECT_EQ(hints.right, 16);
    EXPECT_EQ(hints.bottom, 12);
}

TEST_F(Button, GuttersWiderThanTheWindowDrawNoCaption)
{
    Place(0, 0, 20, 20);
    part->SetGutters(200, 200, 200, 200);
    part->SetCaption(cPXString("Hi"));
    // Autosize would let the window follow its gutters; without it 20 pixels face 400 of gutter
    // and no room is left for text.
    part->SetBtnFlag(kKWWinBtnFlagAutoSize, false);
    button->Init();
    Frame();
    EXPECT_TRUE(font->draws.empty());
}

TEST_F(Button, MouseAndKeySequencesPostTheirNotifications)
{
    struct Case
    {
        const char* name;
        Uint32 flags;
        std::vector<KWWinMsg> input;
        // The order is part of the check. A plain click releases, changes the check and then
        // reports the click, while a trigger on down does the last two before the release.
        std::vector<std::string> notes;
        bool checked;
    };
    const auto at = [](Uint32 type, Sint32 x, Sint32 y) {
        // The point travels as unsigned words. As the case names tell, 7 and 10 are left down and
        // up, 8 and 11 right down and up, and 13 is a move.
        return KWWinMsg{type, static_cast<Uint32>(x), static_cast<Uint32>(y), 0};
    };
    const Case cases[] = {
        {"click",
         0,
         {at(7, 5, 5), at(10, 5, 5)},
         {"press 1", "press 0", "check 1", "clicked 1"},
         true},
        {"press, move out, release outside",
         0,
         {{kKWWinMsgMouseEnter}, at(7, 5, 5), {kKWWinMsgMouseLeave}, at(13, 90, 5), at(10, 90, 5)},
         {"hilite 1", "press 1", "hilite 0", "press 0"},
         false},
        {"trigger on down",
         kKWWinBtnFlagTriggerOnDown,
         {at(7, 5, 5), at(10, 5, 5)},
         {"press 1", "check 1", "clicked 1", "press 0"},
         true},
        {"right click reported",
         0,
         {at(8, 5, 5), at(11, 5, 5)},
         {"press 1", "press 0", "right 0"},
         false},
        {"right click toggles with 0x800",
         kKWWinBtnFlagRightClicks,
         {at(8, 5, 5), at(11, 5, 5)},
         {"press 1", "press 0", "check 1", "clicked 1"},
         true},
        {"left on down with 0x800 does not click",
         kKWWinBtnFlagRightClicks | kKWWinBtnFlagTriggerOnDown,
         {at(7, 5, 5), at(10, 5, 5)},
         {"press 1", "press 0"},
         false},
        {"return clicks alone", 0, {{kKWWinMsgKeyDown, 0x0d}}, {"clicked 0"}, false},
        {"space with key repeat",
         0,
         {{kKWWinMsgKeyDown, 0x20}, {kKWWinMsgKeyDown, 0x20}, {kKWWinMsgKeyUp, 0x20}},
         {"press 1", "press 0", "check 1", "clicked 1"},
         true},
    };
    Place(0, 0, 40, 20);
    button->Init();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Besides the options this clears the check mark that an earlier case may have left, so
        // each case starts unchecked.
        part->SetBtnFlag(0xfff, false);
        part->SetBtnFlag(c.flags, true);
        // Drops whatever changing the flags may have posted, leaving only the notes of the input.
        TakeNotes();
        for (const KWWinMsg& msg : c.input)
            button->DoWinMsg(msg);
        EXPECT_EQ(TakeNotes(), c.notes);
        EXPECT_EQ(part->IsChecked(), c.checked);
        // However a sequence ends, even with a release outside, the mouse must not stay captured.
        EXPECT_EQ(manager.GetCapture(), nullptr);
    }
}

TEST_F(Button, OtherKeysGoToTheNotifyTargetAndCaptureLossEndsThePress)
{
    Place(0, 0, 40, 20);
    button->Init();
    log.clear();
    button->DoWinMsg({kKWWinMsgKeyDown, 'A', 0});
    button->DoWinMsg({kKWWinMsgKeyUp, 'A', 0});
    // The button keeps return and space for itself and passes other keys on; 'A' is logged as 65.
    EXPECT_EQ(log, (std::vector<std::string>{"root:keydown 65", "root:keyup 65"}));

    Send(kKWWinMsgLButtonDown, 5, 5);
    // Another window takes the capture in the middle of a press. The button gives up the press
    // there and then, so the release that follows is not a click.
    manager.SetCapture(root.get());
    Send(kKWWinMsgLButtonUp, 5, 5);
    EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"press 1", "press 0"}));
    EXPECT_FALSE(part->IsChecked());

    // Several bits at once change the flags and post nothing.
    part->SetBtnFlag(0x1001, true);
    EXPECT_TRUE(part->GetBtnFlag(0x1000));
    EXPECT_TRUE(part->IsChecked());
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(Button, PlaysItsSoundsThroughTheSoundSystem)
{
    Place(0, 0, 40, 20);
    part->SetSound(kKWWinBtnSoundPress, 0x11);
    part->SetSound(kKWWinBtnSoundClick, 0x33);
    button->Init();
    Send(kKWWinMsgLButtonDown, 5, 5);
    Send(kKWWinMsgLButtonUp, 5, 5);
    // The numbers are decimal: 0x11 is 17 and 0x33 is 51. The release sound was left unset and
    // adds no entry between them.
    EXPECT_EQ(sounds->notes,
              (std::vector<std::string>{"create 1 17", "play", "create 1 51", "play"}));
}

TEST_F(Button, AsksTheTooltipOnEnterAndWithdrawsItOnLeave)
{
    Place(10, 20, 50, 40);
    button->Init();
    Send(kKWWinMsgMouseEnter);
    // Without a tip text there is nothing to ask for.
    EXPECT_TRUE(tip.shown.empty());
    Send(kKWWinMsgMouseLeave);

    part->SetTipText(cPXString("Demolish"));
    EXPECT_TRUE(part->GetBtnFlag(kKWWinBtnFlagTips));
    part->SetTipFlags(0x01000000);
    Send(kKWWinMsgMouseEnter);
    ASSERT_EQ(tip.shown.size(), 1u);
    // The two low bits were not passed to SetTipFlags. They come from the button's own no-delay
    // and no-timeout flags, which are on until they are cleared below.
    EXPECT_EQ(tip.shown[0].flags, 0x01000003u);
    EXPECT_EQ(tip.shown[0].left, 10);
    EXPECT_EQ(tip.shown[0].bottom, 40);
    EXPECT_EQ(tip.shown[0].colors[1], 0xffffe0u);
    EXPECT_EQ(button->GetTipID(), 41u);
    // Emptied so that only the hide caused by leaving is compared.
    tip.hidden.clear();
    Send(kKWWinMsgMouseLeave);
    EXPECT_EQ(tip.hidden, (std::vector<Uint32>{41}));

    // "tipsdelay" and "tipstimeout" on, anchored at the offsets.
    part->SetBtnFlag(kKWWinBtnFlagNoTipDelay | kKWWinBtnFlagNoTipTimeOut, false);
    part->SetTipFlags(kKWToolTipAtPoint);
    part->SetTipOffsets(10, -5);
    Send(kKWWinMsgMouseEnter);
    ASSERT_EQ(tip.shown.size(), 2u);
    EXPECT_EQ(tip.shown[1].flags, kKWToolTipAtPoint);
    // The anchor is the window's corner moved by the offsets, 10 + 10 and 20 - 5. Left equals
    // right and top equals bottom because it is a point.
    EXPECT_EQ(tip.shown[1].left, 20);
    EXPECT_EQ(tip.shown[1].right, 20);
    EXPECT_EQ(tip.shown[1].top, 15);
    EXPECT_EQ(tip.shown[1].bottom, 15);

    // An empty tip switches the tips off and withdraws the showing one.
    tip.hidden.clear();
    part->SetTipText(cPXString(""));
    EXPECT_FALSE(part->GetBtnFlag(kKWWinBtnFlagTips));
    // The mouse has not left since the second show, so tip 42 is the one still up.
    EXPECT_EQ(tip.hidden, (std::vector<Uint32>{42}));
}

TEST_F(Button, BlinkTicksChangeThePhaseUntilTheCountRunsOut)
{
    cKWRefPtr<cKWBitmap> image = FrameStrip(4, 10, 10);
    Place(0, 0, 10, 10);
    part->SetStyle(kKWWinBtnStyleStandard, image.get(), nullptr);
    button->Init();
    // Endless blinking alternates lit (3) and unlit (1) on every tick.
    button->Blink(-1, 250);
    // The first entry is taken before any tick, hence five frames for four ticks.
    std::vector<Sint32> frames{button->GetFrameX() / 10};
    for (int tick = 0; tick < 4; ++tick)
    {
        // The ticks are delivered by hand, so the period of 250 does not make the test wait.
        button->DoWinMsg({kKWWinBtnMsgBlinkTick});
        frames.push_back(button->GetFrameX() / 10);
    }
    // The first tick after Blink leaves the phase as it is; the alternation starts with the
    // second.
    EXPECT_EQ(frames, (std::vector<Sint32>{3, 3, 1, 3, 1}));
    // A count of 2 shows 2, 2, 1, 0 and then stays unlit.
    button->Blink(2, 250);
    frames = {button->GetFrameX() / 10};
    for (int tick = 0; tick < 4; ++tick)
    {
        button->DoWinMsg({kKWWinBtnMsgBlinkTick});
        frames.push_back(button->GetFrameX() / 10);
    }
    // Of the counts 2, 2, 1, 0, 0 only the 1 is odd, so the button lights up once and then rests
    // on its idle frame.
    EXPECT_EQ(frames, (std::vector<Sint32>{1, 1, 3, 1, 1}));
}

} // namespace
