#include "AppFixture.h"
#include "app/VYRGameHelpers.h"
#include "city/cIVYRCity.h"
#include "framework/KWMessages.h"
#include "framework/cIKWMessage.h"
#include "tests/framework/MessageTestSupport.h"

namespace
{

constexpr Uint32 kGameMessage = 0x7e1b0001;

class GameHelpers : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        WritePackedFile("inst/one.dat", {});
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
    target->onMessage = [&](cIKWMessage* message)
    {
        if (message->GetType() == kVYRMessageProgressMessage)
            progressText = static_cast<cIKWString*>(message->GetObject1())->ToChar();
        else
            EXPECT_EQ(message->GetObject2(), static_cast<cIKWUnknown*>(object.get()));
    };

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
    EXPECT_NE(whole.str().find("\xc2\xa7"), std::string::npos) << whole.ToChar();
    EXPECT_NE(whole.str().find("1,234,567"), std::string::npos) << whole.ToChar();
    cPXString real;
    VYRFormatMoneyReal(-12.5, "%.2f", real);
    EXPECT_NE(real.str().find("\xc2\xa7"), std::string::npos) << real.ToChar();
    EXPECT_NE(real.str().find("12.50"), std::string::npos) << real.ToChar();
}

TEST_F(GameHelpers, PopupSwitchAndSafetyFollowTheApplicationAndTheCity)
{
    EXPECT_FALSE(IsPopupModalDialogsEnabled());
    SetPopupModalDialogsFlag(true);
    EXPECT_TRUE(IsPopupModalDialogsEnabled());
    EXPECT_TRUE(app->GetPopupModalDialogsFlag());

    EXPECT_FALSE(ArePopupModalDialogsSafe()) << "no city";
    ASSERT_TRUE(app->NewCity(nullptr));
    EXPECT_TRUE(ArePopupModalDialogsSafe());
    app->GetCity()->PushModalLock();
    EXPECT_FALSE(ArePopupModalDialogsSafe()) << "the city is busy";
    app->GetCity()->PopModalLock();
    EXPECT_TRUE(ArePopupModalDialogsSafe());
    app->CloseCity();

    Stop();
    EXPECT_FALSE(IsPopupModalDialogsEnabled()) << "no application";
    SetPopupModalDialogsFlag(true);
}
