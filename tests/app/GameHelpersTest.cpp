/*
 * Checks the free helper functions of the game against a started application: sending and posting
 * messages, money texts, the popup switch, exemplar look-up and opening a resource as a file. Each
 * GameHelpers test gets its data from packed files that SetUp writes before the application
 * starts, and then reads it back through the helpers. The last test does without the application
 * and puts a framework of its own in place, since it needs to decide itself when a window manager
 * is present.
 */
#include "AppFixture.h"
#include "app/VYRGameHelpers.h"
#include "city/cIVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "resdb/cIKWExemplar.h"
#include "tests/framework/MessageTestSupport.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/ui/WinMgrServiceStandIn.h"
#include "util/cIPXFile.h"
#include "util/cKWVariant.h"

namespace
{

constexpr Uint32 kGameMessage = 0x7e1b0001;
const cKWPersistResourceKey kRawKey{0x7e1b0010, 0x7e1b0011, 1};

std::string AsText(const cBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class GameHelpers : public cAppFixture
{
protected:
    // The packed files are written before Start(), so they are in place when the application comes
    // up. A failed ASSERT here keeps the test body from running, so the tests may use app without
    // checking it.
    void SetUp() override
    {
        cAppFixture::SetUp();
        // Exemplar 7 holds one property, 2, with the value 22; the plain resource's bytes are the
        // text that AResourceOpensAsAFile expects.
        WritePackedFile("inst/one.dat",
                        {{ExemplarKey(7),
                          AsText(BinaryRecord("EQZB1###", {}, 1, {ValueProperty(2, 3, U32(22))}))},
                         {kRawKey, "the bytes of a file"}});
        WritePackedFile("inst/two.dat", {});
        WritePackedFile("inst/three.dat", {});
        ASSERT_TRUE(Start());
    }
};

} // namespace

TEST_F(GameHelpers, SentMessagesArriveAtOncePostedOnesAtTheNextRun)
{
    cKWRefPtr<cTestTarget> target(new cTestTarget());
    const Uint32 types[] = {kGameMessage, kVYRMessageProgressMessage};
    ASSERT_TRUE(KWAddNotifications(types, target));
    cKWRefPtr<cPXString> object(cPXString::Create());
    std::string progressText;
    // The listener holds references to this test's locals, so the target has to be unregistered
    // before they go out of scope. The message type decides what object 1 may be cast to.
    target->onMessage = [&](cIKWMessage* message)
    {
        if (message->GetType() == kVYRMessageProgressMessage)
            progressText = static_cast<cIKWString*>(message->GetObject1())->ToChar();
        else
            EXPECT_EQ(message->GetObject2(), static_cast<cIKWUnknown*>(object.get()));
    };

    // 7 is posted before 8 is sent, yet the words end as {8, 7}: the send is delivered inside the
    // call, the post waits for the drain.
    EXPECT_TRUE(VYRPostGameMessage(kGameMessage, 7, 0, 0, 0, object));
    EXPECT_TRUE(target->types.empty()) << "posted: not before the next run";
    EXPECT_TRUE(VYRSendGameMessage(kGameMessage, 8, 0, 0, 0, object));
    EXPECT_EQ(target->words, (std::vector<Uint32>{8}));
    app->DrainMessageQueue(100, 500, 5000);
    EXPECT_EQ(target->words, (std::vector<Uint32>{8, 7}));

    cPXString text("Loading");
    VYRSendProgressMessage(42, text);
    text.FromChar("changed");
    EXPECT_EQ(target->words.back(), 42u);
    EXPECT_EQ(progressText, "Loading") << "the message has its own copy";
    KWRemoveNotifications(types, target);
}

TEST_F(GameHelpers, MoneyCarriesTheSectionSign)
{
    cPXString whole;
    VYRFormatMoney(1234567, whole);
    // The two bytes are the section sign, U+00A7, in UTF-8.
    EXPECT_NE(whole.str().find("\xc2\xa7"), std::string::npos) << whole.ToChar();
    EXPECT_NE(whole.str().find("1,234,567"), std::string::npos) << whole.ToChar();
    cPXString real;
    VYRFormatMoneyReal(-12.5, "%.2f", real);
    EXPECT_NE(real.str().find("\xc2\xa7"), std::string::npos) << real.ToChar();
    // Only the digits are looked for, so the test does not fix where the minus sign stands.
    EXPECT_NE(real.str().find("12.50"), std::string::npos) << real.ToChar();
}

TEST_F(GameHelpers, PopupSwitchAndSafetyFollowTheApplicationAndTheCity)
{
    EXPECT_TRUE(IsPopupModalDialogsEnabled()) << "the game asks its player unless told not to";
    SetPopupModalDialogsFlag(false);
    EXPECT_FALSE(IsPopupModalDialogsEnabled());
    EXPECT_FALSE(app->GetPopupModalDialogsFlag());
    SetPopupModalDialogsFlag(true);
    EXPECT_TRUE(IsPopupModalDialogsEnabled());

    EXPECT_FALSE(ArePopupModalDialogsSafe()) << "no city";
    ASSERT_TRUE(app->NewCity(nullptr));
    EXPECT_TRUE(ArePopupModalDialogsSafe());
    // The lock has to be popped again, as the check after it expects the dialogs to be safe once
    // more.
    app->GetCity()->PushModalLock();
    EXPECT_FALSE(ArePopupModalDialogsSafe()) << "the city is busy";
    app->GetCity()->PopModalLock();
    EXPECT_TRUE(ArePopupModalDialogsSafe());
    app->CloseCity();

    Stop();
    EXPECT_FALSE(IsPopupModalDialogsEnabled()) << "no application";
    // With no application there is nothing to hold the flag; the call only has to return.
    SetPopupModalDialogsFlag(true);
}

TEST_F(GameHelpers, AnExemplarPropertyIsReadInOneCall)
{
    // The second argument picks the exemplar and the third the property, as the two misses below
    // show by changing one at a time. Both misses answer null, so a caller cannot tell them apart.
    const cKWVariant* value = VYRGetExemplarPropertyValue(0x100, 7, 2);
    ASSERT_NE(value, nullptr);
    Uint32 number = 0;
    EXPECT_TRUE(value->GetUint32(number));
    EXPECT_EQ(number, 22u);
    EXPECT_EQ(VYRGetExemplarPropertyValue(0x100, 7, 3), nullptr) << "no such property";
    EXPECT_EQ(VYRGetExemplarPropertyValue(0x100, 8, 2), nullptr) << "no such exemplar";
}

TEST_F(GameHelpers, AResourceOpensAsAFile)
{
    cKWRefPtr<cIPXFile> file;
    ASSERT_TRUE(VYROpenResourceAsFile(kRawKey, file.AsOutParam(), false));
    ASSERT_TRUE(file);
    const std::string expected = "the bytes of a file";
    EXPECT_EQ(file->GetSize(), expected.size());
    std::string read(expected.size(), '\0');
    EXPECT_TRUE(file->ReadExact(read.data(), static_cast<Uint32>(read.size())));
    EXPECT_EQ(read, expected);

    // A pointer that is not null to begin with, so the null afterwards proves that a failed open
    // writes its out parameter. It is never dereferenced.
    cIPXFile* missing = reinterpret_cast<cIPXFile*>(&file);
    EXPECT_FALSE(VYROpenResourceAsFile({0x7e1b0010, 0x7e1b0011, 2}, &missing, false));
    EXPECT_EQ(missing, nullptr);
}

TEST(GameHelpersWindowManager, TheUpdateIsTheWindowManagersAnswer)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    EXPECT_EQ(VYRWindowManagerUpdate(), 0u) << "no window manager";
    cKWRefPtr<cWinMgrServiceStandIn> manager(new cWinMgrServiceStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(manager.get()));
    manager->coalesced = 7;
    EXPECT_EQ(VYRWindowManagerUpdate(), 7u);
    // A manager that answers 0 looks the same to the caller as no manager at all.
    manager->coalesced = 0;
    EXPECT_EQ(VYRWindowManagerUpdate(), 0u);
    frameWork.RemoveSystemService(manager.get());
    EXPECT_EQ(VYRWindowManagerUpdate(), 0u) << "the manager is gone";
    // The framework lives on this test's stack, so the global pointer must not outlast it.
    KWSetFrameWork(nullptr);
}
