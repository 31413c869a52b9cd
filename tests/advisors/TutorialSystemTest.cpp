/*
 * Drives a real cVYRTutorialSystem through cheat text, window commands, game messages and saved
 * records, and checks its id, step, current task and the registry's in-progress flag. Setup runs
 * the fixture, then the scripts, then creates the system. Play selects a tutorial with the "save"
 * cheat and starts it. Posted messages take effect once Drain has run, whereas SendGameMessageNow
 * is followed directly by its checks. Tests that need a fresh system call MakeSystem again, while
 * the registry and application keep their state between systems.
 */
#include "advisors/tutorial/cVYRTutorialController.h"
#include "advisors/tutorial/cVYRTutorialSystem.h"
#include "advisors/tutorial/cVYRTutorialTask.h"
#include "app/VYRAppMessages.h"
#include "app/cVYRCheatCodeManager.h"
#include "city/cIVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/cKWMessage.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "tests/app/CheatCodeManagerStandIn.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/TutorialTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{

// Tutorial 0x31 plays tasks 2 and 3 of four; tutorial 0x40 is another one of the region.
constexpr const char* kSystemScripts = R"(
tutorial_registry = { tutorials = {
    [0x31] = { order = 1, task_first = 2, task_count = 2, region_dir = "k" },
    [0x40] = { order = 2, task_first = 4, task_count = 1, region_dir = "k" } } }
local function button(id) return { task_action = { function_index = 4, startX = 0, startZ = 0,
    endX = 0, endZ = 0, extraData = 0, target_guid = id }, zoomLevel = 1, cameraX = 0,
    cameraZ = 0, window_offsetX = 0, window_offsetY = 0, no_edge_scroll = 1, csi = 0 } end
tutorialtasks = { button("a1"), button("a2"), button("a3"), button("a4") }
)";

class TutorialSystem : public cTutorialFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it installs the framework, application and services. The
        // scripts follow, so the registry knows the tutorials before a system is initialised.
        cTutorialFixture::SetUp();
        StartScripts(kSystemScripts);
        MakeSystem();
    }
    // Selects the tutorial the way an author's save does, then starts it.
    void Play(Uint32 id)
    {
        // The id is typed in decimal, so 0x31 goes out as "save 49".
        system->OnCheatText(("save " + std::to_string(id)).c_str());
        system->StartTutorial();
    }
    // The entry is dereferenced directly, so the id has to be one that kSystemScripts registers:
    // 0x31 or 0x40.
    bool Finished(Uint32 id) { return !registry->FindTutorial(id)->inProgress; }
    Uint32 CurrentGuid()
    {
        cVYRTutorialTask* task = system->GetCurrentTask();
        // Zero stands for no task and cannot be mistaken for a target, as the scripts use 0xa1 to
        // 0xa4.
        return task ? task->GetTargetGuid() : 0;
    }
    cAdvisorRecords records;
};

} // namespace

TEST_F(TutorialSystem, TheAdvisorSystemsStateReachesTheRegistry)
{
    ASSERT_NE(registry->FindTutorial(0x31), nullptr);
    EXPECT_EQ(registry->FindTutorial(0x31)->taskFirst, 2);
}

TEST_F(TutorialSystem, WithoutAControllerTheQueriesAnswerTheirDefaults)
{
    Sint32 x = 5;
    Sint32 y = 6;
    // The command names 0xa2, the target of the tutorial's first task, so a wrong target is not
    // what leaves the system unchanged here.
    const Uint32 command[4] = {3, 0x287259f6, 0xa2, 0};
    EXPECT_FALSE(system->SetTutorialStep(0x31, 0));
    EXPECT_EQ(system->GetCurrentTask(), nullptr);
    EXPECT_TRUE(system->IsEdgeScrollAllowed());
    EXPECT_TRUE(system->FilterCityPointer(x, y, -1));
    EXPECT_TRUE(system->OnWindowCommand(command));
    EXPECT_TRUE(system->NotifyZoningRefused(1));
    EXPECT_EQ(system->GetTutorialID(), 0xFFFFFFFFu);
    EXPECT_FALSE(system->IsTutorialRunning());
}

