/*
 * Checks what a pie menu paints and that it works under the real window manager. PieMenuDraw opens
 * a menu on a small screen, forces a highlight and renders a frame. Drawn() then turns the texts
 * noted by the font into strings, and At() builds the expected ones from the menu's item
 * rectangles, so one comparison covers order, position and colour. A renderer can take over
 * measuring, drawing and text offsets, and it notes the calls that follow each part. PieMenuModal
 * instead sends mouse input through the manager while TrackPopup is inside its modal run, and
 * compares the answer and the owner's notifications.
 */
#include "tests/ui/PieMenuSupport.h"
#include "tests/ui/ValueControlSupport.h"
#include "tests/ui/WinMgrSupport.h"

#include "ui/controls/KWWinPieMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Hooks that measure item 2 as 30 x 20, draw item 1 themselves and move item 0's text.
class cTestPieRenderer final : public cIKWWinPieMenuRenderer
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return ++refCount; }
    // Counts without freeing anything, because the renderer lives on the test's stack. The count
    // left at the end shows whether the menu gave its reference back.
    Uint32 Release() override { return --refCount; }
    bool MeasureItem(cIKWWinPieMenu*, Sint32 index, const sKWPieMenuItem*, KWRect* out) override
    {
        // False leaves the measuring to the menu, so the other items keep the size of their text.
        if (index != 2)
            return false;
        *out = {0, 0, 30, 20};
        return true;
    }
    bool MeasureCaption(cIKWWinPieMenu*, const cIKWString*, KWRect*) override { return false; }
    bool DrawItem(cIKWWinPieMenu*, Sint32 index, const cIKWString*, Sint32, Sint32, Sint32, Sint32,
                  Uint32, Uint32) override
    {
        // True tells the menu that the item is drawn already, so the text of item 1 never reaches
        // the font.
        return index == 1;
    }
    void GetItemTextOffset(cIKWWinPieMenu*, Sint32 index, const sKWPieMenuItem*, Sint32* dx,
                           Sint32* dy) override
    {
        // Replaces the default offset of 3, 3 and does not add to it. Items left alone here keep
        // the default.
        if (index == 0)
            *dx = 5, *dy = 1;
    }
    void AfterItem(cIKWWinPieMenu*, Sint32 index, const cIKWString*, Sint32, Sint32, Sint32, Sint32,
                   Uint32, Uint32) override
    {
        after.push_back("item " + std::to_string(index));
    }
    bool DrawCaption(cIKWWinPieMenu*, const cIKWString*, Sint32, Sint32, Sint32, Sint32, Uint32,
                     Uint32) override
    {
        return false;
    }
    void GetCaptionTextOffset(cIKWWinPieMenu*, const void*, Sint32*, Sint32*) override {}
    void AfterCaption(cIKWWinPieMenu*, const cIKWString*, Sint32, Sint32, Sint32, Sint32, Uint32,
                      Uint32) override
    {
        after.push_back("caption");
    }

    Uint32 refCount = 1;
    std::vector<std::string> after;
};

