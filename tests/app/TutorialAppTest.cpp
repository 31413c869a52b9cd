#include "AppFixture.h"

#include "advisors/cIVYRTutorialRegistry.h"
#include "advisors/cIVYRTutorialSystem.h"
#include "city/cIVYRCity.h"
#include "region/cVYRNation.h"

#include <gtest/gtest.h>

namespace
{

class TutorialApp : public cAppFixture
{
protected:
    void SetUp() override
    {
        cAppFixture::SetUp();
        WritePackedFile("inst/one.dat", {});
        cVYRNation::ForgetProgramFolders();
        ASSERT_TRUE(Start());
    }
};

} // namespace

TEST_F(TutorialApp, TheRegistryIsTheAppsAndACityHasATutorialSystem)
{
    cIVYRTutorialRegistry* registry = app->GetTutorialRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry, app->GetTutorialRegistry());
    EXPECT_EQ(app->GetCurrentTutorialID(), 0xFFFFFFFFu);

    ASSERT_TRUE(app->NewCity(nullptr));
    auto* tutorial = static_cast<cIVYRTutorialSystem*>(app->GetCity()->GetTutorialSystem());
    ASSERT_NE(tutorial, nullptr);
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    // No tutorial is played until one runs.
    EXPECT_EQ(app->GetCurrentTutorialID(), 0xFFFFFFFFu);
    tutorial->StartTutorial();
    tutorial->SetTutorialStep(0x1f, 0);
    EXPECT_EQ(app->GetCurrentTutorialID(), 0x1fu);
    tutorial->EndTutorial(false);
    EXPECT_EQ(app->GetCurrentTutorialID(), 0xFFFFFFFFu);
}
