#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <gtest/gtest.h>

namespace
{

class cCounted : public cKWRefCount
{
public:
    explicit cCounted(int& deaths) : mDeaths(deaths) {}
    ~cCounted() override { ++mDeaths; }

private:
    int& mDeaths;
};

} // namespace

TEST(RefCount, StartsAtZeroAndDiesOnLastRelease)
{
    int deaths = 0;
    auto* object = new cCounted(deaths);
    EXPECT_EQ(object->GetRefCount(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(deaths, 1);
}

TEST(RefCount, RemoveRefNeverDestroysNorGoesBelowZero)
{
    int deaths = 0;
    cCounted object(deaths);
    object.AddRef();
    EXPECT_EQ(object.RemoveRef(), 0u);
    EXPECT_EQ(object.RemoveRef(), 0u);
    EXPECT_EQ(deaths, 0);
}

TEST(RefCount, QueryAnswersOnlyTheBaseId)
{
    int deaths = 0;
    cKWRefPtr<cCounted> object(new cCounted(deaths));
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(object->QueryInterface(0x42, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    ASSERT_TRUE(object->QueryInterface(kKWUnknownIID, &out));
    EXPECT_EQ(object->GetRefCount(), 2u);
    static_cast<cIKWUnknown*>(out)->Release();
    object.Reset();
    EXPECT_EQ(deaths, 1);
}

TEST(RefPtr, AssignmentAddsNewBeforeReleasingOld)
{
    int deaths = 0;
    auto* a = new cCounted(deaths);
    cKWRefPtr<cCounted> p(a);
    p = a; // same pointer: nothing changes
    EXPECT_EQ(a->GetRefCount(), 1u);
    cKWRefPtr<cCounted> q(new cCounted(deaths));
    p = q;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(q->GetRefCount(), 2u);
    p.Reset();
    q.Reset();
    EXPECT_EQ(deaths, 2);
}
