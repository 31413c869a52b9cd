#include "tests/ui/WinMgrSupport.h"

#include "app/VYRGameHelpers.h"
#include "app/cVYRPopupListWin.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The manager's modal loop draws one frame a turn until a result for the run is posted.
class ModalHelpers : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        manager->modalLoop = [this](cIKWWin* key)
        {
            for (frames = 0; frames < 50; ++frames)
            {
                const Sint32 result = PostedModalResult(kNone);
                if (result != kNone)
                    return result;
                if (onFrame)
                    onFrame(key);
                key->Redraw();
            }
            return kNone;
        };
    }

    static constexpr Sint32 kNone = -1000;
    int frames = 0;
    std::function<void(cIKWWin*)> onFrame;
};

std::vector<cPXString> _Entries(std::initializer_list<const char*> texts)
{
    std::vector<cPXString> entries;
    for (const char* text : texts)
        entries.emplace_back(text);
    return entries;
}

} // namespace

TEST_F(ModalHelpers, AModalWaitLastsItsFramesOrEndsAtOnce)
{
    const struct
    {
        Uint32 count;
        bool milliseconds;
        int frames;
    } cases[] = {
        {1, true, 0}, {3, false, 3}, {1, false, 0}, {0, false, 0}, {0, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + (c.milliseconds ? " ms" : " frames"));
        manager->inputs.clear();
        VYRModalWait(c.count, c.milliseconds);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(PostedModalResult(kNone), 0);
    }
}

TEST_F(ModalHelpers, AListChoiceAnswersTheClickedRowOrMinusOne)
{
    const std::vector<cPXString> entries = _Entries({"alpha", "beta"});
    const struct
    {
        const char* name;
        std::function<void(cVYRPopupListWin*)> input;
        Sint32 result;
        const char* text;
    } cases[] = {
        // No font: rows of the two 3-pixel margins, inside 4 pixels of frame.
        {"a click on the second row", [](cVYRPopupListWin* l) { l->OnMouseDownL(10, 12, 0); }, 1,
         "beta"},
        {"a click outside", [](cVYRPopupListWin* l) { l->OnMouseDownL(-5, 3, 0); }, -1, ""},
        {"Escape", [](cVYRPopupListWin* l) { l->OnKeyDown(0x1b, 0); }, -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->inputs.clear();
        Sint32 width = 0;
        Sint32 columnWidth = 0;
        bool captured = false;
        onFrame = [&](cIKWWin* key)
        {
            auto* list = dynamic_cast<cVYRPopupListWin*>(key);
            ASSERT_NE(list, nullptr);
            width = key->GetWidth();
            columnWidth = list->GetColsWidth(0, 1);
            captured = manager->GetCapture() == key;
            c.input(list);
        };
        cPXString out("stale");
        EXPECT_EQ(VYRDoModalListChoice(nullptr, 20, 30, entries, out), c.result);
        EXPECT_STREQ(out.ToChar(), c.text);
        EXPECT_EQ(columnWidth, 100) << "one column, at least 100 wide";
        EXPECT_EQ(width, 108);
        EXPECT_TRUE(captured) << "presses outside reach the list";
    }
}

TEST_F(ModalHelpers, AnEmptyListIsEightPixelsHighAndStaysOnTheScreen)
{
    Sint32 height = 0;
    KWRect area;
    onFrame = [&](cIKWWin* key)
    {
        height = key->GetHeight();
        key->GetScreenArea(area);
        static_cast<cVYRPopupListWin*>(key)->OnKeyDown(0x1b, 0);
    };
    cPXString out("stale");
    EXPECT_EQ(VYRDoModalListChoice(nullptr, 790, 599, {}, out), -1);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(area.right, 800);
    EXPECT_EQ(area.bottom, 600);
    EXPECT_STREQ(out.ToChar(), "");
}
