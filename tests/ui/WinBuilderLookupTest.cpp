/*
 * Checks that the window builder lookup and its cached pointer follow the service: both find it
 * while it is registered and neither does before.
 */
#include "framework/KWServiceLookups.h"
#include "framework/cKWFrameWork.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

namespace
{

TEST(WinBuilderLookup, FindsTheServiceOnlyWhileItIsThere)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cIKWWinBuilder> found;
    EXPECT_FALSE(GetWindowBuilderService(found));
    EXPECT_EQ(KWGetCachedWindowBuilder(), nullptr);
    const cKWRefPtr<cWinBuilderServiceStandIn> builder(new cWinBuilderServiceStandIn());
    ASSERT_TRUE(frameWork.AddSystemService(builder.get()));
    ASSERT_TRUE(GetWindowBuilderService(found));
    EXPECT_EQ(found.get(), static_cast<cIKWWinBuilder*>(builder.get()));
    EXPECT_EQ(KWGetCachedWindowBuilder(), found.get());
    // The caller's reference goes first, so what clears the cached pointer is the removal of the
    // service itself.
    found.Reset();
    frameWork.RemoveSystemService(builder.get());
    EXPECT_EQ(KWGetCachedWindowBuilder(), nullptr);
    KWSetFrameWork(nullptr);
}

} // namespace
