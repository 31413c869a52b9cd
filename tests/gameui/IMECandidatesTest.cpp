// The game's input-method candidate window under the window manager with the toolkit's grid: the
// numbering, its sizes, keeping inside its parent, the interface the proxy drives, and its class.

#include "gameui/common/cVYRWinIMECandidates.h"
#include "gameui/panels/VYRGameDirectors.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/ime/cIKWIMEServer.h"
#include "ui/window/KWWinMsg.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Lines 16 high, every byte 8 wide.
class cCandidateFont final : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The counts are constants because the font is a plain member of the fixture: adding and
    // releasing references must not delete it.
    Uint32 AddRef() override { return 2; }
    Uint32 Release() override { return 1; }
    Sint32 GetLineHeight() override { return 16; }
    // Width depends on the byte count alone, so "ab" measures 16 and "abcdefghij" 80, whatever the
    // characters.
    Uint32 GetTextWidth(const void*, Uint32 length) override { return 8 * length; }
};

class IMECandidates : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        builder->SetFontStyle(kKWFontStyleDefault, &font);
        parent = Make("parent", 0, 0, 400, 300);
    }
    void TearDown() override
    {
        // Windows leave the parent while made still holds a reference to each, so the pointers
        // passed here stay valid. The references are dropped next.
        for (const cKWRefPtr<cVYRWinIMECandidates>& window : made)
            parent->DestroyChild(window.get());
        made.clear();
        // The builder was given a raw pointer to the fixture's font, so it is cleared before the
        // fixture and its font go away.
        builder->SetFontStyle(kKWFontStyleDefault, nullptr);
        WinMgrServiceFixture::TearDown();
    }
    cVYRWinIMECandidates* Open()
    {
        cKWRefPtr<cVYRWinIMECandidates> window(
            new cVYRWinIMECandidates(manager.get(), manager->GetKeyboardState()));
        parent->AddChild(window.get());
        // This reference keeps the returned raw pointer usable until TearDown, and puts the window
        // on the list that TearDown detaches.
        made.push_back(window);
        return window.get();
    }
    static KWIMECandidateList List(const std::vector<std::string>& words, Uint32 selection = 0)
    {
        KWIMECandidateList list;
        for (const std::string& word : words)
            list.stringStore.emplace_back(word.begin(), word.end());
        list.selection = selection;
        // Refreshed last, once the strings and the selection are both in place.
        list.RefreshView();
        return list;
    }

    cCandidateFont font;
    cHookWin* parent = nullptr;
    std::vector<cKWRefPtr<cVYRWinIMECandidates>> made;
};

// Reads one cell as text. In the candidate grid column 0 holds the number and column 2 the
// candidate.
std::string Cell(cIKWWinGrid* grid, Sint32 col, Sint32 row)
{
    cPXString text;
    grid->GetCellText(col, row, text);
    return text.ToChar();
}

} // namespace

TEST_F(IMECandidates, NumbersOneToNineAgainAndSizesForNineRows)
{
    // Line height 16, so m = 2 and a row is 20 high; the numbers stay within 17 + 4 = 21 wide.
    const struct
    {
        std::vector<std::string> words;
        // The width's first term is the text column: "ab" needs 16 and gets the least, 18, for 49
        // in all, while ten characters need 80, for 111. Height is 20 a row up to nine rows, so
        // twelve candidates still give 180 and none give 0.
        Sint32 gridWidth, gridHeight;
        std::vector<std::string> numbers;
    } cases[] = {
        {{}, 18 + 4 + 4 + 21 + 2, 0, {}},
        {{"ab", "c"}, 18 + 4 + 4 + 21 + 2, 40, {"1", "2"}},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
         18 + 4 + 4 + 21 + 2,
         180,
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1", "2", "3"}},
        // A candidate wider than the least text column widens the list.
        {{"abcdefghij"}, 80 + 4 + 4 + 21 + 2, 20, {"1"}},
    };
    for (const auto& c : cases)
    {
        cVYRWinIMECandidates* window = Open();
        // From here even the largest windows, 137 wide or 204 high, fit in the 400 by 300 parent,
        // so no case is shifted by the edge rule.
        window->MoveTo(20, 20);
        KWIMECandidateList list = List(c.words);
        // The message carries the list's address as an integer, so the list has to live through
        // the call.
        window->DoWinMsg({kKWIMEMsgCandidatesUpdated, reinterpret_cast<std::uintptr_t>(&list)});
        cIKWWinGrid* grid = window->GetGrid();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->GetWin()->GetWidth(), c.gridWidth) << c.words.size();
        EXPECT_EQ(grid->GetWin()->GetHeight(), c.gridHeight) << c.words.size();
        EXPECT_EQ(grid->GetWin()->GetLeft(), 12);
        EXPECT_EQ(grid->GetWin()->GetTop(), 12);
        // The frame adds 12 on the left and 14 on the right, and 12 both above and below.
        EXPECT_EQ(window->GetWidth(), c.gridWidth + 26) << c.words.size();
        EXPECT_EQ(window->GetHeight(), c.gridHeight + 24) << c.words.size();
        for (size_t i = 0; i < c.numbers.size(); ++i)
        {
            EXPECT_EQ(Cell(grid, 0, Sint32(i)), c.numbers[i]) << i;
            EXPECT_EQ(Cell(grid, 2, Sint32(i)), c.words[i]) << i;
        }
    }
}