TEST_F(TutorialSystem, StartingPlaysTheTutorialsTasksAndButtonsAdvanceThem)
{
    // The entry starts out as finished, so the check after Play shows that starting puts it back
    // in progress.
    registry->SetTutorialInProgress(0x31, false);
    Play(0x31);
    EXPECT_TRUE(system->IsTutorialRunning());
    EXPECT_FALSE(Finished(0x31));
    // task_first is 2, so step 0 plays the second table entry, whose target is a2. With task_count
    // 2, step 1 is a3 and the last.
    EXPECT_EQ(CurrentGuid(), 0xa2u);
    EXPECT_FALSE(system->IsEdgeScrollAllowed());

    // Only the target's command advances.
    system->OnWindowCommand({3, 0x287259f6, 0xa3, 0});
    EXPECT_EQ(CurrentGuid(), 0xa2u);
    // The target is right this time, but the first word is 2 instead of 3, and the task stays.
    system->OnWindowCommand({2, 0x287259f6, 0xa2, 0});
    EXPECT_EQ(CurrentGuid(), 0xa2u);
    // With 0x49d993d4 as the second word the target is taken from the fourth word, not the third.
    system->OnWindowCommand({3, 0x49d993d4, 0, 0xa2});
    EXPECT_EQ(CurrentGuid(), 0xa3u);
    EXPECT_EQ(system->GetStep(), 1u);
    EXPECT_TRUE(system->GetController()->IsLastTask());

    // Completing the last task posts the end of a completed tutorial.
    system->OnWindowCommand({3, 0x287259f7, 0xa3, 0});
    // The end waits in the queue until it is processed, so the checks have to come after this
    // call.
    Drain();
    EXPECT_FALSE(system->IsTutorialRunning());
    EXPECT_EQ(system->GetController(), nullptr);
    EXPECT_TRUE(Finished(0x31));
    EXPECT_FALSE(system->HasEndedIncomplete());
}

TEST_F(TutorialSystem, AStepOutsideTheRangeKeepsTheTaskAndMarksTheStep)
{
    Play(0x31);
    // The rows run in order on one system and build on each other. Step 1 is the last of two and
    // shows a3. Step 2 is refused, so the step reads 0xFFFFFFFF while a3 stays from the row
    // before. Step 0 then brings back a2. The call returns true for refused steps too.
    const struct
    {
        Uint32 step;
        Uint32 stored;
        Uint32 guid;
    } cases[] = {{1, 1, 0xa3}, {2, 0xFFFFFFFF, 0xa3}, {0xFFFFFFFF, 0xFFFFFFFF, 0xa3}, {0, 0, 0xa2}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(system->SetTutorialStep(0x31, c.step));
        EXPECT_EQ(system->GetStep(), c.stored) << c.step;
        EXPECT_EQ(CurrentGuid(), c.guid) << c.step;
    }
    // Another tutorial's id is kept even when its step is refused.
    EXPECT_TRUE(system->SetTutorialStep(0x40, 3));
    // 0x40 has a single task, so step 3 is out of its range, and the current task is still the a2
    // left by the last row.
    EXPECT_EQ(system->GetTutorialID(), 0x40u);
    EXPECT_EQ(system->GetStep(), 0xFFFFFFFFu);
    EXPECT_EQ(CurrentGuid(), 0xa2u);
}

TEST_F(TutorialSystem, QuittingCountsAsFinishedOnlyOnceTheCityIsSaved)
{
    Play(0x31);
    system->OnCheatText("QUIT");
    EXPECT_FALSE(system->IsTutorialRunning());
    EXPECT_TRUE(system->HasEndedIncomplete());
    EXPECT_FALSE(Finished(0x31));
    // The unfinished end stays pending until this message, which marks the registry entry finished
    // and clears the pending flag together.
    SendGameMessageNow(kVYRMessagePreSave);
    EXPECT_TRUE(Finished(0x31));
    EXPECT_FALSE(system->HasEndedIncomplete());

    // An end message without a controller changes nothing.
    registry->SetTutorialInProgress(0x31, true);
    // The entry was put back in progress just before, so an end message that took effect would
    // show up as finished.
    SendGameMessageNow(kVYRMessageTutorial_EndTutorial, 0);
    EXPECT_FALSE(Finished(0x31));
}

TEST_F(TutorialSystem, TheQuitDialogEndsIncompleteBeforeTheLastTask)
{
    Play(0x31);
    // The tutorial stands at step 0 of two, short of its last task, which is why this end counts
    // as incomplete.
    system->GetController()->OnButtonClicked(cVYRTutorialController::kQuitEndButton);
    Drain();
    EXPECT_FALSE(system->IsTutorialRunning());
    EXPECT_TRUE(system->HasEndedIncomplete());
    EXPECT_FALSE(Finished(0x31));
}

