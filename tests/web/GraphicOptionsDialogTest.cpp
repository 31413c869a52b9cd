// The graphic options dialog built from the data set's layout, run modally under the real window
// manager, clicked as the player clicks it.

#include "tests/web/DialogWindowsFixture.h"

#include "platform/PXPlatformDisplay.h"
#include "ui/controls/cIKWWinBtn.h"
#include "web/dialogs/cVYRGraphicOptionsDialog.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace
{

using enum eVYRGraphicOption;

// A desktop of a size of the test's choosing.
class cDesktopOfSize final : public cPXDisplaySource
{
public:
    cDesktopOfSize(std::uint32_t w, std::uint32_t h) : width(w), height(h) {}
    bool GetDesktopSettings(sPXDisplaySettings& out) override
    {
        out = {width, height, 32, 60};
        return true;
    }
    // The two refusals leave the desktop query as the one call here that gives the dialog a size.
    bool GetSettings(std::uint32_t, sPXDisplaySettings&) override { return false; }
    bool ChangeResolution(std::uint32_t, std::uint32_t) override { return false; }
    void RestoreResolution() override {}
    std::uint32_t width, height;
};

// The block of new preferences with the first-time byte cleared, as a start leaves it.
cVYRGraphicOptions StartedOptions()
{
    cVYRGraphicOptions options;
    options.SetFirstTime(false);
    // A known depth makes the table rows predictable: from 16 a click on 32 is a change, and the
    // row that wants 16 to be a change stores 0 first.
    options.SetColourDepth(16);
    return options;
}

// Holds what the tests share: a message target, access to the stored block, and Run, which plays a
// list of clicks and leaves its findings in confirming and needed.
class GraphicOptionsDialogTest : public DialogWindowsFixture
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the target is added and removed while
        // the base's set-up is in force.
        DialogWindowsFixture::SetUp();
        for (Uint32 type : {0x231bbf91u})
            messages->AddTarget(target.get(), type);
    }
    void TearDown() override
    {
        // Must name the same type as the AddTarget call in SetUp, or the target would stay
        // registered after the test.
        messages->RemoveTarget(target.get(), 0x231bbf91u);
        DialogWindowsFixture::TearDown();
    }
    // Writes the record in memory that the dialog works on. It does not pass through app.saved, so
    // a test can store a block and still count the dialog's own saves.
    void Store(const cVYRGraphicOptions& options) { app.preferences.SetGraphicOptions(options); }
    cVYRGraphicOptions Stored() const { return app.preferences.GetGraphicOptions(); }

    // Opens a dialog and runs it; the clicks go in on the first frame, one by one, each
    // delivered before the next.
    void Run(const std::vector<Uint32>& clicks)
    {
        onFrame = [&](cIKWWin* dialog, int frame)
        {
            // The hook is called with a frame number; acting on the first alone keeps the clicks
            // from being repeated while the dialog stays up.
            if (frame != 0)
                return;
            shown = dialog;
            for (Uint32 id : clicks)
            {
                Click(dialog, id);
                manager->ProcessPostedMessages();
                // An accept that needs no confirmation closes the dialog, and the clicks left in
                // the list then have no window to go to. With a confirmation the dialog is still
                // open and the third click of a list is reached.
                if (!cVYRGraphicOptionsDialog::IsOpen())
                    break;
            }
            // Taken after the last click, while the modal loop still runs. The open test comes
            // first, so a closed dialog gives false without a search for its panel.
            confirming =
                cVYRGraphicOptionsDialog::IsOpen() && Visible(kVYRGraphicOptionsConfirmPanelID);
        };
        const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
        ASSERT_TRUE(dialog->Open(0));
        dialog->RunModal();
        // Holds for a run whose clicks stopped at the confirmation panel too: when RunModal
        // returns, no dialog may count as open.
        EXPECT_FALSE(cVYRGraphicOptionsDialog::IsOpen());
        // The reference held here keeps the dialog object alive after its window has closed, so it
        // can still be asked.
        needed = dialog->NeedsConfirmation();
        // The hook refers to clicks, which belongs to this call, so it is dropped before the next
        // dialog runs.
        onFrame = nullptr;
    }
    bool Visible(Uint32 id)
    {
        // The search starts at the main window, so it needs no dialog pointer; an ID that is not
        // found counts as not visible.
        cIKWWin* window = manager->GetMainWindow()->FindWindowByID(id);
        return window && window->GetFlag(kKWWinFlagVisible);
    }

    cKWRefPtr<cTestTarget> target{new cTestTarget()};
    cIKWWin* shown = nullptr;
    // What the player sees, the second panel on screen, is kept apart from needed, which is the
    // dialog's own answer. The tests expect the two to agree.
    bool confirming = false;
    bool needed = false;
};

} // namespace

