/*
 * Checks how tab rows and folder controls measure, lay out, select and draw their tabs, by reading
 * back rectangles, logged messages and screen pixels. Row and Folders build a window, give it font
 * and image, hang it under the root and keep a reference until TearDown. With the fixed-width font
 * a tab's width is known beforehand: six per letter, ten for padding and two caps. Draw repaints a
 * cleared screen, after which a pixel's colour tells which part of the tab image lies there.
 */
#include "tests/ui/ControlDrawWorld.h"
#include "tests/ui/FontSamples.h"
#include "tests/ui/FontStandIn.h"

#include "ui/controls/KWWinFolderRow.h"
#include "ui/controls/KWWinFolders.h"
#include "ui/fonts/cKWFont.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Every byte of a text is six pixels wide; cells are 12 high.
class cSixPixelFont final : public cCountedFontStandIn
{
public:
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 6 * length; }
    Uint32 GetCellHeight(Uint32, Uint32) override { return 12; }
};

// Four colours that differ from one another and from the 0 of a cleared screen, so a single pixel
// tells which part of which frame was painted, or that nothing was.
constexpr Uint32 kCapLeft = 0x0000ff;
constexpr Uint32 kMiddle = 0x00ff00;
constexpr Uint32 kCapRight = 0xffff00;
constexpr Uint32 kSelected = 0xff0000;

// Tab rows and folder controls on the 120 x 60 screen with a tab image of two frames: the normal
// frame's caps blue and yellow around a green middle, the selected frame red.
class FolderTabs : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        cControlDrawWorld::SetUp();
        font->AddRef();
        image = Image(64, 20);
    }
    void TearDown() override
    {
        // made holds bare pointers, so the windows leave the root while rows and folders still own
        // references to them. Font and image go after the windows that were given them, and the
        // base class last.
        for (cIKWWin* window : made)
            root->RemoveChild(window);
        rows.clear();
        folders.clear();
        font->Release();
        image.Reset();
        cControlDrawWorld::TearDown();
    }
    // At width 64, half is 32 and the cap 4: blue from 0, green from 4, yellow from 28, red from
    // 32 on. Green fills the whole normal frame before the caps are painted over its ends. The
    // result is null when no bitmap can be made.
    cKWRefPtr<cIKWBitmap> Image(Uint32 width, Uint32 height)
    {
        cKWRefPtr<cIKWBitmap> made;
        if (!system->CreateBitmap(made.AsOutParam()) ||
            !made->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)))
            return nullptr;
        const Sint32 half = Sint32(width / 2);
        const Sint32 cap = KWFolderCapWidth(half);
        const Sint32 h = Sint32(height);
        made->FillRect(kMiddle, 0, 0, half, h, nullptr);
        made->FillRect(kCapLeft, 0, 0, cap, h, nullptr);
        made->FillRect(kCapRight, half - cap, 0, half, h, nullptr);
        made->FillRect(kSelected, half, 0, Sint32(width), h, nullptr);
        return made;
    }
    // Puts the row at y 5 under the root, so a screen line is the row's own y plus 5. Font and
    // image are set before the caller adds tabs, because a tab's width comes from both.
    KWWinFolderRow* Row(Sint32 left, Sint32 width, cIKWFont* rowFont, cIKWBitmap* rowImage)
    {
        cKWRefPtr<KWWinFolderRow> row(new KWWinFolderRow(&manager, manager.GetKeyboardState()));
        row->GetRowInterface()->SetFont(rowFont);
        row->SetTabImage(rowImage);
        row->SetArea(left, 5, left + width, 5 + (rowImage ? Sint32(rowImage->GetHeight()) : 0));
        root->AddChild(row.get());
        made.push_back(row.get());
        rows.push_back(row);
        return row.get();
    }
    // Numbers the tabs from 100 in the order given, so their data tells later into which row each
    // was dealt. The height of 40 does not last: laying out sets it from the rows.
    KWWinFolders* Folders(Sint32 width, const std::vector<std::string>& tabs)
    {
        cKWRefPtr<KWWinFolders> control(new KWWinFolders(&manager, manager.GetKeyboardState()));
        control->SetArea(0, 0, width, 40);
        cIKWWinFolders* part = control->GetFoldersInterface();
        part->SetFont(font);
        part->SetTabImage(image.get());
        Uint32 data = 100;
        for (const std::string& tab : tabs)
            part->AddTab(cPXString(tab.c_str()), data++);
        root->AddChild(control.get());
        made.push_back(control.get());
        folders.push_back(control);
        return control.get();
    }
    static KWRect Tab(KWWinFolderRow* row, Uint32 index)
    {
        KWRect rect{-1, -1, -1, -1};
        row->GetTabRect(index, rect);
        return rect;
    }
    static std::vector<Uint32> RowData(KWWinFolderRow* row)
    {
        std::vector<Uint32> data;
        Uint32 value = 0;
        for (Uint32 i = 0; row->GetTabData(i, value); ++i)
            data.push_back(value);
        return data;
    }
    // Without clearing to 0 first, a column outside the tabs could keep the colour of an earlier
    // drawing. The windows are all invalidated because the clearing bypasses them and they have to
    // paint again.
    void Draw()
    {
        system->screen->Clear(0, nullptr);
        root->Invalidate();
        for (cIKWWin* window : made)
            window->Invalidate();
        Frame();
    }

    cSixPixelFont* font = new cSixPixelFont;
    cKWRefPtr<cIKWBitmap> image;
    std::vector<cIKWWin*> made;
    std::vector<cKWRefPtr<KWWinFolderRow>> rows;
    std::vector<cKWRefPtr<KWWinFolders>> folders;
};

