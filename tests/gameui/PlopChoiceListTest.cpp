/*
 * Runs VYRChoosePlopListRow under a scripted modal loop and checks the rows it shows and the id it
 * answers. The loop records the window's id, the grid's size, selection and texts, lets the test's
 * pick callback change the selection, then closes the window with Escape and returns the posted
 * result. The recorded texts pile up over runs, so a test that runs the list more than once clears
 * them before relying on them.
 */
#include "gameui/tools/cVYRPlopChoiceList.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/grid/cIKWWinGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// The manager's modal loop hands the list window to the test, which picks through the grid's
// interface and closes the window with a key, as a player would.
class PlopChoiceList : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        manager->modalLoop = [this](cIKWWin* window)
        {
            shown = window;
            id = window->GetID();
            cIKWWinGrid* grid = nullptr;
            window->EnumChildren(
                kKWWinGridIID,
                [](cIKWWin*, Uint32, void* child, void* into)
                {
                    *static_cast<cIKWWinGrid**>(into) = static_cast<cIKWWinGrid*>(child);
                    return true;
                },
                &grid);
            EXPECT_NE(grid, nullptr);
            if (!grid)
                return 0;
            grid->GetColRowCount(cols, rows);
            // After a run, -1 means that no row was selected; the member's starting value of -2
            // means that the loop has not got this far.
            selectedBefore = -1;
            Sint32 col = 0;
            if (grid->GetFirstSelected(col, selectedBefore) == false)
                selectedBefore = -1;
            for (Sint32 row = 0; row < rows; ++row)
            {
                cPXString a, b;
                grid->GetCellText(0, row, a);
                grid->GetCellText(1, row, b);
                texts.push_back(std::string(a.ToChar()) + " " + b.ToChar());
            }
            if (pick)
                pick(grid);
            // The window is closed with Escape after a pick too, so the answer follows the grid's
            // selection and not the key used.
            window->OnKeyDown(0x1b, 0);
            const Sint32 result = PostedModalResult(-1000);
            return result;
        };
    }
    static std::vector<std::pair<Uint32, cPXString>> Rows()
    {
        return {{0x5100, cPXString("Police Kiosk")}, {0xabc, cPXString("Park")}};
    }

    std::function<void(cIKWWinGrid*)> pick;
    cIKWWin* shown = nullptr;
    Uint32 id = 0;
    Sint32 cols = 0, rows = 0, selectedBefore = -2;
    std::vector<std::string> texts;
};

} // namespace

TEST_F(PlopChoiceList, RowsShowIdAndNameWithTheCurrentOneSelected)
{
    EXPECT_EQ(VYRChoosePlopListRow(kVYRPlopLotList, Rows(), 0xabc), 0xabcu);
    EXPECT_EQ(id, 0x4a974bf3u);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"0x00005100 Police Kiosk", "0x00000abc Park"}));
    // Rows count from 0, so 0xabc, the second candidate, is row 1.
    EXPECT_EQ(selectedBefore, 1);
    EXPECT_FALSE(manager->GetMainWindow()->IsChild(shown)) << "taken off after the run";
}

TEST_F(PlopChoiceList, APickAnswersItsIdAndNoPickTheCurrentOne)
{
    // Row -1 clears the selection and picks nothing. Row 0 answers 0x5100 although 0xabc was
    // current; without a pick, 0x777 comes back even though no row has it.
    const struct
    {
        const char* what;
        Sint32 row;
        Uint32 current;
        Uint32 answer;
    } cases[] = {
        {"a picked row", 0, 0xabc, 0x5100},
        {"nothing picked, the current one among the rows", -1, 0xabc, 0xabc},
        {"nothing picked, the current one not among them", -1, 0x777, 0x777},
        {"nothing picked on a fresh tool", -1, 0, 0},
    };
    for (const auto& c : cases)
    {
        pick = [&c](cIKWWinGrid* grid)
        {
            grid->ClearSelection();
            if (c.row >= 0)
                grid->SelectOnly(0, c.row);
        };
        EXPECT_EQ(VYRChoosePlopListRow(kVYRPlopBuildingList, Rows(), c.current), c.answer)
            << c.what;
        EXPECT_EQ(id, 0x4a974b9bu);
    }
    // The callback refers to the loop's case, which is gone by now, so it must be dropped before
    // the next run.
    pick = nullptr;
    texts.clear();
    EXPECT_EQ(VYRChoosePlopListRow(kVYRPlopLotList, {}, 0x42), 0x42u) << "no candidates";
    EXPECT_EQ(rows, 0);
}