// Four small items drawn on the 120 x 60 screen: the menu is 72 x 60 at (24, 0).
class PieMenuDraw : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        menu = new KWWinPieMenu(&manager, manager.GetKeyboardState());
        part = menu->GetMenuInterface();
        part->SetFont(&font);
        // Two-byte labels make items of 22 x 16. With a margin of 4 and a distance of 10 the menu
        // is 2 x (4 + 22 + 10) = 72 wide and 2 x (4 + 16 + 10) = 60 high.
        part->SetItemDistances(10, 5);
        for (const char* text : {"i0", "i1", "i2", "i3"})
            part->AddItem(text, nullptr);
        root->AddChild(menu.get());
    }
    void TearDown() override
    {
        // The menu leaves the root and is released before the base class takes down the world it
        // was drawn in.
        root->RemoveChild(menu.get());
        menu.Reset();
        cControlDrawWorld::TearDown();
    }
    void Open(bool clickMode)
    {
        part->Popup(60, 30, clickMode, 1);
        // Set after Popup, since opening sends a highlight of its own.
        part->SetHighlight(2, false);
        menu->Invalidate();
        // Forgets earlier texts, so that Drawn() tells of the coming frame alone.
        font.drawn.clear();
        Frame();
    }
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> out;
        for (const auto& d : font.drawn)
            out.push_back(d.text + " " + std::to_string(d.x) + "," + std::to_string(d.y) + " " +
                          std::to_string(d.color));
        return out;
    }
    std::string At(const char* text, Sint32 item, Sint32 dx, Sint32 dy, Uint32 color)
    {
        // Items are placed relative to the menu but the font notes screen positions, so the
        // window's origin is added. Item 0 lies at 25, 4 in a menu at 24, 0, so an offset of 3, 3
        // gives "i0 52,7" and then the colour in decimal.
        const sKWPieMenuItem& i = menu->GetItems()[Uint32(item)];
        return std::string(text) + " " + std::to_string(part->GetWindowLeft() + i.x + dx) + "," +
               std::to_string(part->GetWindowTop() + i.y + dy) + " " + std::to_string(color);
    }

    // Declared before the menu, which draws with it, so it is destroyed later.
    cPieTestFont font;
    cKWRefPtr<KWWinPieMenu> menu;
    cIKWWinPieMenu* part = nullptr;
};

constexpr Uint32 kPieDrawNormal = 0xb9b9d0;
constexpr Uint32 kPieDrawHighlight = 0x00ffff;
// Also the colour of the highlighted item in a menu opened in click mode.
constexpr Uint32 kPieDrawCaption = 0xffffff;

TEST_F(PieMenuDraw, ItemsAreRoundedBoxesWithTextInTheirStateColours)
{
    Open(false);
    EXPECT_EQ(part->GetWindowLeft(), 24);
    EXPECT_EQ(part->GetWindowTop(), 0);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{At("i0", 0, 3, 3, kPieDrawNormal),
                                                 At("i1", 1, 3, 3, kPieDrawNormal),
                                                 At("i2", 2, 3, 3, kPieDrawHighlight),
                                                 At("i3", 3, 3, 3, kPieDrawNormal)}));
    EXPECT_EQ(font.color, 0x123456u) << "the font's colour is put back";
    // Item 0's box: filled in the fill colour, its corners cut.
    const sKWPieMenuItem& item = menu->GetItems()[0];
    const Uint32 x = Uint32(24 + item.x), y = Uint32(item.y);
    // The test font only notes its texts and paints nothing, so even the middle of the 22 x 16 box
    // shows the plain fill. Along the top edge the pixels at 0 and 2 belong to the cut corner and
    // the one at 5 to the box.
    EXPECT_EQ(Pixel(x + 11, y + 8), 0x767676u);
    EXPECT_EQ(Pixel(x + 5, y), 0x767676u);
    EXPECT_EQ(Pixel(x + 1, y + 8), 0x767676u);
    EXPECT_NE(Pixel(x, y), 0x767676u);
    EXPECT_NE(Pixel(x + 2, y), 0x767676u);

    // Opened in click mode the highlight is held in the caption colour; a caption is drawn.
    part->SetCaption(cPXString("Go"));
    part->EnableItem(3, false);
    Open(true);
    const KWRect& c = menu->GetCaptionRect();
    const std::string caption = "Go " + std::to_string(24 + c.left + 3) + "," +
                                std::to_string(c.top + 3) + " " + std::to_string(kPieDrawCaption);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{caption, At("i0", 0, 3, 3, kPieDrawNormal),
                                                 At("i1", 1, 3, 3, kPieDrawNormal),
                                                 At("i2", 2, 3, 3, kPieDrawCaption)}))
        << "the disabled item is not drawn";
}