TEST_F(FolderTabs, CapsComeFromTheTabImageWidth)
{
    struct Case
    {
        Uint32 imageWidth;
        Sint32 cap;
    };
    // Half the image divided by eight, never below four.
    const Case cases[] = {{64, 4}, {128, 8}, {200, 12}, {16, 4}};
    // The text takes 18 and the padding 10, the caps the rest: width 200 gives 100 / 8 = 12 and a
    // tab of 52; width 16 gives 8 / 8 = 1, raised to 4, and a tab of 36.
    for (const Case& c : cases)
    {
        cKWRefPtr<cIKWBitmap> own = Image(c.imageWidth, 20);
        KWWinFolderRow* row = Row(0, 100, font, own.get());
        ASSERT_TRUE(row->GetRowInterface()->AddTab(cPXString("abc"), 1)) << c.imageWidth;
        const KWRect rect = Tab(row, 0);
        EXPECT_EQ(rect.right - rect.left, 18 + 10 + 2 * c.cap) << c.imageWidth;
        EXPECT_EQ(rect.bottom, 20);
    }
}

TEST_F(FolderTabs, ANarrowEmptyRowRefusesTheTabThatCanAddTabAllows)
{
    KWWinFolderRow* row = Row(0, 20, font, image.get());
    cIKWWinFolderRow* part = row->GetRowInterface();
    const cPXString wide("Transport");
    // "Transport" needs 54 + 10 + 8 = 72 pixels and the row has 20. CanAddTab still answers yes
    // while the row is empty; AddTab refuses and leaves it empty.
    EXPECT_TRUE(part->CanAddTab(wide));
    EXPECT_FALSE(part->AddTab(wide, 1));
    EXPECT_EQ(row->GetTabCount(), 0u);
    // With a tab in it the row answers by the room left.
    KWWinFolderRow* wider = Row(0, 60, font, image.get());
    // "ab" takes 30 of the 60 pixels. "a" needs 24 and fits in the other 30, "abcd" needs 42 and
    // does not.
    ASSERT_TRUE(wider->GetRowInterface()->AddTab(cPXString("ab"), 1));
    EXPECT_TRUE(wider->GetRowInterface()->CanAddTab(cPXString("a")));
    EXPECT_FALSE(wider->GetRowInterface()->CanAddTab(cPXString("abcd")));
    // Without a font no tab is taken.
    KWWinFolderRow* bare = Row(0, 100, nullptr, image.get());
    EXPECT_FALSE(bare->GetRowInterface()->AddTab(cPXString("a"), 1));
}

