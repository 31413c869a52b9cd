#include "framework/KWServiceLookups.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWSystemService.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

namespace
{

class cLookupBuilder final : public cKWSystemService, public cWinBuilderStandIn
{
public:
    cLookupBuilder() : cKWSystemService(kKWWinBuilderServiceID, kKWWinBuilderPriority) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kKWWinBuilderIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIKWWinBuilder*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
};

TEST(WinBuilderLookup, FindsTheServiceOnlyWhileItIsThere)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cIKWWinBuilder> found;
    EXPECT_FALSE(GetWindowBuilderService(found));
    EXPECT_EQ(KWGetCachedWindowBuilder(), nullptr);
    const cKWRefPtr<cLookupBuilder> builder(new cLookupBuilder());
    ASSERT_TRUE(frameWork.AddSystemService(builder.get()));
    ASSERT_TRUE(GetWindowBuilderService(found));
    EXPECT_EQ(found.get(), static_cast<cIKWWinBuilder*>(builder.get()));
    EXPECT_EQ(KWGetCachedWindowBuilder(), found.get());
    found.Reset();
    frameWork.RemoveSystemService(builder.get());
    EXPECT_EQ(KWGetCachedWindowBuilder(), nullptr);
    KWSetFrameWork(nullptr);
}

} // namespace
