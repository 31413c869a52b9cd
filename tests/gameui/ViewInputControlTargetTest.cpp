/*
 * Checks that a view input control and the message target it exposes are one counted object, and
 * that starting a control settles which view it drives. The first test moves back and forth
 * between the two interfaces through QueryInterface and watches the shared count. The second gives
 * the control two different views and sees which one it uses for what.
 */
#include "framework/cKWMessage.h"
#include "gameui/cVYRViewInputControl.h"
#include "tests/networks/TestCityView.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Notes the messages its target hears and that it was destroyed.
class cListeningControl final : public cVYRViewInputControl
{
public:
    explicit cListeningControl(bool& destroyed) : mDestroyed(destroyed) {}
    ~cListeningControl() override { mDestroyed = true; }
    bool DoControlMessage(cIKWMessage* message) override
    {
        heard.push_back(message->GetType());
        return true;
    }
    std::vector<Uint32> heard;

private:
    // Refers to a flag of the test, which must outlive the control because it is read after the
    // control is gone.
    bool& mDestroyed;
};

TEST(ViewInputControlTarget, TheMessageTargetCountsOnTheControlAndHandsMessagesToIt)
{
    bool destroyed = false;
    cListeningControl* control = new cListeningControl(destroyed);
    // The count is kept by hand here: 1 now, 2 and 3 after the two QueryInterface calls, then 2, 1
    // and 0 as the releases report.
    control->AddRef();
    cIKWMessageTarget* target = nullptr;
    ASSERT_TRUE(control->QueryInterface(kKWMessageTargetIID, reinterpret_cast<void**>(&target)));
    EXPECT_EQ(target, control->GetMessageTarget());
    cKWRefPtr<cKWMessage> message = KWCreateMessage(0x1234);
    EXPECT_TRUE(target->DoMessage(message));
    EXPECT_EQ(control->heard, std::vector<Uint32>{0x1234});

    cVYRViewInputControl* same = nullptr;
    ASSERT_TRUE(target->QueryInterface(kVYRViewInputControlIID, reinterpret_cast<void**>(&same)));
    EXPECT_EQ(same, control) << "the target answers for the control";
    EXPECT_EQ(same->Release(), 2u);
    EXPECT_EQ(target->Release(), 1u) << "one count for both";
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_TRUE(destroyed) << "the last release through the target destroys the control";
}

TEST(ViewInputControlTarget, InitTakesTheCurrentCityViewOverTheCursorWindow)
{
    cTestCityView current;
    cTestCityView window;
    bool destroyed = false;
    cKWRefPtr<cListeningControl> control(new cListeningControl(destroyed));
    control->SetCursorWindow(&window);
    VYRSetCachedView3DWin(&current);
    ASSERT_TRUE(control->Init());
    EXPECT_EQ(control->GetView(), &current);
    EXPECT_EQ(control->GetWindow(), &window);
    control->Deactivate();
    EXPECT_EQ(current.pops, std::vector<bool>{false}) << "the current view pops it";
    EXPECT_TRUE(window.pops.empty());
    control->Shutdown();
    // The cached view is global state, so it is cleared before the local view it points to goes
    // out of scope.
    VYRSetCachedView3DWin(nullptr);
}

} // namespace
