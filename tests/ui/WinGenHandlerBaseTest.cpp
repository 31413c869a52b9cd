#include "ui/window/cKWWinGenHandlerBase.h"

#include <gtest/gtest.h>

namespace
{

// A handler that, as a dialog letting go of its window may, takes a reference to itself and
// gives it back while its last release runs.
class cReentrantHandler final : public cKWWinGenHandlerBase
{
public:
    explicit cReentrantHandler(int& deleted) : mDeleted(deleted) {}
    bool HandleMsg(cIKWWinGen*, KWWinMsg*) override { return false; }

private:
    ~cReentrantHandler() override { ++mDeleted; }
    void _OnLastRelease() override
    {
        AddRef();
        Release();
    }

    int& mDeleted;
};

TEST(WinGenHandlerBase, AnswersItsIdsAndIsDeletedOnceAtItsLastRelease)
{
    int deleted = 0;
    auto* handler = new cReentrantHandler(deleted);
    handler->AddRef();
    void* out = nullptr;
    EXPECT_FALSE(handler->QueryInterface(0x12345678, &out));
    for (Uint32 iid : {kKWUnknownIID, kKWWinGenHandlerIID})
    {
        ASSERT_TRUE(handler->QueryInterface(iid, &out)) << iid;
        EXPECT_EQ(out, static_cast<cIKWWinGenHandler*>(handler));
        EXPECT_EQ(handler->GetRefCount(), 2u);
        EXPECT_EQ(handler->Release(), 1u);
    }
    EXPECT_FALSE(handler->HandleMsgFields(nullptr, 1, 2, 3, 4));
    EXPECT_EQ(handler->Release(), 0u);
    EXPECT_EQ(deleted, 1);
}

} // namespace