TEST_F(FolderTabs, JustifyWidensTheTabsInTurnUntilTheRowIsFull)
{
    KWWinFolderRow* row = Row(0, 89, font, image.get());
    cIKWWinFolderRow* part = row->GetRowInterface();
    for (Uint32 i = 0; i < 3; ++i)
        ASSERT_TRUE(part->AddTab(cPXString("a"), i));
    // Three tabs of 24 in 89 pixels: 17 to share.
    ASSERT_TRUE(part->Justify());
    // 17 is 3 x 5 with 2 left over, so each tab grows by 5 and the first two by one more.
    const Sint32 widths[] = {30, 30, 29};
    Sint32 left = 0;
    for (Uint32 i = 0; i < 3; ++i)
    {
        const KWRect rect = Tab(row, i);
        EXPECT_EQ(rect.left, left) << i;
        EXPECT_EQ(rect.right - rect.left, widths[i]) << i;
        left = rect.right;
    }
    EXPECT_EQ(left, 89);
    // A full row stays as it is.
    part->Justify();
    EXPECT_EQ(Tab(row, 2).right, 89);
}

TEST_F(FolderTabs, AClickOnTheSharedPixelSelectsTheLeftTabAndGoesToTheParent)
{
    KWWinFolderRow* row = Row(10, 100, font, image.get());
    cIKWWinFolderRow* part = row->GetRowInterface();
    part->AddTab(cPXString("ab"), 7);
    part->AddTab(cPXString("cd"), 8);
    // "ab" is 30 wide, so column 30 ends the first tab and starts the second. The parent gets the
    // click in its own coordinates: 30 + 10 across and 3 + 5 down.
    const Sint32 shared = Tab(row, 0).right;
    ASSERT_EQ(shared, Tab(row, 1).left);
    log.clear();
    row->DoWinMsg({kKWWinMsgLButtonDown, Uint32(shared), 3, 0});
    EXPECT_EQ(part->GetSelectedIndex(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"root:ldown " + std::to_string(10 + shared) + " 8"}));
    row->DoWinMsg({kKWWinMsgLButtonDown, Uint32(shared + 1), 3, 0});
    Uint32 data = 0;
    ASSERT_TRUE(part->GetSelectedData(&data));
    EXPECT_EQ(data, 8u);
    // Beside every tab the selection stays.
    row->DoWinMsg({kKWWinMsgLButtonDown, 99, 3, 0});
    EXPECT_EQ(part->GetSelectedIndex(), 1);
    cPXString text;
    EXPECT_TRUE(part->GetSelectedText(text));
    EXPECT_STREQ(text.ToChar(), "cd");
    part->Deselect();
    EXPECT_FALSE(part->GetSelectedData(&data));
}

