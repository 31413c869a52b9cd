// The tips window built from the data set's layout under the real window manager, over a
// resource manager whose segment holds tips in their stored text form and their pages, with the
// HTML window showing the page.

#include "tests/web/DialogWindowsFixture.h"

#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "web/dialogs/cVYRTipsPanel.h"
#include "web/window/cIKWHTMLWindow.h"
#include "web/window/cKWHTMLWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr Uint32 kTipGroup = 0x7e5a0000;
constexpr Uint32 kPageGroup = 0x7e5a1000;

// Counts the searches of the whole data set by type.
class cCountingResources final : public cKWPersistResourceManager
{
public:
    Uint32 GetResourceKeyListByType(cIKWResourceKeyList** list, Uint32 type) override
    {
        ++searches;
        return cKWPersistResourceManager::GetResourceKeyListByType(list, type);
    }
    int searches = 0;
};

std::string TipText(Uint32 kind, Uint32 page)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
                  "PropCount=0x00000002\r\n0x00000010:{\"ExemplarType\"}=Uint32:0:{0x%08x}\r\n"
                  "0x6a3e9d02:{\"TipText\"}=Uint32:3:{0x2026960b,0x%08x,0x%08x}\r\n",
                  kind, kPageGroup, page);
    return text;
}

class TipsPanelTest : public DialogWindowsFixture
{
protected:
    void SetUp() override
    {
        DialogWindowsFixture::SetUp();
        cVYRTipsPanel::ResetForNewRun();
        frameWork.AddSystemService(resources.get());
        ASSERT_TRUE(resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType,
                                               textFactory));
        ASSERT_TRUE(
            resources->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, exemplarFactory));
        ASSERT_TRUE(resources->AddSegment(segment));
        com.extra = [](Uint32 classId, Uint32 iid, void** out)
        {
            if (classId != kKWHTMLWindowCID)
                return false;
            cIKWUnknown* made = cKWHTMLWindow::Create();
            return made && made->QueryInterface(iid, out);
        };
    }
    void TearDown() override
    {
        if (held)
            held->Close();
        held.Reset();
        if (cIKWWin* open = manager->GetMainWindow()->FindWindowByID(kVYRTipsWindowID))
            manager->DestroyWindow(open);
        com.extra = nullptr;
        frameWork.RemoveSystemService(resources.get());
        cVYRTipsPanel::ResetForNewRun();
        DialogWindowsFixture::TearDown();
    }
    // Tips with the instances given, each with its page; an exemplar of another kind between.
    void AddTips(const std::vector<Uint32>& instances)
    {
        for (Uint32 instance : instances)
        {
            segment->Put({kKWExemplarType, kTipGroup, instance}, TextBytes(TipText(0x29, instance)));
            segment->Put({kKWTextResourceType, kPageGroup, instance},
                         TextBytes("<p>tip " + std::to_string(instance) + "</p>"));
        }
        segment->Put({kKWExemplarType, kTipGroup, 0x15}, TextBytes(TipText(0x28, 0x15)));
    }
    cIKWWin* Window() { return manager->GetMainWindow()->FindWindowByID(kVYRTipsWindowID); }
    // The page the HTML window shows, by its address.
    std::string Page(cVYRTipsPanel* panel)
    {
        cIKWWin* window = panel ? panel->GetWindow() : nullptr;
        if (!window)
            return "(no window)";
        std::string found = "(no page)";
        window->EnumChildren(
            kKWWinIID,
            [](cIKWWin*, Uint32, void* child, void* context)
            {
                cKWRefPtr<cIKWHTMLWindow> page;
                if (!static_cast<cIKWWin*>(child)->QueryInterface(kKWHTMLWindowIID,
                                                                  page.AsPPVoid()))
                    return true;
                cPXString url;
                page->GetURL(url);
                *static_cast<std::string*>(context) = url.ToChar();
                return false;
            },
            &found);
        return found;
    }
    static std::string Address(Uint32 instance)
    {
        char text[80];
        std::snprintf(text, sizeof text, "vyr://0x6534284a_0x%08x_0x%08x.html", kTipGroup,
                      instance);
        return text;
    }
    cVYRTipsPanel* Open()
    {
        cVYRTipsPanel* panel = nullptr;
        EXPECT_TRUE(cVYRTipsPanel::Show(&panel));
        held.Attach(panel);
        return panel;
    }

    cKWRefPtr<cCountingResources> resources{new cCountingResources()};
    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
    cKWRefPtr<cKWExemplarFactory> exemplarFactory{new cKWExemplarFactory};
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};
    cKWRefPtr<cVYRTipsPanel> held;
};

} // namespace

