/*
 * Checks how the cheat-code manager matches typed lines to registered words, tells its targets,
 * and saves and restores its record of what was typed. Most tests work on a bare manager that the
 * fixture fills with four words; they type lines through Type and then look at the returned code,
 * at what the listeners heard or at the recorded entries. The last test starts the whole
 * application and reaches the manager as a service.
 */
#include "app/cVYRCheatCodeManager.h"

#include "AppFixture.h"
#include "app/cVYRApp.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageTarget.h"
#include "util/cIKWString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Notes every code it hears with the typed text; may take itself or another target away.
class cCheatListener final : public cIKWMessageTarget
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // Listeners are local objects of a test, so the counts are fixed and a Release cannot delete
    // one.
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool DoMessage(cIKWMessage* message) override
    {
        // Value 1 of the message is the code and object 2 the typed line.
        const auto* text = message->GetDataAs<cIKWString>(2);
        heard.emplace_back(message->GetData(1), text ? text->ToChar() : "(none)");
        // The removal runs while the manager is still telling its targets, which is the case the
        // tests want to provoke.
        if (removeOnHearing)
            manager->RemoveNotificationTarget(removeOnHearing, removeCode);
        return true;
    }
    std::vector<std::pair<Uint32, std::string>> heard;
    cVYRCheatCodeManager* manager = nullptr;
    cIKWMessageTarget* removeOnHearing = nullptr;
    Uint32 removeCode = 0;
};

class CheatCodeManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& [id, word] : kWords)
            ASSERT_TRUE(manager->RegisterCheatCode(id, cPXString(word)));
    }
    Uint32 Type(const char* text)
    {
        // Starts as neither 0 nor a registered code, so a refusal that leaves the value untouched
        // fails the check below.
        Uint32 code = 0xdead;
        const bool known = manager->ProcessCheatText(cPXString(text), code);
        EXPECT_EQ(known, code != 0) << text;
        return code;
    }
    // "We" is also the beginning of the longer phrase, which lets a test see which of the two
    // wins.
    static constexpr std::pair<Uint32, const char*> kWords[] = {
        {0x10, "levy"}, {0x20, "BoldDollar"}, {0x30, "We shall not permit!"}, {0x40, "We"}};
    cKWRefPtr<cVYRCheatCodeManager> manager{new cVYRCheatCodeManager()};
};

} // namespace

TEST_F(CheatCodeManager, RecognisesAWholeWordAtTheStartOfTheLineWithoutRegardToCase)
{
    const std::pair<const char*, Uint32> cases[] = {
        {"levy", 0x10},
        {"LEVY", 0x10},
        {"  bolddollar 500", 0x20},
        {"BoldDollar\t1", 0x20},
        {"levyx", 0},
        {"lev", 0},
        {"x levy", 0},
        {"", 0},
        {"   ", 0},
        // The longer word wins over a shorter one it begins with.
        {"we shall not permit! now", 0x30},
        {"We shall", 0x40},
    };
    // A word counts only when the line ends or white space follows it, so "levyx" gives 0. "We
    // shall" is not the whole phrase and falls back to "We", 0x40.
    for (const auto& [text, code] : cases)
        EXPECT_EQ(Type(text), code) << '"' << text << '"';
}

TEST_F(CheatCodeManager, AWordIsRegisteredOnceAndAnIdCanBeLetGo)
{
    // Words are compared without regard to case, so LEVY collides with levy even under another id.
    EXPECT_FALSE(manager->RegisterCheatCode(0x50, cPXString("LEVY"))) << "the word is taken";
    EXPECT_FALSE(manager->RegisterCheatCode(0x50, cPXString(""))) << "no word";
    EXPECT_FALSE(manager->RegisterCheatCode(0, cPXString("zero"))) << "0 stands for all codes";
    Uint32 count = 0;
    // The return value is the number of words there are, while count goes in as the array's room
    // and comes out as the number written. With room for 2 of the 4 words the call returns 4 and
    // sets count to 2.
    EXPECT_EQ(manager->GetCodeWords(nullptr, count), 4u);
    EXPECT_EQ(count, 4u);
    cPXString words[2];
    count = 2;
    EXPECT_EQ(manager->GetCodeWords(words, count), 4u);
    EXPECT_EQ(count, 2u) << "no more than the array holds";
    EXPECT_STREQ(words[0].ToChar(), "levy");

    EXPECT_TRUE(manager->UnregisterCheatCode(0x10));
    EXPECT_FALSE(manager->UnregisterCheatCode(0x10));
    EXPECT_EQ(Type("levy"), 0u);
    EXPECT_TRUE(manager->RegisterCheatCode(0x50, cPXString("levy"))) << "the word is free again";
    EXPECT_EQ(Type("levy"), 0x50u);
}

TEST_F(CheatCodeManager, TargetsOfTheCodeAndOfAllCodesHearTheTypedLineOnce)
{
    cCheatListener dollars, everything, both;
    EXPECT_TRUE(manager->AddNotificationTarget(&dollars, 0x20));
    EXPECT_FALSE(manager->AddNotificationTarget(&dollars, 0x20)) << "already there";
    EXPECT_TRUE(manager->AddNotificationTarget(&everything, 0));
    EXPECT_TRUE(manager->AddNotificationTarget(&both, 0x20));
    // Registered for the code and for all codes, this target must still hear each line once.
    EXPECT_TRUE(manager->AddNotificationTarget(&both, 0));
    EXPECT_FALSE(manager->AddNotificationTarget(nullptr, 0));

    // Targets get the line without its outer spaces but with whatever follows the word.
    Type("  BoldDollar 123  ");
    Type("levy now");
    Type("nothing");
    using tHeard = std::vector<std::pair<Uint32, std::string>>;
    EXPECT_EQ(dollars.heard, (tHeard{{0x20, "BoldDollar 123"}}));
    EXPECT_EQ(everything.heard, (tHeard{{0x20, "BoldDollar 123"}, {0x10, "levy now"}}));
    EXPECT_EQ(both.heard, (tHeard{{0x20, "BoldDollar 123"}, {0x10, "levy now"}}));

    EXPECT_TRUE(manager->RemoveNotificationTarget(&dollars, 0x20));
    EXPECT_FALSE(manager->RemoveNotificationTarget(&dollars, 0x20));
    Type("BoldDollar");
    EXPECT_EQ(dollars.heard.size(), 1u);
}