TEST_F(FolderTabs, TheSelectedTabIsRaisedAndWidenedExceptAtTheRowsEnds)
{
    cKWFont* dejaVu = new cKWFont;
    dejaVu->AddRef();
    dejaVu->SetFilePath(cPXString(FontSamples::kDejaVuSans));
    dejaVu->SetSize(10);
    dejaVu->SetEncoding(8);
    ASSERT_TRUE(dejaVu->Open());
    KWWinFolderRow* row = Row(10, 100, dejaVu, image.get());
    cIKWWinFolderRow* part = row->GetRowInterface();
    for (const char* text : {"A", "B", "C"})
        ASSERT_TRUE(part->AddTab(cPXString(text), 0));
    const KWRect first = Tab(row, 0);
    const KWRect middle = Tab(row, 1);
    const KWRect last = Tab(row, 2);
    struct Case
    {
        Sint32 selected;
        Sint32 x;
        Uint32 color;
    };
    // Screen columns: the row's left is 10; the top row is free of text.
    const Case cases[] = {
        {-1, 10 + first.left, kCapLeft},
        {-1, 10 + first.left + 4, kMiddle},
        {-1, 10 + first.right - 1, kCapRight},
        {1, 10 + middle.left - 2, kSelected},
        {1, 10 + middle.right + 1, kSelected},
        {1, 10 + first.left + 4, kMiddle},
        {0, 10 + first.left, kSelected},
        {0, 10 + first.left - 1, 0},
        {0, 10 + first.right + 1, kSelected},
        {2, 10 + last.right - 1, kSelected},
        {2, 10 + last.right, 0},
        {2, 10 + last.left - 2, kSelected},
    };
    for (const Case& c : cases)
    {
        // Each case starts without a selection, or the tab chosen by the case before would still
        // be red. The click goes one pixel inside the tab, as its left column also belongs to the
        // tab before it.
        part->Deselect();
        if (c.selected >= 0)
            row->DoWinMsg(
                {kKWWinMsgLButtonDown, Uint32(Tab(row, Uint32(c.selected)).left + 1), 1, 0});
        Draw();
        EXPECT_EQ(Pixel(Uint32(c.x), 6), c.color) << "selected " << c.selected << " x " << c.x;
    }
    // The text is drawn in the tabs.
    bool ink = false;
    for (Uint32 y = 5; y < 25; ++y)
        for (Uint32 x = Uint32(10 + first.left + 4); x < Uint32(10 + first.right - 4); ++x)
            ink = ink || Pixel(x, y) != kMiddle;
    EXPECT_TRUE(ink);
    // The row leaves the root before the font it was given is released. The lists are emptied with
    // it, so that TearDown does not remove the same child again.
    root->RemoveChild(row);
    made.clear();
    rows.clear();
    dejaVu->Release();
}

TEST_F(FolderTabs, TabsAreDealtOverRowsFrontFirst)
{
    // Seventeen letters need 102 pixels, 120 with the caps and the padding.
    const std::string tab(17, 'x');
    // Two tabs of 120 fit in 300 and a third does not, so two rows are needed. The tabs go to them
    // in turn: 100 front, 101 back, 102 front.
    KWWinFolders* control = Folders(300, {tab, tab, tab});
    const std::vector<KWWinFolderRow*>& byRow = control->GetRows();
    ASSERT_EQ(byRow.size(), 2u);
    EXPECT_EQ(RowData(byRow[0]), (std::vector<Uint32>{100, 102}));
    EXPECT_EQ(RowData(byRow[1]), (std::vector<Uint32>{101}));
    for (KWWinFolderRow* row : byRow)
        EXPECT_EQ(Tab(row, row->GetTabCount() - 1).right, 300);
    // Rows of 20 overlap by 4; the front row lies at the bottom.
    EXPECT_EQ(control->GetHeight(), 16 * 2 + 4);
    EXPECT_EQ(byRow[0]->GetTop(), 16);
    EXPECT_EQ(byRow[1]->GetTop(), 0);
    Uint32 count = 0;
    control->GetFoldersInterface()->GetTabCount(&count);
    EXPECT_EQ(count, 3u);
    // The front row is drawn over the back row where they overlap: its selected first tab
    // shows there, and the back row's tab above it.
    byRow[0]->DoWinMsg({kKWWinMsgLButtonDown, 5, 5, 0});
    Draw();
    EXPECT_EQ(Pixel(20, 17), kSelected);
    EXPECT_EQ(Pixel(20, 1), kMiddle);
}