TEST_F(PieMenuDraw, ARendererMeasuresDrawsAndOffsetsItems)
{
    cTestPieRenderer renderer;
    EXPECT_TRUE(part->SetItemRenderer(&renderer));
    Open(false);
    // The hook's size is taken as it is, without the 6 pixels that a measured text gets on top.
    EXPECT_EQ(menu->GetItems()[2].width, 30);
    EXPECT_EQ(menu->GetItems()[2].height, 20);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{At("i0", 0, 5, 1, kPieDrawNormal),
                                                 At("i2", 2, 3, 3, kPieDrawHighlight),
                                                 At("i3", 3, 3, 3, kPieDrawNormal)}));
    // The hooks that follow a part run for the caption though none was set, and for item 1 though
    // the renderer drew it. The list is never cleared, so it also shows that just one pass was
    // drawn.
    EXPECT_EQ(renderer.after,
              (std::vector<std::string>{"caption", "item 0", "item 1", "item 2", "item 3"}));
    // The renderer ends with this test body while the menu lives until TearDown, so the menu has
    // to let go of it here.
    part->SetItemRenderer(nullptr);
    EXPECT_EQ(renderer.refCount, 1u);
}

// The menu under the real window manager: opened by code, run modally, driven by the mouse.
class PieMenuModal : public WinMgrServiceFixture
{
};

TEST_F(PieMenuModal, TrackPopupAnswersTheItemReleasedOnThroughDoModal)
{
    cPieTestFont font;
    cHookWin* owner = Make("owner", 0, 0, 800, 600);
    std::vector<Uint32> codes;
    owner->onMsg = [&](const KWWinMsg& msg)
    {
        // Plain pointer moves are left out; what remains is highlights and the final choice or
        // cancel.
        if (msg.type == kKWWinMsgNotify && msg.word1 != kKWWinPieMsgMouseMove)
            codes.push_back(Uint32(msg.word1));
    };
    cKWRefPtr<KWWinPieMenu> menu(new KWWinPieMenu(manager.get(), manager->GetKeyboardState()));
    cIKWWinPieMenu* part = menu->GetMenuInterface();
    part->SetFont(&font);
    for (const char* text : {"Build", "Demolish", "Query", "Zone"})
        part->AddItem(text, nullptr);
    menu->SetNotifyTarget(owner);
    owner->AddChild(menu.get());

    const struct
    {
        const char* what;
        Sint32 x, y;
        Sint32 result;
        std::vector<Uint32> codes;
    } cases[] = {
        {"released on the left item",
         300 - 90,
         200,
         3,
         // Open, the move onto the item, the commit.
         {kKWWinPieMsgHighlight, kKWWinPieMsgHighlight, kKWWinPieMsgHighlight, kKWWinPieMsgChosen}},
        {"released beyond the maximum radius",
         300,
         200 + 150,
         -1,
         {kKWWinPieMsgHighlight, kKWWinPieMsgHighlight, kKWWinPieMsgCancelled}},
    };
    // Between the two cases' distances: 90 to the left is inside the radius and 150 down is beyond
    // it.
    part->SetMaxRadius(120);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        codes.clear();
        manager->inputs.clear();
        // Runs inside TrackPopup, once the menu is open and holds the capture. The input has to
        // come from here because TrackPopup does not return until the modal run is over.
        manager->modalLoop = [&](cIKWWin* running)
        {
            EXPECT_EQ(running, menu.get());
            EXPECT_EQ(manager->GetCapture(), menu.get());
            KWWinMsg move = Mouse(kKWWinMsgMouseMove, c.x, c.y);
            manager->HandleMouseInput(move);
            KWWinMsg release = Mouse(kKWWinMsgLButtonUp, c.x, c.y);
            manager->HandleMouseInput(release);
            // -99 is neither an item index nor the -1 of a cancel, so it could not pass for an
            // expected answer.
            return PostedModalResult(-99);
        };
        // Puts the pointer on the popup point first, so that the menu opens with it at the centre.
        KWWinMsg start = Mouse(kKWWinMsgMouseMove, 300, 200);
        manager->HandleMouseInput(start);
        EXPECT_EQ(part->TrackPopup(300, 200, false, 1), c.result);
        EXPECT_EQ(codes, c.codes);
        EXPECT_FALSE(part->IsShown());
    }
    owner->RemoveChild(menu.get());
}

} // namespace