TEST_F(TutorialSystem, CheatFormsSelectStepAndSave)
{
    // The code word is optional, verbs ignore case, and ids are read as decimal or 0x hexadecimal,
    // so "0x1f" gives 31. Ids 0 and 0xFFFFFFFF select nothing and save nothing. A bare "save"
    // saves the city without selecting, and a second argument rejects the line. Id 31 is not in
    // the scripts, yet the system reports running: a selected id is enough, without a started
    // controller.
    const struct
    {
        const char* text;
        Uint32 id;
        bool running;
        int citySaves;
    } cases[] = {
        {"save 0", 0xFFFFFFFF, false, 0},    {"save 0xFFFFFFFF", 0xFFFFFFFF, false, 0},
        {"Zivorizu save 0x1f", 31, true, 1}, {"SAVE 49", 49, true, 1},
        {"save", 0xFFFFFFFF, false, 1},      {"save 1 2", 0xFFFFFFFF, false, 0},
        {"bogus 3", 0xFFFFFFFF, false, 0},
    };
    for (const auto& c : cases)
    {
        // A new system has no id selected, so no row sees the one before. The save counter belongs
        // to the application and has to be cleared by hand.
        MakeSystem();
        app.citySaves = 0;
        system->OnCheatText(c.text);
        EXPECT_EQ(system->GetTutorialID(), c.id) << c.text;
        EXPECT_EQ(system->IsTutorialRunning(), c.running) << c.text;
        EXPECT_EQ(app.citySaves, c.citySaves) << c.text;
    }
}

TEST_F(TutorialSystem, CheatVerbsStepAndAdvanceTheRunningTutorial)
{
    Play(0x31);
    system->OnCheatText("Next");
    EXPECT_EQ(CurrentGuid(), 0xa3u);
    system->OnCheatText("step 0");
    EXPECT_EQ(CurrentGuid(), 0xa2u);
    // The verb reaches the current region as ResetTutorialCity with the running id, which the test
    // region logs.
    system->OnCheatText("reset");
    EXPECT_EQ(region.resets, (std::vector<Uint32>{0x31}));
    EXPECT_EQ(system->GetStep(), 0u);

    // The cheat code's message carries the line after the code word.
    cPXString line("next");
    cKWRefPtr<cKWMessage> message(new cKWMessage(kVYRMessageCheatCode));
    message->SetData(1, cVYRTutorialSystem::kCheatCode);
    // The cast picks the string's cIKWString part before the address goes into the message. The
    // message carries a pointer, so line has to outlive both deliveries.
    message->SetDataPointer(2, static_cast<const cIKWString*>(&line));
    system->DoMessage(message.get());
    EXPECT_EQ(CurrentGuid(), 0xa3u);
    // Another code is not the tutorial's.
    message->SetData(1, 0x1234);
    // Going back to a2 first makes the next check meaningful: had the foreign code been obeyed,
    // its "next" would lead to a3 again.
    system->OnCheatText("step 0");
    system->DoMessage(message.get());
    EXPECT_EQ(CurrentGuid(), 0xa2u);
}

namespace
{
// Records registered code words by id and notification targets as a set, so a test can count them.
// Targets are kept as plain pointers without a reference. The reference count is fixed at 1
// because the object lives on the test's stack.
class cTutorialCheats final : public cCheatCodeManagerStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool RegisterCheatCode(Uint32 id, const cIKWString& word) override
    {
        codes[id] = word.ToChar();
        return true;
    }
    // Erase gives the number of entries removed, so an id that was not registered answers false.
    bool UnregisterCheatCode(Uint32 id) override { return codes.erase(id) > 0; }
    bool AddNotificationTarget(cIKWMessageTarget* target, Uint32) override
    {
        targets.insert(target);
        return true;
    }
    bool RemoveNotificationTarget(cIKWMessageTarget* target, Uint32) override
    {
        return targets.erase(target) > 0;
    }
    std::map<Uint32, std::string> codes;
    std::set<cIKWMessageTarget*> targets;
};
} // namespace

TEST_F(TutorialSystem, TheCheatCodeIsRegisteredOnlyInDebugMode)
{
    cTutorialCheats cheats;
    VYRSetCachedCheatCodeManager(&cheats);
    for (const bool debug : {false, true})
    {
        // The flag has to be set before MakeSystem, because registration has already been decided
        // by the time it returns.
        app.debug = debug;
        MakeSystem();
        EXPECT_EQ(cheats.codes.count(cVYRTutorialSystem::kCheatCode), debug ? 1u : 0u);
        EXPECT_EQ(cheats.targets.size(), debug ? 1u : 0u);
        if (debug)
            EXPECT_EQ(cheats.codes[cVYRTutorialSystem::kCheatCode], "Zivorizu");
        // Shutdown has to take back both the code word and the target, otherwise the manager would
        // keep pointing at a system that has gone.
        system->Shutdown();
        EXPECT_TRUE(cheats.codes.empty());
        EXPECT_TRUE(cheats.targets.empty());
    }
    // The manager is a local object while the fixture holds the system until TearDown, so the
    // cache must let go of it here.
    VYRSetCachedCheatCodeManager(nullptr);
}