// Which changes ask for confirmation: the accept button then shows the second panel and keeps the
// dialog open, and nothing is saved or applied; the others are applied by the first accept.
TEST_F(GraphicOptionsDialogTest, OnlySixKindsOfChangeAskForConfirmation)
{
    // Button n of a row stands for level n + 1, so index 1 of the cars row gives 2, and a click on
    // a switch that is on gives 0. The starting value matters as well as the click: from a stored
    // width of 1152, choosing 800 x 600 is applied at once, while 1024 x 768 asks.
    const struct
    {
        const char* change;
        // Changes the starting block before it is stored; nullptr leaves the block as
        // StartedOptions made it.
        std::function<void(cVYRGraphicOptions&)> stored;
        Uint32 click;
        bool confirm;
        // Must be set in a row that expects no confirmation, since calling an empty std::function
        // throws. Rows that ask leave the loop body before the call and can have nullptr.
        std::function<void(const cVYRGraphicOptions&)> check;
    } cases[] = {
        {"visual effects", nullptr, kVYRGraphicVisualEffectsIDs[0], false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kVisualEffects), 1); }},
        {"cars and pells", nullptr, kVYRGraphicCarsPellsIDs[1], false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kCarsPells), 2); }},
        {"shadows", nullptr, kVYRGraphicShadowsIDs[0], false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kShadows), 1); }},
        {"texture quality", nullptr, kVYRGraphicTextureQualityIDs[1], false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kTextureQuality), 2); }},
        {"atmosphere", nullptr, kVYRGraphicAtmosphereID, false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kAtmosphericEffects), 0); }},
        {"water", nullptr, kVYRGraphicWaterID, false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kWaterEffects), 0); }},
        {"variable speeds", nullptr, kVYRGraphicVariableSpeedID, false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kVariableSpeedAutomata), 0); }},
        {"load speed", nullptr, kVYRGraphicLoadSpeedIDs[0], false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kBuildingLoadSpeed), 1); }},
        {"screen size", nullptr, kVYRGraphicScreenSizeIDs[2], true, nullptr},
        {"colour depth", nullptr, kVYRGraphicDepth32ID, true, nullptr},
        {"renderer", nullptr, kVYRGraphicSoftwareID, true, nullptr},
        {"graphic detail", nullptr, kVYRGraphicDetailIDs[0], true, nullptr},
        {"cursor", nullptr, kVYRGraphicCursorID, true, nullptr},
        {"translucent interface", nullptr, kVYRGraphicTranslucentID, true, nullptr},
        {"no colour depth yet, 16 chosen", [](cVYRGraphicOptions& o) { o.SetColourDepth(0); },
         kVYRGraphicDepth16ID, true, nullptr},
        {"another screen size, 800 x 600 chosen",
         [](cVYRGraphicOptions& o) { o.SetScreenWidth(1152); }, kVYRGraphicScreenSizeIDs[0], false,
         [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetScreenWidth(), 800u); }},
        {"another screen size, 1024 x 768 chosen",
         [](cVYRGraphicOptions& o) { o.SetScreenWidth(1152); }, kVYRGraphicScreenSizeIDs[1], true,
         nullptr},
        {"another driver, software chosen",
         [](cVYRGraphicOptions& o) { o.SetOption(kRenderer, 0xff); }, kVYRGraphicSoftwareID, false,
         [](const cVYRGraphicOptions& o)
         {
             // Going from 0xff to software gives 0 and leaves the first-time byte cleared. Going
             // from 0xff to hardware, in the next test, sets it.
             EXPECT_EQ(o.GetOption(kRenderer), 0);
             EXPECT_FALSE(o.IsFirstTime());
         }},
        {"another driver, nothing chosen",
         [](cVYRGraphicOptions& o) { o.SetOption(kRenderer, 0xff); }, kVYRGraphicShadowsIDs[0],
         false, [](const cVYRGraphicOptions& o) { EXPECT_EQ(o.GetOption(kRenderer), 0xff); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        // A fresh block for each row, so one row's choice cannot turn the next row's click into no
        // change.
        cVYRGraphicOptions options = StartedOptions();
        if (c.stored)
            c.stored(options);
        Store(options);
        // Both lists grow with each accept, so they are emptied here to make the counts below
        // those of this row.
        app.saved.clear();
        app.applied.clear();
        // The list ends at the first accept, so a row that asks is left standing at the second
        // panel with nothing confirmed.
        Run({c.click, kVYRGraphicOptionsAcceptID});
        EXPECT_EQ(confirming, c.confirm);
        EXPECT_EQ(needed, c.confirm);
        if (c.confirm)
        {
            EXPECT_TRUE(app.saved.empty());
            EXPECT_TRUE(app.applied.empty());
            continue;
        }
        ASSERT_EQ(app.saved.size(), 1u);
        ASSERT_EQ(app.applied.size(), 1u);
        // The shadows rows give this its force: their click changes the level to 1, so a save made
        // before the choices were written would hold the old level.
        EXPECT_EQ(app.saved[0].GetOption(kShadows), Stored().GetOption(kShadows))
            << "the choices are in the record when it is saved";
        // Looks at the block that was handed over to be applied, not at the one in memory.
        c.check(app.applied[0]);
    }
}