TEST_F(IMECandidates, StaysOnePixelInsideItsParent)
{
    const struct
    {
        Sint32 x, y;
        // Left, top, right, bottom. Two candidates make a window 75 by 64. At x = 380 the right
        // edge is held to 399 and the left becomes 399 - 75 = 324; at x = -30 the right edge stays
        // at 45 and only the left moves, to 1, so the window narrows.
        const char* area;
    } cases[] = {
        {20, 20, "20,20,95,84"},
        // The left and top edges are pulled in; the opposite ones stay where they were.
        {-30, 0, "1,1,45,64"},
        {380, 20, "324,20,399,84"},
        {20, 290, "20,235,95,299"},
        {500, 500, "324,235,399,299"},
    };
    for (const auto& c : cases)
    {
        cVYRWinIMECandidates* window = Open();
        window->MoveTo(c.x, c.y);
        KWIMECandidateList list = List({"ab", "cd"});
        // The position is checked after this update, which follows the move.
        window->GetGameCandidates()->UpdateCandidates(&list);
        KWRect r;
        window->GetArea(r);
        EXPECT_EQ(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                      std::to_string(r.right) + "," + std::to_string(r.bottom),
                  c.area)
            << c.x << "," << c.y;
    }
}

TEST_F(IMECandidates, TheProxyGetsTheGamesLookByTheToolkitsClassId)
{
    cKWRefPtr<IKWWinIMECandidates> part;
    ASSERT_TRUE(GetWindowClassDirector()->GetClassObject(
        kKWWinIMECandidatesClassID, kKWWinIMECandidatesIID, part.AsPPVoid()));
    // The cast succeeds only if the toolkit's class ID produced the game's own window class.
    auto* window = dynamic_cast<cVYRWinIMECandidates*>(part->GetWindow());
    ASSERT_TRUE(window);
    cKWRefPtr<cVYRWinIMECandidates> held(window);
    part->SetFontStyle(&font);
    parent->AddChild(window);
    // Registered by hand, since this window did not come from Open, so that TearDown detaches it
    // too.
    made.push_back(held);
    EXPECT_TRUE(window->IsInitialized());
    EXPECT_TRUE(window->GetFlag(kKWWinFlagAlphaBlend));
    EXPECT_EQ(window->GetPanelColor(), window->MapColor(48, 62, 89));
    EXPECT_EQ(window->GetTextColor(), window->MapColor(255, 255, 255));
    cIKWWinGrid* grid = window->GetGrid();
    ASSERT_TRUE(grid);
    Uint32 colour = 0;
    ASSERT_TRUE(grid->GetColor(colour, 2));
    EXPECT_EQ(colour, window->GetPanelColor());
    ASSERT_TRUE(grid->GetColor(colour, 3));
    EXPECT_EQ(colour, 0x40000000u);
    // Driven through the interface, the list is the game's: numbered past nine, framed wider.
    KWIMECandidateList list = List({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 9);
    part->OnCandidatesOther(&list);
    EXPECT_EQ(Cell(grid, 0, 9), "1");
    EXPECT_EQ(window->GetHeight(), 180 + 24);
    EXPECT_TRUE(grid->IsSelected(0, 9));
    // The rest of the interface is the toolkit's.
    EXPECT_EQ(part->GetFontStyle(), &font);
    EXPECT_TRUE(part->SetColor(5, 0x123456));
    // Index 5 is the last one accepted.
    EXPECT_FALSE(part->SetColor(6, 0x123456));
    part->AddFlags(0x4);
    EXPECT_TRUE(part->HasFlags(0x4));
}