// The line the player types into the cheat dialog goes through the game's own manager: only
// in debug mode, and only while the system is up, does "Zivorizu next" step the tutorial.
TEST_F(TutorialSystem, TheCodeTypedThroughTheGamesManagerStepsTheTutorial)
{
    cKWRefPtr<cVYRCheatCodeManager> cheats(new cVYRCheatCodeManager());
    VYRSetCachedCheatCodeManager(cheats.get());
    for (const bool debug : {false, true})
    {
        app.debug = debug;
        MakeSystem();
        Play(0x31);
        Uint32 code = 0;
        // The typed word is in lower case while "Zivorizu" was registered, so the match ignores
        // case. Without debug the word is unknown and the task stays a2.
        EXPECT_EQ(cheats->ProcessCheatText(cPXString("zivorizu next"), code), debug);
        EXPECT_EQ(CurrentGuid(), debug ? 0xa3u : 0xa2u) << debug;
        system->Shutdown();
        EXPECT_FALSE(cheats->ProcessCheatText(cPXString("Zivorizu step 0"), code));
    }
    VYRSetCachedCheatCodeManager(nullptr);
}

TEST_F(TutorialSystem, RecordsKeepTheStateAndMapTheOldIds)
{
    Play(0x31);
    system->SetTutorialStep(0x31, 1);
    const std::vector<Uint8> bytes = records.Of(*system);
    // This system is never initialised, which shows that reading a record depends on no running
    // service.
    cKWRefPtr<cVYRTutorialSystem> loaded(new cVYRTutorialSystem());
    ASSERT_TRUE(records.Read(*loaded, bytes));
    EXPECT_TRUE(loaded->IsTutorialRunning());
    EXPECT_EQ(loaded->GetStep(), 1u);
    EXPECT_EQ(loaded->GetTutorialID(), 0x31u);

    // Stored ids 0 and 1 are replaced on reading by two fixed ids, while 2 comes through
    // unchanged.
    const struct
    {
        Uint32 stored;
        Uint32 id;
    } ids[] = {{0, 0x8a5b7a6c}, {1, 0xea5d6dc8}, {2, 2}};
    for (const auto& c : ids)
    {
        std::vector<Uint8> changed = bytes;
        // A nonzero first byte means the numbers are written least byte first. The id lies at
        // offset 7: for a stored 1, byte 7 becomes 1 in that order, and byte 10 in the other.
        const bool leastFirst = changed[0] != 0;
        for (int i = 0; i < 4; ++i)
            changed[7 + (leastFirst ? i : 3 - i)] = static_cast<Uint8>(c.stored >> (8 * i));
        ASSERT_TRUE(records.Read(*loaded, changed));
        EXPECT_EQ(loaded->GetTutorialID(), c.id) << c.stored;
    }
    std::vector<Uint8> old = bytes;
    cAdvisorRecords::SetVersion(old, 1);
    EXPECT_FALSE(records.Read(*loaded, old));
    // Five bytes end before the id at offset 7, so the read has to fail.
    std::vector<Uint8> cut(bytes.begin(), bytes.begin() + 5);
    EXPECT_FALSE(records.Read(*loaded, cut));
}

TEST_F(TutorialSystem, ALoadRestartsTheTutorialAtItsStepOnce)
{
    Play(0x31);
    system->SetTutorialStep(0x31, 1);
    const std::vector<Uint8> bytes = records.Of(*system);
    // Ending with false leaves the registry entry in progress, so the loaded copy may still start
    // the tutorial.
    system->EndTutorial(false);

    cVYRTutorialSystem& loaded = MakeSystem();
    ASSERT_TRUE(records.Read(loaded, bytes));
    SendGameMessageNow(kVYRMessagePostCityInitComplete);
    ASSERT_NE(loaded.GetController(), nullptr);
    EXPECT_EQ(CurrentGuid(), 0xa3u);
    loaded.EndTutorial(false);
    // A valid step is put back before the second message, so the step is not what holds back
    // another start.
    loaded.SetStep(0);
    SendGameMessageNow(kVYRMessagePostCityInitComplete);
    EXPECT_EQ(loaded.GetController(), nullptr);

    // A finished tutorial, or a saved step past its range, starts no task.
    const struct
    {
        bool finished;
        Uint32 step;
        // Step 7 is past the two tasks: a controller is made but has no task. A finished tutorial
        // gets no controller at all.
        bool controller;
    } cases[] = {{true, 0, false}, {false, 7, true}};
    for (const auto& c : cases)
    {
        registry->SetTutorialInProgress(0x31, !c.finished);
        cVYRTutorialSystem& again = MakeSystem();
        ASSERT_TRUE(records.Read(again, bytes));
        // The record holds step 1, and the row's step replaces it before the message that would
        // restart the tutorial.
        again.SetStep(c.step);
        SendGameMessageNow(kVYRMessagePostCityInitComplete);
        EXPECT_EQ(again.GetController() != nullptr, c.controller);
        EXPECT_EQ(again.GetCurrentTask(), nullptr);
    }
}