TEST_F(FolderTabs, AClickInABackRowBringsItToTheFrontAndNotifies)
{
    cKWRefPtr<cNotingWin> target(new cNotingWin(&manager, &log, "target"));
    target->Init();
    const std::string tab(17, 'x');
    KWWinFolders* control = Folders(300, {tab, tab, tab});
    control->SetID(55);
    control->SetNotifyTarget(target.get());
    cIKWWinFolders* part = control->GetFoldersInterface();
    KWWinFolderRow* back = control->GetRows()[1];
    log.clear();
    // The row passes the click on to the control in its coordinates.
    back->DoWinMsg({kKWWinMsgLButtonDown, 10, 5, 0});
    EXPECT_EQ(control->GetRows()[0], back);
    // The equality also shows that the click did not travel on to the root: the control sends a
    // single notification, carrying its ID 55.
    EXPECT_EQ(log,
              (std::vector<std::string>{"target:notify " + std::to_string(0xe87111beu) + " 55"}));
    Uint32 data = 0;
    ASSERT_TRUE(part->GetSelectedData(&data));
    EXPECT_EQ(data, 101u);
    EXPECT_EQ(back->GetTop(), 16);
    // Below the rows nothing is chosen and nothing sent.
    log.clear();
    EXPECT_FALSE(control->DoWinMsg({kKWWinMsgLButtonDown, 10, 36, 0}));
    EXPECT_TRUE(log.empty());
    // Selecting by text finds the row; an unknown text deselects every row.
    EXPECT_TRUE(part->SelectByText(cPXString(tab.c_str())));
    EXPECT_FALSE(part->SelectByText(cPXString("none")));
    EXPECT_FALSE(part->GetSelectedData(&data));
    EXPECT_TRUE(part->SelectByData(102));
    cPXString text;
    EXPECT_TRUE(part->GetTabText(2, text));
    EXPECT_FALSE(part->GetTabText(3, text));
    // A new tab rebuilds the rows at the next draw, with no selection.
    part->AddTab(cPXString("y"), 103);
    Draw();
    EXPECT_FALSE(part->GetSelectedData(&data));
    // The control lives until TearDown, the target only to the end of this test, so the link is
    // cut first.
    control->SetNotifyTarget(nullptr);
    target->Shutdown();
}

TEST_F(FolderTabs, ATabWiderThanTheControlShowsNothing)
{
    // The long text needs 180 + 18 = 198 pixels. The tab "a" would fit in 100, yet one tab too
    // wide leaves no rows at all, and clicks and queries answer false.
    KWWinFolders* control = Folders(100, {"a", std::string(30, 'w')});
    EXPECT_TRUE(control->GetRows().empty());
    EXPECT_FALSE(control->GetFoldersInterface()->Layout());
    Uint32 data = 0;
    EXPECT_FALSE(control->GetFoldersInterface()->GetSelectedData(&data));
    EXPECT_FALSE(control->DoWinMsg({kKWWinMsgLButtonDown, 1, 1, 0}));
    // Widened, it lays out at the next draw.
    control->SetArea(0, 0, 300, 40);
    Draw();
    EXPECT_EQ(control->GetRows().size(), 1u);
}

TEST_F(FolderTabs, LowTabImagesAndControlsWithoutWidthStayInBounds)
{
    // A tab image from a script only four pixels high: the rows step by one pixel.
    image = Image(64, 4);
    // Six tabs of 24 need 144 pixels, so a width of 100 takes two rows. Height 4 less the overlap
    // of 4 would give a step of 0, which is held at 1: two steps plus 4 make 6.
    KWWinFolders* low = Folders(100, {"a", "b", "c", "d", "e", "f"});
    ASSERT_EQ(low->GetRows().size(), 2u);
    EXPECT_EQ(low->GetHeight(), 2 + 4);
    EXPECT_FALSE(low->DoWinMsg({kKWWinMsgLButtonDown, 1, 0, 0}));
    EXPECT_EQ(low->GetRows().size(), 2u);
    image = Image(64, 2);
    KWWinFolders* lower = Folders(100, {"a"});
    EXPECT_EQ(lower->GetRows().size(), 1u);
    // A control of width 0 lays out no rows.
    image = Image(64, 20);
    KWWinFolders* none = Folders(0, {"a"});
    none->SetArea(0, 0, 0, 40);
    none->GetFoldersInterface()->AddTab(cPXString("b"), 1);
    Draw();
    EXPECT_TRUE(none->GetRows().empty());
    EXPECT_FALSE(none->DoWinMsg({kKWWinMsgLButtonDown, 0, 0, 0}));
}

} // namespace