TEST_F(CheatCodeManager, ATargetTakenAwayByAnEarlierOneHearsNothingMore)
{
    cCheatListener first, second;
    first.manager = manager.get();
    first.removeOnHearing = &second;
    first.removeCode = 0x10;
    // The order matters: first has to be told before second, so that second is already gone when
    // its turn would come.
    manager->AddNotificationTarget(&first, 0);
    manager->AddNotificationTarget(&second, 0x10);
    Type("levy");
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_TRUE(second.heard.empty());
}

TEST_F(CheatCodeManager, TheTypedCodesAreRecordedAndTheirStateComesBack)
{
    Type("levy");
    Type("levy 2");
    Type("BoldDollar");
    Type("unknown");
    using tEntries = std::vector<std::pair<Uint32, Uint32>>;
    // Each entry is a code and how often it was typed, so the two levy lines make one entry with
    // 2. The unknown line leaves no trace.
    EXPECT_EQ(manager->GetRecordedEntries(), (tEntries{{0x10, 2}, {0x20, 1}}));

    Uint32 size = 0;
    // A null buffer asks for the size alone: 4 bytes for the number of entries and 8 for each,
    // here 20.
    ASSERT_TRUE(manager->GetState(nullptr, size));
    EXPECT_EQ(size, 4u + 2 * 8);
    std::vector<Uint8> state(size);
    Uint32 small = size - 1;
    EXPECT_FALSE(manager->GetState(state.data(), small)) << "the buffer is too small";
    ASSERT_TRUE(manager->GetState(state.data(), size));

    cKWRefPtr<cVYRCheatCodeManager> loaded(new cVYRCheatCodeManager());
    ASSERT_TRUE(loaded->SetState(state.data(), size));
    EXPECT_EQ(loaded->GetRecordedEntries(), manager->GetRecordedEntries());

    manager->ClearRecordedEntries();
    EXPECT_TRUE(manager->GetRecordedEntries().empty());
    ASSERT_TRUE(manager->GetState(nullptr, size));
    EXPECT_EQ(size, 4u);
}

TEST_F(CheatCodeManager, AStateTooShortOrWithCountsBeyondItsSizeChangesNothing)
{
    Type("levy");
    const std::vector<std::pair<Uint32, Uint32>> before = manager->GetRecordedEntries();
    // Three entries claimed, two present.
    const Uint8 damaged[] = {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    const Uint8 huge[] = {0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0};
    const Uint8 empty[] = {0, 0, 0, 0};
    EXPECT_FALSE(manager->SetState(damaged, 3)) << "below 4 bytes";
    EXPECT_FALSE(manager->SetState(nullptr, 8));
    // Three entries need 4 + 3 * 8 = 28 bytes, but the array has 20.
    EXPECT_FALSE(manager->SetState(damaged, sizeof(damaged)));
    EXPECT_FALSE(manager->SetState(huge, sizeof(huge)));
    EXPECT_EQ(manager->GetRecordedEntries(), before);
    // A count of 0 is a valid state, and it empties the record.
    EXPECT_TRUE(manager->SetState(empty, sizeof(empty)));
    EXPECT_TRUE(manager->GetRecordedEntries().empty());
}

namespace
{
class CheatCodeManagerStartUp : public cAppFixture
{
};
} // namespace

TEST_F(CheatCodeManagerStartUp, TheApplicationRunsTheManagerAsAServiceAndHandsItOut)
{
    ASSERT_TRUE(Start());
    cIVYRCheatCodeManager* cheats = app->GetCheatCodeManager();
    ASSERT_NE(cheats, nullptr);
    EXPECT_EQ(VYRGetCachedCheatCodeManager(), cheats);
    cKWRefPtr<cIVYRCheatCodeManager> service;
    ASSERT_TRUE(
        KWGetSystemService(kVYRCheatCodeManagerServiceID, kVYRCheatCodeManagerServiceID, service));
    // The application, the cached pointer and the service lookup all have to lead to one object,
    // or words registered through one would be missing from another.
    EXPECT_EQ(service.get(), cheats);

    cCheatListener listener;
    EXPECT_TRUE(cheats->RegisterCheatCode(0x77, cPXString("Abracadabra")));
    EXPECT_TRUE(cheats->AddNotificationTarget(&listener, 0x77));
    Uint32 code = 0;
    EXPECT_TRUE(cheats->ProcessCheatText(cPXString("abracadabra now"), code));
    EXPECT_EQ(code, 0x77u);
    EXPECT_EQ(listener.heard.size(), 1u);
    // The listener is a local object, so it is taken out while the manager still runs.
    cheats->RemoveNotificationTarget(&listener, 0x77);
    Stop();
    EXPECT_EQ(VYRGetCachedCheatCodeManager(), nullptr) << "the shutdown clears the cache";
}