// Each opening goes on with the tip after the one shown last.
TEST_F(TipsPanelTest, OpeningShowsTheTipAfterTheOneShownLast)
{
    AddTips({1, 2, 3});
    const struct
    {
        const char* name;
        Uint32 last;
        Uint32 shown;
    } cases[] = {
        {"after B, C", 2, 3},
        {"after the last, the first", 3, 1},
        {"none of them, the second", 0x77, 2},
        {"the first opening ever", 0, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        app.preferences.SetLastTipInstance(c.last);
        cVYRTipsPanel* panel = Open();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Page(panel), Address(c.shown));
        EXPECT_TRUE(cVYRTipsPanel::WasShown());
        Click(panel->GetWindow(), kVYRTipsCloseIDs[2]);
        manager->ProcessPostedMessages();
        EXPECT_EQ(Window(), nullptr) << "closing takes the window down";
        EXPECT_EQ(app.preferences.GetLastTipInstance(), c.shown);
        held.Reset();
    }
}

TEST_F(TipsPanelTest, NextAndBackStepRoundTheTips)
{
    const struct
    {
        const char* name;
        std::vector<Uint32> tips;
        std::vector<Uint32> clicks;
        std::vector<Uint32> pages;
    } cases[] = {
        {"three",
         {1, 2, 3},
         {kVYRTipsNextID, kVYRTipsNextID, kVYRTipsPreviousID, kVYRTipsPreviousID,
          kVYRTipsPreviousID},
         {3, 1, 3, 2, 1}},
        {"one keeps showing", {5}, {kVYRTipsNextID, kVYRTipsPreviousID}, {5, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        segment->records.clear();
        AddTips(c.tips);
        app.preferences.SetLastTipInstance(c.tips[0]);
        cVYRTipsPanel* panel = Open();
        ASSERT_NE(panel, nullptr);
        std::vector<Uint32> pages;
        for (Uint32 id : c.clicks)
        {
            Click(panel->GetWindow(), id);
            manager->ProcessPostedMessages();
            ASSERT_LT(panel->GetTipIndex(), panel->GetTips().size());
            pages.push_back(panel->GetTips()[panel->GetTipIndex()].instance);
            EXPECT_EQ(Page(panel), Address(pages.back()));
        }
        EXPECT_EQ(pages, c.pages);
        panel->Close();
        held.Reset();
    }
}

TEST_F(TipsPanelTest, TheProbeSearchesOnceAndASecondWindowIsRefused)
{
    EXPECT_FALSE(cVYRTipsPanel::HasTips());
    EXPECT_FALSE(cVYRTipsPanel::HasTips());
    EXPECT_EQ(resources->searches, 1) << "no tip: the search is not repeated";
    EXPECT_FALSE(cVYRTipsPanel::WasShown());

    cVYRTipsPanel::ResetForNewRun();
    AddTips({1});
    EXPECT_TRUE(cVYRTipsPanel::HasTips());
    EXPECT_TRUE(cVYRTipsPanel::HasTips());
    EXPECT_EQ(resources->searches, 2);

    cVYRTipsPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(cVYRTipsPanel::Show(nullptr)) << "one tips window at a time";
    EXPECT_EQ(MainWindowChildren(kVYRTipsWindowID), 1u);
}

// The check button's state and the tip are kept at close; a modal run ends with 1.
TEST_F(TipsPanelTest, ClosingKeepsTheCheckButtonAndEndsAModalRun)
{
    AddTips({1, 2});
    for (const bool turnOff : {true, false})
    {
        SCOPED_TRACE(turnOff ? "turned off" : "left");
        app.preferences.SetTipsCheckButton(!turnOff);
        cVYRTipsPanel* panel = Open();
        ASSERT_NE(panel, nullptr);
        cIKWWin* window = panel->GetWindow();
        Btn(window, kVYRTipsCheckButtonID)->SetChecked(true);
        app.savedTipsCheckButtons.clear();
        Sint32 result = 0;
        onFrame = [&](cIKWWin* key, int frame)
        {
            if (frame != 0)
                return;
            if (turnOff)
                Click(key, kVYRTipsCheckButtonID);
            Click(key, kVYRTipsCloseIDs[2]);
        };
        result = manager->DoModal(window);
        onFrame = nullptr;
        EXPECT_EQ(result, 1);
        EXPECT_EQ(app.preferences.GetTipsCheckButton(), !turnOff);
        // Saved at once, for a game that ends from the city saves nothing else.
        EXPECT_EQ(app.savedTipsCheckButtons, std::vector<bool>{!turnOff});
        EXPECT_EQ(panel->GetWindow(), nullptr);
        manager->DestroyWindow(window);
        held.Reset();
    }
}

TEST_F(TipsPanelTest, WithoutAPlaceForThePageTheTipsAreCollectedButNotShown)
{
    AddTips({1, 2});
    layouts->scripts[kVYRTipsLayout] =
        "<LEGACY clsid=KWWinGen id=0x4a3be152 area=(0,0,200,100) titlebar=no fill=yes "
        "winflag_visible=yes>\n<CHILDREN>\n<LEGACY clsid=KWWinBtn id=0xaa3be170 "
        "area=(4,4,60,24) caption=\"Close\" autosize=no>\n</CHILDREN>\n";
    cVYRTipsPanel* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTips().size(), 2u);
    EXPECT_EQ(Page(panel), "(no page)");
    Click(panel->GetWindow(), kVYRTipsCloseIDs[2]);
    manager->ProcessPostedMessages();
    EXPECT_EQ(Window(), nullptr);
}