// The confirmation panel's accept applies what the main panel holds; a new renderer also asks
// for recommended options at the next start.
TEST_F(GraphicOptionsDialogTest, TheConfirmedChoicesAreSavedAndApplied)
{
    // Renderer 1 to 0 and 0xff to 1 both count as a new renderer. The third row confirms a size
    // alone, so the renderer stays 1 and the first-time byte stays cleared.
    const struct
    {
        const char* name;
        Uint8 renderer;
        Uint32 click;
        // StartedOptions clears this byte, so true can come from the dialog alone.
        bool firstTime;
        Uint8 rendererAfter;
    } cases[] = {
        {"hardware to software", 1, kVYRGraphicSoftwareID, true, 0},
        {"another driver to hardware", 0xff, kVYRGraphicHardwareID, true, 1},
        {"a screen size only", 1, kVYRGraphicScreenSizeIDs[3], false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cVYRGraphicOptions options = StartedOptions();
        options.SetOption(kRenderer, c.renderer);
        Store(options);
        app.saved.clear();
        app.applied.clear();
        // The third click is delivered if the accept before it left the dialog open; Run stops
        // early otherwise.
        Run({c.click, kVYRGraphicOptionsAcceptID, kVYRGraphicOptionsConfirmedID});
        ASSERT_EQ(app.applied.size(), 1u);
        EXPECT_EQ(app.saved.size(), 1u);
        EXPECT_EQ(app.applied[0].IsFirstTime(), c.firstTime);
        EXPECT_EQ(app.applied[0].GetOption(kRenderer), c.rendererAfter);
        // The record in memory must carry the byte as well, not just the block that was applied.
        EXPECT_EQ(Stored().IsFirstTime(), c.firstTime);
    }
}

// The reading direction: a block is stored, and the state of the buttons is compared with it
// before anything is clicked.
TEST_F(GraphicOptionsDialogTest, TheButtonsShowTheStoredBlock)
{
    cVYRGraphicOptions options = StartedOptions();
    // Level 2 must light the second button of its row and leave the first and third off; the table
    // checks all three.
    options.SetOption(kVisualEffects, 2);
    options.SetOption(kShadows, 1);
    options.SetOption(kTextureQuality, 3);
    options.SetOption(kCursor, 0);
    options.SetOption(kWaterEffects, 0);
    options.SetOption(kRenderer, 0);
    // Width and height together pick the size button, here the one at index 2.
    options.SetScreenWidth(1280);
    options.SetScreenHeight(1024);
    options.SetColourDepth(32);
    Store(options);
    // Atmosphere is not set above, so its row shows the value of a new block. Pairs such as
    // software and hardware are listed from both sides, to catch two buttons lit at once.
    const struct
    {
        Uint32 id;
        bool on;
    } expected[] = {
        {kVYRGraphicVisualEffectsIDs[0], false},
        {kVYRGraphicVisualEffectsIDs[1], true},
        {kVYRGraphicVisualEffectsIDs[2], false},
        {kVYRGraphicShadowsIDs[0], true},
        {kVYRGraphicTextureQualityIDs[2], true},
        {kVYRGraphicCursorID, false},
        {kVYRGraphicWaterID, false},
        {kVYRGraphicAtmosphereID, true},
        {kVYRGraphicSoftwareID, true},
        {kVYRGraphicHardwareID, false},
        {kVYRGraphicScreenSizeIDs[2], true},
        {kVYRGraphicScreenSizeIDs[1], false},
        {kVYRGraphicDepth32ID, true},
        {kVYRGraphicDepth16ID, false},
    };
    // Filled while the dialog is up and compared after it has closed, as the buttons can be asked
    // only while their windows exist.
    std::vector<std::pair<Uint32, bool>> seen;
    onFrame = [&](cIKWWin* dialog, int frame)
    {
        if (frame != 0)
            return;
        for (const auto& e : expected)
            seen.emplace_back(e.id, Checked(dialog, e.id));
        EXPECT_TRUE(Visible(kVYRGraphicOptionsMainPanelID));
        EXPECT_FALSE(Visible(kVYRGraphicOptionsConfirmPanelID));
        EXPECT_EQ(dialog->GetWidth(), 800) << "the dialog covers its parent";
        Click(dialog, kVYRGraphicOptionsCloseID);
    };
    const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
    ASSERT_TRUE(dialog->Open(0));
    dialog->RunModal();
    // Also proves that the hook ran; with an empty list the loop below would pass without checking
    // anything.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].second, expected[i].on) << std::hex << expected[i].id;
    EXPECT_TRUE(app.saved.empty()) << "closing applies nothing";
}

// A level outside 1 to 3 leaves four rows as the layout made them and turns the other two off;
// without a button on, the stored level stays.
TEST_F(GraphicOptionsDialogTest, ALevelOutOfRangeIsKeptUntilALevelIsChosen)
{
    cVYRGraphicOptions options = StartedOptions();
    // These are the six options with a row of level buttons, and 7 matches none of their three
    // levels.
    for (eVYRGraphicOption option : {kVisualEffects, kCarsPells, kShadows, kGraphicDetail,
                                     kTextureQuality, kBuildingLoadSpeed})
        options.SetOption(option, 7);
    Store(options);
    bool anyOn = false;
    onFrame = [&](cIKWWin* dialog, int frame)
    {
        if (frame != 0)
            return;
        // Spans give the three arrays one common type, so a single loop can walk them.
        for (std::span<const Uint32> row : {std::span<const Uint32>(kVYRGraphicTextureQualityIDs),
                                            std::span<const Uint32>(kVYRGraphicLoadSpeedIDs),
                                            std::span<const Uint32>(kVYRGraphicVisualEffectsIDs)})
            for (Uint32 id : row)
                anyOn = anyOn || Checked(dialog, id);
        // The one choice made: index 2 stands for level 3, so this option alone should leave 7. It
        // is delivered before the accept, which has to find the button already on.
        Click(dialog, kVYRGraphicCarsPellsIDs[2]);
        manager->ProcessPostedMessages();
        Click(dialog, kVYRGraphicOptionsAcceptID);
    };
    const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
    ASSERT_TRUE(dialog->Open(0));
    dialog->RunModal();
    EXPECT_FALSE(anyOn);
    // One accept was enough. A change of graphic detail would have asked for confirmation, but 7
    // kept as 7 is no change.
    ASSERT_EQ(app.applied.size(), 1u);
    EXPECT_EQ(app.applied[0].GetOption(kCarsPells), 3);
    EXPECT_EQ(app.applied[0].GetOption(kVisualEffects), 7);
    EXPECT_EQ(app.applied[0].GetOption(kGraphicDetail), 7);
    EXPECT_EQ(app.applied[0].GetOption(kBuildingLoadSpeed), 7);
}

// The recommended values fill the record and the buttons; closing then leaves them in memory,
// neither saved nor applied.
TEST_F(GraphicOptionsDialogTest, RecommendedValuesThenCloseStayInMemoryOnly)
{
    Store(StartedOptions());
    // Stands in for the program's advice and sets three values, so the test knows what the
    // recommended button must bring.
    app.recommend = [](cVYRGraphicOptions& o)
    {
        o.SetOption(kShadows, 1);
        o.SetScreenWidth(800);
        o.SetScreenHeight(600);
    };
    bool shadowLow = false;
    onFrame = [&](cIKWWin* dialog, int frame)
    {
        if (frame != 0)
            return;
        Click(dialog, kVYRGraphicOptionsRecommendedID);
        // The recommendation takes effect when the click is delivered, so the buttons are read
        // after this call.
        manager->ProcessPostedMessages();
        // Needs both buttons on: shadows 1 is index 0 of its row, and 800 x 600 is index 0 of the
        // sizes.
        shadowLow = Checked(dialog, kVYRGraphicShadowsIDs[0]) &&
                    Checked(dialog, kVYRGraphicScreenSizeIDs[0]);
        Click(dialog, kVYRGraphicOptionsCloseID);
    };
    const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
    ASSERT_TRUE(dialog->Open(0));
    dialog->RunModal();
    EXPECT_TRUE(shadowLow);
    // The memory record has changed although the dialog was closed without an accept; the two
    // empty lists below show that it went no further.
    EXPECT_EQ(Stored().GetOption(kShadows), 1);
    EXPECT_EQ(Stored().GetScreenWidth(), 800u);
    EXPECT_TRUE(app.saved.empty());
    EXPECT_TRUE(app.applied.empty());
}

// The accept posts the preferences message; it reaches its targets on the server's next run,
// when the dialog has closed.
TEST_F(GraphicOptionsDialogTest, ThePreferencesMessageArrivesAfterTheDialogClosed)
{
    Store(StartedOptions());
    // Starts as true, the failing value, so a message that never arrives cannot pass for one that
    // came after the close.
    bool openWhenDelivered = true;
    target->onMessage = [&](cIKWMessage*)
    { openWhenDelivered = cVYRGraphicOptionsDialog::IsOpen(); };
    bool deliveredAtTheClick = true;
    onFrame = [&](cIKWWin* dialog, int frame)
    {
        if (frame != 0)
            return;
        Click(dialog, kVYRGraphicOptionsAcceptID);
        // Delivers the window manager's messages, which carry the click. The preferences message
        // waits in the separate queue of messages, so the target must still have seen nothing.
        manager->ProcessPostedMessages();
        deliveredAtTheClick = !target->types.empty();
    };
    const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
    ASSERT_TRUE(dialog->Open(0));
    dialog->RunModal();
    // Runs that queue by hand once the modal loop is over; until then the posted message stays
    // undelivered.
    messages->ProcessQueue(10);
    EXPECT_FALSE(deliveredAtTheClick) << "posted, not sent";
    // Comparing the whole list also rules out a second message of the same type.
    EXPECT_EQ(target->types, std::vector<Uint32>{0x231bbf91u});
    EXPECT_FALSE(openWhenDelivered);
    EXPECT_EQ(app.applied.size(), 1u);
}

// One dialog at a time: a second opener, from wherever, gets no window and returns at once.
TEST_F(GraphicOptionsDialogTest, ASecondDialogDoesNotOpenWhileOneIsUp)
{
    Store(StartedOptions());
    bool secondOpened = true;
    int runsInside = 0;
    onFrame = [&](cIKWWin* dialog, int frame)
    {
        if (frame != 0)
            return;
        // Making a second object is allowed; it is Open that refuses it.
        const cKWRefPtr<cVYRGraphicOptionsDialog> second(new cVYRGraphicOptionsDialog());
        secondOpened = second->Open(0);
        // The count includes the outer run, so the difference tells how many modal loops began
        // inside this hook. Both ways in are tried: RunModal on a dialog that did not open, and
        // the function that does the whole job itself.
        const int before = modalRuns;
        second->RunModal();
        VYRRunGraphicOptionsDialog();
        runsInside = modalRuns - before;
        EXPECT_TRUE(cVYRGraphicOptionsDialog::IsOpen()) << "the first one stays open";
        Click(dialog, kVYRGraphicOptionsCloseID);
    };
    const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
    ASSERT_TRUE(dialog->Open(0));
    dialog->RunModal();
    EXPECT_FALSE(secondOpened);
    EXPECT_EQ(runsInside, 0);
    EXPECT_EQ(modalRuns, 1);
    // The first dialog has closed by now, so this refusal is due to the kind and not to a dialog
    // already up. The check after it shows that a failed Open does not leave one marked as open.
    const cKWRefPtr<cVYRGraphicOptionsDialog> unknown(new cVYRGraphicOptionsDialog());
    EXPECT_FALSE(unknown->Open(1)) << "an unknown kind";
    EXPECT_FALSE(cVYRGraphicOptionsDialog::IsOpen());
}

// The desktop's own size stands among the sizes when it is none of the table's, named by it;
// chosen, it is stored and asks for confirmation, and a stored desktop size shows it chosen. A
// desktop of a size the table has adds nothing.
TEST_F(GraphicOptionsDialogTest, TheDesktopsOwnSizeIsOffered)
{
    // 1920 x 1080 is missing from the dialog's table and is offered; 1024 x 768 is in it, so the
    // extra button must stay hidden.
    const struct
    {
        const char* name;
        std::uint32_t width, height;
        bool offered;
    } cases[] = {{"full HD", 1920, 1080, true}, {"a size of the table", 1024, 768, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cDesktopOfSize desktop(c.width, c.height);
        // Set before the dialog is made, so that the desktop size it works with is the one of this
        // row.
        PXSetDisplaySource(&desktop);
        Store(StartedOptions());
        app.applied.clear();
        // Hides the fixture's member of the same name; here it tells whether the desktop button is
        // visible.
        bool shown = false;
        std::string caption;
        onFrame = [&](cIKWWin* dialog, int frame)
        {
            if (frame != 0)
                return;
            cKWRefPtr<cIKWWinBtn> button;
            // The button must be found in both rows: a desktop size that adds nothing hides it and
            // does not remove it.
            ASSERT_TRUE(dialog->FindWindowByIDAs(kVYRGraphicDesktopSizeID, kKWWinBtnIID,
                                                 button.AsPPVoid()));
            shown = button->GetWindow()->IsVisible();
            // Copied into a string that outlives the button, as it is compared after the dialog
            // has closed.
            caption = button->GetCaption().ToChar();
            if (!shown)
            {
                Click(dialog, kVYRGraphicOptionsCloseID);
                return;
            }
            // The whole path of a confirmed change: choose the size, accept, then accept on the
            // second panel. Each click is delivered before the next, since the second panel
            // appears only after the first accept.
            for (Uint32 id : {kVYRGraphicDesktopSizeID, kVYRGraphicOptionsAcceptID,
                              kVYRGraphicOptionsConfirmedID})
            {
                Click(dialog, id);
                manager->ProcessPostedMessages();
            }
        };
        {
            // The inner block drops this dialog's reference before another one is made below.
            const cKWRefPtr<cVYRGraphicOptionsDialog> dialog(new cVYRGraphicOptionsDialog());
            ASSERT_TRUE(dialog->Open(0));
            dialog->RunModal();
        }
        EXPECT_EQ(shown, c.offered);
        if (c.offered)
        {
            EXPECT_EQ(caption, "1920 x 1080");
            ASSERT_EQ(app.applied.size(), 1u) << "confirmed and applied";
            EXPECT_EQ(Stored().GetScreenWidth(), 1920u);
            EXPECT_EQ(Stored().GetScreenHeight(), 1080u);
            bool chosen = false;
            // Replaces the first hook, which would otherwise choose and confirm the size once
            // more. This one just reads the button and closes.
            onFrame = [&](cIKWWin* dialog, int frame)
            {
                if (frame != 0)
                    return;
                chosen = Checked(dialog, kVYRGraphicDesktopSizeID);
                Click(dialog, kVYRGraphicOptionsCloseID);
            };
            const cKWRefPtr<cVYRGraphicOptionsDialog> again(new cVYRGraphicOptionsDialog());
            ASSERT_TRUE(again->Open(0));
            again->RunModal();
            EXPECT_TRUE(chosen) << "shown chosen when the dialog opens again";
        }
        // The hook refers to variables of this pass of the loop, so it is dropped before they go.
        onFrame = nullptr;
        // The display source is a pointer to desktop, which ends with this pass, so it is taken
        // back here.
        PXSetDisplaySource(nullptr);
    }
}
